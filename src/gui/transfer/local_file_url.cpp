#include "gui/transfer/local_file_url.h"

#include <QByteArray>
#include <QDir>

#include "app/display_text.h"

QUrl LocalFileUrl(const std::string& path) {
    if (path.empty()) return {};
#if defined(_WIN32)
    return QUrl::fromLocalFile(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
#else
    // A relative path has no file URL of its own; it is taken from the current folder.
    std::string absolute = path;
    if (absolute.front() != '/') absolute = QDir::currentPath().toLocal8Bit().toStdString() + "/" + absolute;
    const QByteArray encoded = QByteArray::fromStdString(absolute).toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArray("file://") + encoded, QUrl::StrictMode);
#endif
}

std::string LocalFilePath(const QUrl& url) {
    if (!url.isLocalFile()) return {};
#if defined(_WIN32)
    return QDir::toNativeSeparators(url.toLocalFile()).toLocal8Bit().toStdString();
#else
    // Another host's file ("file://host/path") is reached through that host's name, as Qt does.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty()) path = "//" + url.host().toUtf8() + path;
    return path.toStdString();
#endif
}

QString DisplayQString(std::string_view text) {
    const std::string visible = VisibleNarrowText(text);
    return QString::fromLocal8Bit(visible.data(), static_cast<qsizetype>(visible.size()));
}

QString DisplayNameQString(std::string_view text) {
    const std::string visible = VisibleName(text);
    return QString::fromLocal8Bit(visible.data(), static_cast<qsizetype>(visible.size()));
}
