// The running program's door for a second one: a second program started on the same data folder
// cannot have its lock, so it asks the running one, through a local socket named after the lock
// file, to come to the front, and then quits without touching the data.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;

// The channel name of a data folder's lock file (per user, per folder).
QString InstanceChannelName(const std::string& lockFile);

class CInstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit CInstanceChannel(QObject* parent = nullptr);
    // Opens the channel for a second program; false when it cannot be opened (the program runs
    // on without it).
    bool Listen(const QString& name);

signals:
    void raiseRequested();

private:
    QLocalServer* m_server;
};

// From a second program: asks the running one to come to the front. False when none answered.
bool AskRunningProgramToRaise(const QString& name);
