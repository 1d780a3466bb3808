#include "picker/picker_places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace {

std::string Narrow(const QString& path) { return QDir::toNativeSeparators(path).toLocal8Bit().toStdString(); }

std::string Location(QStandardPaths::StandardLocation which) {
    const QString path = QStandardPaths::writableLocation(which);
    return path.isEmpty() ? std::string() : Narrow(QDir::cleanPath(path));
}

void AddDrive(std::vector<DriveEntry>& drives, const QString& root, const QString& label) {
    std::string path = Narrow(root);
    if (path.empty()) return;
    for (const DriveEntry& d : drives)
        if (SamePath(d.sPath, path)) return;
    std::string shown = path;
    const std::string name = label.toLocal8Bit().toStdString();
    if (!name.empty() && name != path) shown = name + " (" + path + ")";
    drives.push_back(DriveEntry{std::move(path), std::move(shown)});
}

}  // namespace

PickerPlaces ReadPickerPlaces() {
    return PickerPlaces{Location(QStandardPaths::DesktopLocation), Location(QStandardPaths::DocumentsLocation),
                        Location(QStandardPaths::GenericCacheLocation)};
}

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    for (const QFileInfo& root : QDir::drives()) AddDrive(drives, root.absoluteFilePath(), QStorageInfo(root.absoluteFilePath()).name());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Single files bound into place (as containers do) are not drives.
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir()) continue;
        AddDrive(drives, volume.rootPath(), volume.name());
    }
    return drives;
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_directory(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    return names;
}
