#include "fileops/trash.h"

#include <QFile>
#include <QString>

bool QtTrash::MoveToTrash(const std::string& path) {
    if (path.empty()) return false;
    return QFile::moveToTrash(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

ITrash& PlatformTrash() {
    static QtTrash trash;
    return trash;
}
