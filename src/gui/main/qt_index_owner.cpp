/*
 * Runs the indexing worker's work on the thread that made the owner, through a context QObject
 * that lives there. Post queues without waiting and Call waits for the result. Both check m_gone
 * before queuing and again when the work comes up, so work queued before SetGone is dropped.
 */
#include "gui/main/qt_index_owner.h"

#include <QThread>

CQtIndexOwner::CQtIndexOwner() : m_context(new QObject) {}

CQtIndexOwner::~CQtIndexOwner() {
    // A QObject must be deleted on its own thread, so from any other thread the deletion is handed
    // to the context's event loop.
    if (QThread::currentThread() == m_context->thread())
        delete m_context;
    else
        m_context->deleteLater();
}

void CQtIndexOwner::Post(std::function<void()> work) {
    if (m_gone.load()) return;
    QMetaObject::invokeMethod(
        m_context,
        [this, work = std::move(work)] {
            if (!m_gone.load()) work();
        },
        Qt::QueuedConnection);
}

bool CQtIndexOwner::Call(const std::function<void()>& work) {
    if (m_gone.load()) return false;
    // From the owner's own thread a queued call would wait for itself.
    if (QThread::currentThread() == m_context->thread()) {
        work();
        return true;
    }
    // Stays false when the window went away before the queued work came up, so the worker learns
    // to stop.
    bool ran = false;
    QMetaObject::invokeMethod(
        m_context,
        [this, &work, &ran] {
            if (m_gone.load()) return;
            work();
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    return ran;
}
