/*
 * Names a local socket for each lock file and user, and listens on it in the running program. A
 * message starting with raise becomes raiseRequested. A second program connects through
 * AskRunningProgramToRaise and writes that word.
 */
#include "gui/main/instance_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr const char* kRaiseWord = "raise\n";
constexpr int kWaitMs = 1000;

}  // namespace

QString InstanceChannelName(const std::string& lockFile) {
    // USER and USERNAME are both appended, whichever is set, so two users on one lock file get
    // different names; only the first 16 hex digits of the hash are kept.
    const QByteArray key = QByteArray::fromStdString(lockFile) + '|' + qgetenv("USER") + qgetenv("USERNAME");
    return QStringLiteral("tovalux-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("raise")) emit raiseRequested();
            });
        }
    });
}

bool CInstanceChannel::Listen(const QString& name) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(name)) return true;
    // A channel left by a program that crashed: only the lock says who runs, and we hold it.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

bool AskRunningProgramToRaise(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kRaiseWord);
    const bool sent = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return sent;
}
