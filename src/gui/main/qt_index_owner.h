// The indexing worker's way into the window's thread: each call is a blocking queued call into
// the thread that made the owner, carried out by that thread's event loop (the progress window's
// modal loop, or the wait's event pumping). Once the window says it is gone, calls fail without
// running and the worker ends its run. The worker shares the owner, so it outlives the window.
#pragma once

#include <QObject>
#include <atomic>

#include "index/index_owner.h"

class CQtIndexOwner : public IndexOwner {
public:
    // Made on the thread that owns the store and the list.
    CQtIndexOwner();
    ~CQtIndexOwner() override;
    bool Call(const std::function<void()>& work) override;
    void Post(std::function<void()> work) override;
    // New lines reach the list a few times a second, in groups.
    std::chrono::milliseconds GatherWindow() const override { return std::chrono::milliseconds(50); }
    // The window is closing: calls from now on fail without running, and so do calls waiting.
    void SetGone() { m_gone.store(true); }

private:
    QObject* m_context;  // lives on the owner's thread; deleted there
    std::atomic<bool> m_gone{false};
};
