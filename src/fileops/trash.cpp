#include "fileops/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace {

QString Q(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

#if !defined(_WIN32)
// The home trash, $XDG_DATA_HOME/Trash (or ~/.local/share/Trash) with its two folders, made
// when the account has none yet: without it the file could land anywhere but a trash.
void MakeHomeTrash() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString trash = data + QStringLiteral("/Trash");
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (QFileInfo::exists(folder)) continue;
        QDir().mkpath(folder);
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// True when `path` lies in the files folder of a trash: .../Trash/files, a volume's
// .Trash-UID/files or .Trash/UID/files.
bool InTrashFolder(const QString& path) {
    const QFileInfo info(path);
    const QDir files = info.absoluteDir();
    if (files.dirName() != QStringLiteral("files")) return false;
    QDir top = files;
    if (!top.cdUp()) return false;
    const QString name = top.dirName();
    if (name == QStringLiteral("Trash") || name.startsWith(QStringLiteral(".Trash-"))) return true;
    QDir shared = top;
    return shared.cdUp() && shared.dirName() == QStringLiteral(".Trash");
}
#endif

}  // namespace

bool QtTrash::MoveToTrash(const std::string& path) {
    if (path.empty()) return false;
    const QString file = Q(path);
#if defined(_WIN32)
    return QFile::moveToTrash(file);
#else
    MakeHomeTrash();
    QString inTrash;
    if (!QFile::moveToTrash(file, &inTrash)) return false;
    if (InTrashFolder(inTrash) && !QFileInfo::exists(file)) return true;
    // It went somewhere that is no trash: it comes back, and the caller is told it stayed.
    if (!QFileInfo::exists(file) && !inTrash.isEmpty()) QFile::rename(inTrash, file);
    return false;
#endif
}

ITrash& PlatformTrash() {
    static QtTrash trash;
    return trash;
}
