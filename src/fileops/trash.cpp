#include "fileops/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

#if !defined(_WIN32)
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The home trash folder as bytes.
std::string HomeTrashBytes() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder = data && data[0] == '/' ? std::string(data) : std::string();
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/share";
    }
    return folder + "/Trash";
}

// A trash info path: every byte outside the plain letters, digits, "-._~/" as %XX.
std::string PercentEncoded(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The home trash for a name Qt cannot carry, done by hand in bytes: an info file created
// exclusively, then the file renamed into files/ without replacing anything. Only within the
// trash's own file system; elsewhere the file stays (false).
bool MoveToHomeTrashByBytes(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    const std::string trash = HomeTrashBytes();
    struct stat source {}, files {};
    if (::lstat(path.c_str(), &source) != 0 || ::stat((trash + "/files").c_str(), &files) != 0 ||
        source.st_dev != files.st_dev)
        return false;
    const std::string base = path.substr(path.find_last_of('/') + 1);
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + PercentEncoded(path) + "\nDeletionDate=" + when + "\n";
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        const bool closed = ::close(fd) == 0;
        const std::string target = trash + "/files/" + name;
        if (written && closed && ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        const int error = errno;
        ::unlink(infoPath.c_str());
        if (!(written && closed) || error != EEXIST) return false;
    }
    return false;
}
#endif

}  // namespace

bool QtTrash::MoveToTrash(const std::string& path) {
    if (path.empty()) return false;
    const std::optional<QString> name = Q(path);
#if defined(_WIN32)
    return name && QFile::moveToTrash(*name);
#else
    MakeHomeTrash();
    if (!name) return MoveToHomeTrashByBytes(path);
    const QString& file = *name;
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
