/*
 * Runs one CIndexEngine run at a time on a std::thread. Start gives the thread its own references
 * to the engine, block and progress sink, plus a fresh done flag that the thread sets as its last
 * step. IsBusy and IsWorkerLeftBehind read that flag. WaitIndexThread sets the stop flag, polls,
 * then joins the worker or detaches it.
 */
#include "index/index_runner.h"

#include <chrono>

#include "diag/debug_log.h"

// Uses the default wait with no pump; a worker still running after that wait is detached.
CIndexRunner::~CIndexRunner() {
    if (m_worker.joinable()) WaitIndexThread();
}

// m_done is null before the first run and after a wait that joined. After a detach it stays set,
// keeping the runner busy until the worker stores true.
bool CIndexRunner::IsBusy() const { return m_iBusy != 0 || m_worker.joinable() || (m_done && !m_done->load()); }

bool CIndexRunner::IsWorkerLeftBehind() const {
    return m_iBusy == 0 && !m_worker.joinable() && m_done && !m_done->load();
}

bool CIndexRunner::StartFolderIndexing(const std::string& folder, int recurse, std::shared_ptr<IndexProgressSink> progress) {
    if (IsBusy() || folder.empty() || !progress) return false;
    auto block = std::make_shared<IndexRunBlock>();
    block->iMode = kIndexFolder;
    block->sFolder = folder;
    block->iRecurse = recurse;
    DebugLog(nullptr, "pMesgWnd:%p:%d", static_cast<void*>(progress.get()), recurse);
    return Start(std::move(block), std::move(progress));
}

bool CIndexRunner::StartDropIndexing(const std::vector<std::string>& paths, std::shared_ptr<IndexProgressSink> progress) {
    if (IsBusy() || paths.empty() || !progress) return false;
    auto block = std::make_shared<IndexRunBlock>();
    block->iMode = kIndexDrop;
    block->droppedPaths = paths;
    return Start(std::move(block), std::move(progress));
}

bool CIndexRunner::StartRefresh(int lineCount, std::shared_ptr<IndexProgressSink> progress) {
    // lineCount only decides whether the run starts; the refresh reads the line count itself on
    // the owner's thread.
    if (IsBusy() || lineCount <= 0 || !progress) return false;
    auto block = std::make_shared<IndexRunBlock>();
    block->iMode = kIndexRefresh;
    return Start(std::move(block), std::move(progress));
}

bool CIndexRunner::Start(std::shared_ptr<IndexRunBlock> block, std::shared_ptr<IndexProgressSink> progress) {
    m_iBusy = 1;
    m_block = block;
    // The thread captures this flag by value, so it can still set it after the runner resets or
    // replaces m_done.
    m_done = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own references, so a worker left behind never uses a freed object.
    m_worker = std::thread([engine = m_engine, progress = std::move(progress), block, done = m_done]() {
        engine->RunIndexing(*block, *progress);
        done->store(true);
    });
    return true;
}

void CIndexRunner::RequestStop() {
    if (m_block) m_block->iStop.store(1);
}

bool CIndexRunner::WaitIndexThread(const std::function<void()>& pump, int polls, int pollMs) {
    RequestStop();
    bool ended = true;
    if (m_worker.joinable()) {
        ended = false;
        for (int i = 0; i < polls; ++i) {
            if (m_done->load()) {
                ended = true;
                break;
            }
            if (pump) pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        // One last check after the final sleep, so a worker that ended during it is joined rather
        // than detached.
        if (!ended && m_done->load()) ended = true;
        if (ended) {
            m_worker.join();
        } else {
            DebugLog(nullptr, "TerminateThread(m_hEvent4Files)");
            m_worker.detach();
        }
    }
    m_block.reset();
    if (ended) m_done.reset();  // else kept: the runner stays busy until the worker sets it
    m_iBusy = 0;
    return ended;
}
