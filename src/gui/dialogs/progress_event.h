// The progress notices of a run, as posted Qt events: the worker thread posts, the progress window
// handles them on the UI thread. The event type keeps the old message number 0x670 (above
// QEvent::User), and the event carries the code, the value and, for a caption, its text.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "index/index_sinks.h"

class ProgressEvent : public QEvent {
public:
    static constexpr int kMessageNumber = 0x670;
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + kMessageNumber); }

    ProgressEvent(int code, int64_t value, QString text = QString(), bool takeLatest = false)
        : QEvent(EventType()), m_code(code), m_value(value), m_text(std::move(text)), m_takeLatest(takeLatest) {}

    int Code() const { return m_code; }
    int64_t Value() const { return m_value; }
    const QString& Text() const { return m_text; }
    // A position posted by a sink that keeps only the latest one: ask the sink for the value.
    bool TakeLatest() const { return m_takeLatest; }

private:
    int m_code;
    int64_t m_value;
    QString m_text;
    bool m_takeLatest;
};

// The progress sink a run's worker calls: each notice becomes a ProgressEvent posted to the
// target. Safe to call from any thread; after Detach() (the window is going away) notices are
// dropped, so a worker that outlives its window never posts to a destroyed object.
class CProgressEventSink : public IndexProgressSink {
public:
    explicit CProgressEventSink(QObject* target) : m_target(target) {}
    void OnProgress(int code, int64_t value, std::string_view text) override;
    void Detach();
    // The latest position, for the window handling a position event; a later position posts a
    // new event again.
    int64_t TakePosition();

private:
    std::mutex m_mutex;
    QObject* m_target;
    // Positions come once a file; while one waits to be shown, a newer one only replaces its
    // value, so the window's thread is woken a few times per repaint, not once a file.
    int64_t m_latestPosition = 0;
    bool m_positionPending = false;
};
