#include "fileops/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

namespace {

// The path as Qt's file functions take it, or none when the bytes do not survive the round trip
// (a name that is not valid in the system's encoding): the text would then name another file,
// perhaps a neighbour whose name really holds the replacement character.
std::optional<QString> Q(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes) return std::nullopt;
    return text;
}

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
    const std::optional<QString> name = Q(path);
    if (!name) return false;  // the file stays, and the caller tells the user
    const QString& file = *name;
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
