// Starting an indexing run on a worker thread and waiting for it, as the main window does: one
// run at a time, a stop flag for Cancel, and a bounded wait after which a worker that does not
// end is left to finish on its own (threads are never killed).
#pragma once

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

    explicit CIndexRunner(CIndexEngine& engine) : m_engine(engine) {}
    ~CIndexRunner();
    CIndexRunner(const CIndexRunner&) = delete;
    CIndexRunner& operator=(const CIndexRunner&) = delete;

    bool IsBusy() const { return m_iBusy != 0 || m_worker.joinable(); }

    // Each starts a worker on a fresh run block and returns at once; false (nothing started) while
    // a run is active, for an empty folder text, for no dropped files, or for a refresh of an
    // empty list. The progress sink must outlive the run.
    bool StartFolderIndexing(const std::string& folder, int recurse, IndexProgressSink& progress);
    bool StartDropIndexing(const std::vector<std::string>& paths, IndexProgressSink& progress);
    bool StartRefresh(int lineCount, IndexProgressSink& progress);

    // Cancel: the worker ends at its next check.
    void RequestStop();
    // Sets the stop flag, then waits up to `polls` times `pollMs` ms for the worker, calling
    // `pump` between polls (the window keeps handling its messages). True when the worker ended;
    // false when it was still running and was left behind (logged). The runner is idle after.
    bool WaitIndexThread(const std::function<void()>& pump = {}, int polls = kWaitPolls, int pollMs = kWaitPollMs);

private:
    bool Start(std::shared_ptr<IndexRunBlock> block, IndexProgressSink& progress);

    CIndexEngine& m_engine;
    int m_iBusy = 0;
    std::shared_ptr<IndexRunBlock> m_block;
    std::shared_ptr<std::atomic<bool>> m_done;
    std::thread m_worker;
};
