#include "gui/dialogs/progress_event.h"

#include <QCoreApplication>

void CProgressEventSink::OnProgress(int code, int64_t value, std::string_view text) {
    // The caption is copied into the event: the worker's buffer may change before it is handled.
    QString caption;
    if (code == kProgressCaption) caption = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_target) QCoreApplication::postEvent(m_target, new ProgressEvent(code, value, std::move(caption)));
}

void CProgressEventSink::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = nullptr;
}
