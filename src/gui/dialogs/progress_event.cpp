/*
 * Turns a worker's progress notices into ProgressEvents posted to the window, under a mutex shared
 * with TakePosition and Detach.
 */
#include "gui/dialogs/progress_event.h"

#include <QCoreApplication>

void CProgressEventSink::OnProgress(int code, int64_t value, std::string_view text) {
    // The caption is copied into the event: the worker's buffer may change before it is handled.
    QString caption;
    if (code == kProgressCaption) caption = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    std::lock_guard<std::mutex> lock(m_mutex);
    // After Detach, every notice, positions included, is dropped.
    if (!m_target) return;
    // Positions coalesce: while one event is pending, later positions only overwrite
    // m_latestPosition, whereas other codes post every time.
    if (code == kProgressPosition) {
        m_latestPosition = value;
        if (m_positionPending) return;
        m_positionPending = true;
        QCoreApplication::postEvent(m_target, new ProgressEvent(code, value, QString(), true));
        return;
    }
    QCoreApplication::postEvent(m_target, new ProgressEvent(code, value, std::move(caption)));
}

int64_t CProgressEventSink::TakePosition() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_positionPending = false;
    return m_latestPosition;
}

void CProgressEventSink::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = nullptr;
}
