// Starting an indexing run on a worker thread and waiting for it, as the main window does: one
// run at a time, a stop flag for Cancel, and a bounded wait after which a worker that does not
// end is left to finish on its own (threads are never killed). The worker holds shared
// ownership of everything it uses (engine, run block, progress sink), so none of them can go
// away under it; the runner counts as busy until the worker has really ended.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "index/index_engine.h"

class CIndexRunner {
public:
    // Polls of the wait and the pause between them: about 30 seconds in all.
    static constexpr int kWaitPolls = 6000;
    static constexpr int kWaitPollMs = 5;

    explicit CIndexRunner(std::shared_ptr<CIndexEngine> engine) : m_engine(std::move(engine)) {}
    // Waits for a worker still running, without pumping (see WaitIndexThread).
    ~CIndexRunner();
    CIndexRunner(const CIndexRunner&) = delete;
    CIndexRunner& operator=(const CIndexRunner&) = delete;

    // True from a start until the worker has ended, even when a wait gave up on it.
    bool IsBusy() const;
    // True when a wait gave up on the worker and it still runs (no run is being waited for): the
    // window must say so rather than refuse closes and runs without a word.
    bool IsWorkerLeftBehind() const;

    // Each starts a worker on a fresh run block and returns at once; false (nothing started) while
    // a run is active or a worker left behind still runs, for an empty folder text, for no
    // dropped files, or for a refresh of an empty list.
    bool StartFolderIndexing(const std::string& folder, int recurse, std::shared_ptr<IndexProgressSink> progress);
    bool StartDropIndexing(const std::vector<std::string>& paths, std::shared_ptr<IndexProgressSink> progress);
    bool StartRefresh(int lineCount, std::shared_ptr<IndexProgressSink> progress);

    // Cancel: the worker ends at its next check.
    void RequestStop();
    // Sets the stop flag, then waits up to `polls` times `pollMs` ms for the worker, calling
    // `pump` between polls: a worker blocked in a call into the waiting thread can only finish
    // when that thread handles its events. True when the worker ended; false when it was still
    // running and was left behind (logged); the runner then stays busy until it ends.
    bool WaitIndexThread(const std::function<void()>& pump = {}, int polls = kWaitPolls, int pollMs = kWaitPollMs);

private:
    bool Start(std::shared_ptr<IndexRunBlock> block, std::shared_ptr<IndexProgressSink> progress);

    std::shared_ptr<CIndexEngine> m_engine;
    int m_iBusy = 0;
    std::shared_ptr<IndexRunBlock> m_block;
    std::shared_ptr<std::atomic<bool>> m_done;  // set by the worker as its very last step
    std::thread m_worker;
};
