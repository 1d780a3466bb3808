/*
 * Reads what the folder picker shows from Qt and the standard library: the special folders, the
 * drives, and the sorted subfolders of a folder. Every path leaves as native-separator text in the
 * local 8-bit encoding, so SamePath can compare it and the paths helpers can join it. ListDrives
 * gathers roots through AddDrive, which drops any path already listed. On Linux only the volumes
 * IsUserVolume accepts are added, after the roots and sorted by path. ListSubfolders hands its
 * names to SortFolderNames, which orders them by the locale's collation.
 */
#include "picker/picker_places.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace {

// Separators become the platform's own before encoding, so these paths match those built with
// kPathSeparator.
std::string Narrow(const QString& path) { return QDir::toNativeSeparators(path).toLocal8Bit().toStdString(); }

std::string Location(QStandardPaths::StandardLocation which) {
    const QString path = QStandardPaths::writableLocation(which);
    // An empty answer from Qt stays empty, which the picker reads as no root; cleanPath drops a
    // trailing separator and "." or ".." steps.
    return path.isEmpty() ? std::string() : Narrow(QDir::cleanPath(path));
}

void AddDrive(std::vector<DriveEntry>& drives, const QString& root, const QString& label) {
    std::string path = Narrow(root);
    if (path.empty()) return;
    // A root met both through QDir::drives and through the mounted volumes is listed once, under
    // the label it first came with.
    for (const DriveEntry& d : drives)
        if (SamePath(d.sPath, path)) return;
    std::string shown = path;
    const std::string name = label.toLocal8Bit().toStdString();
    // For label "USB" at "/media/usb" the name shown is "USB (/media/usb)"; an empty label, or one
    // equal to the path, shows the path alone.
    if (!name.empty() && name != path) shown = name + " (" + path + ")";
    drives.push_back(DriveEntry{std::move(path), std::move(shown)});
}

}  // namespace

PickerPlaces ReadPickerPlaces() {
    PickerPlaces places;
    places.sDesktop = Location(QStandardPaths::DesktopLocation);
    places.sDocuments = Location(QStandardPaths::DocumentsLocation);
#if defined(_WIN32)
    places.sInternetCache = Location(QStandardPaths::GenericCacheLocation);
#else
    places.sHome = Narrow(QDir::cleanPath(QDir::homePath()));
    places.sVideos = Location(QStandardPaths::MoviesLocation);
    places.sMusic = Location(QStandardPaths::MusicLocation);
    places.sPictures = Location(QStandardPaths::PicturesLocation);
#endif
    return places;
}

bool IsUserVolume(std::string_view mountPoint, std::string_view fileSystemType) {
    // The root counts whatever its file system type, so a root on overlay, as in a container, is
    // still listed.
    if (mountPoint == "/") return true;
    // Memory and kernel file systems hold nothing a person indexes, wherever they are mounted.
    static constexpr std::string_view kPseudo[] = {"proc",   "sysfs",  "devtmpfs", "devpts",   "tmpfs",    "cgroup",
                                                   "cgroup2", "securityfs", "debugfs", "tracefs", "pstore",  "bpf",
                                                   "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs",  "binfmt_misc",
                                                   "efivarfs", "ramfs", "nsfs", "rpc_pipefs", "overlay", "squashfs"};
    for (std::string_view pseudo : kPseudo)
        if (fileSystemType == pseudo) return false;
    for (std::string_view top : {"/home", "/media", "/mnt", "/run/media"}) {
        // A mount counts when it is one of the four folders or lies below one after a separator:
        // "/media/usb" counts, "/mediax" does not.
        if (mountPoint.size() > top.size() && mountPoint.substr(0, top.size()) == top && mountPoint[top.size()] == '/')
            return true;
        if (mountPoint == top) return true;
    }
    return false;
}

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    // On Linux QDir::drives gives only "/", so the root leads the list; on Windows each drive
    // letter comes first, with its volume label.
    for (const QFileInfo& root : QDir::drives()) AddDrive(drives, root.absoluteFilePath(), QStorageInfo(root.absoluteFilePath()).name());
#if !defined(_WIN32)
    std::vector<DriveEntry> volumes;
#endif
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Single files bound into place (as containers do) are not drives.
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir()) continue;
#if defined(_WIN32)
        AddDrive(drives, volume.rootPath(), volume.name());
#else
        const std::string mount = Narrow(volume.rootPath());
        if (!IsUserVolume(mount, volume.fileSystemType().toStdString())) continue;
        AddDrive(volumes, volume.rootPath(), volume.name());
#endif
    }
#if !defined(_WIN32)
    // Sorting by bytes keeps the order the same from one listing to the next, whatever order the
    // system reports mounts in.
    std::sort(volumes.begin(), volumes.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.sPath < b.sPath; });
    for (DriveEntry& volume : volumes) {
        bool known = false;
        for (const DriveEntry& d : drives) known = known || SamePath(d.sPath, volume.sPath);
        if (!known) drives.push_back(std::move(volume));
    }
#endif
    return drives;
}

void SortFolderNames(std::vector<std::string>& names) {
    // The user's locale; without one (the C locale) the window's own language, Korean.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::Korean, QLocale::SouthKorea) : system);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // In numeric mode, runs of digits compare by value, so "Disc 2" sorts before "Disc 10".
    collator.setNumericMode(true);
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())), std::move(name));
    // "Photos" and "photos" compare equal without case; the byte order then puts "Photos" first,
    // since 'P' is below 'p'.
    std::stable_sort(keyed.begin(), keyed.end(), [&collator](const auto& a, const auto& b) {
        const int order = collator.compare(a.first, b.first);
        // Names the collator holds equal keep a fixed order: by their bytes.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty list; an error while stepping ends
    // the listing with the names read so far.
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // is_directory follows links, so a link to a folder is listed; an entry whose type cannot
        // be read is skipped.
        if (!it->is_directory(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    SortFolderNames(names);
    return names;
}
