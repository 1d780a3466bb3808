/*
 * Implements CFerrun's front end and the FerrunCore helpers it shares with the worker thread.
 * Setup calls write into the shared core, and iSetSize refuses them while a worker runs.
 * iStartUpdate validates the request and resets the run flags. It then starts FerrunWorker with
 * its own shared pointer to the core and waits up to limits.workerStart for the worker to report
 * running, dispatching socket work meanwhile. Then it sends the list request. Stop sets the stop
 * flag, disconnects, pauses, waits for the worker's done flag and then joins any joinable worker.
 */
#include "update/ferrun.h"

#include <cstdarg>
#include <cstring>

#include "diag/debug_log.h"
#include "update/ferrun_core.h"
#include "update/update_owner.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void FerrunCore::Error(int32_t code) { Notify(kUpdateErrorNotice, kUpdateErrorCode, code); }

// Text longer than the 1024-byte buffer is cut off. Queued repeated warnings are flushed before
// the line is logged. The run is marked failed, and the owner is notified only for a nonzero code.
void FerrunCore::Fail(int32_t code, const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    warnings.Flush();
    DebugLog(logName1, "%s", text);
    failed = 1;
    if (code != 0) Error(code);
}

// On a failed exchange `now` is reloaded and checked again, so once kStateError is stored no later
// value replaces it.
void FerrunCore::SetState(int value) {
    int now = state.load();
    while (now != CFerrun::kStateError && !state.compare_exchange_weak(now, value)) {
    }
}

CFerrun::CFerrun() : m_core(std::make_shared<FerrunCore>()) {
    RelocateLogName(m_core->logName1, sizeof m_core->logName1);
    RelocateLogName(m_core->logName2, sizeof m_core->logName2);
}

CFerrun::~CFerrun() {
    if (m_worker.joinable()) Stop();
    m_core->socket.Disconnect();
}

int CFerrun::iSetSize(int messageBuffer, int largestMessage, int sendSlots, int receiveSlots) {
    // Sizes cannot change while a worker thread exists; the call returns 0 then.
    if (m_worker.joinable()) return 0;
    m_core->messageBuffer = messageBuffer;
    m_core->largestMessage = largestMessage;
    return m_core->socket.iSetSize(messageBuffer, largestMessage, sendSlots, receiveSlots);
}

void CFerrun::SetLimits(const FerrunLimits& limits) {
    m_core->limits = limits;
    m_core->socket.SetLimits(limits.socket);
}

void CFerrun::SetOwner(IUpdateOwner* owner) { m_core->socket.SetOwner(owner); }

void CFerrun::SetFolders(const UpdateFolderTable& folders) { m_core->folders = folders; }

void CFerrun::SetPublicKey(const UpdatePublicKey& key) { m_core->publicKey = key; }

void CFerrun::SetLogNames(const char* first, const char* second) {
    std::snprintf(m_core->logName1, sizeof m_core->logName1, "%s", first ? first : "");
    std::snprintf(m_core->logName2, sizeof m_core->logName2, "%s", second ? second : "");
}

const char* CFerrun::FirstLogName() const { return m_core->logName1; }

int CFerrun::iConnect(const char* server, int port, int checkFirst) {
    return m_core->socket.iConnect(server, port, checkFirst);
}

bool CFerrun::bIsConnected() const { return m_core->socket.bIsConnected(); }

int CFerrun::iStartUpdate(const char* package, int download) {
    FerrunCore& c = *m_core;
    if (!c.socket.bIsConnected()) return kStartNotConnected;
    if (c.folders.main.empty()) return kStartNoMainFolder;
    if (m_worker.joinable() || !package) return kStartBadRequest;
    std::vector<uint8_t> request;
    const std::string_view name(package);
    if (!BuildUpdateFrame(kTagGetSection, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
                          c.messageBuffer, &request))
        return kStartBadRequest;

    c.download = download;
    c.package = package;
    c.stop = 0;
    c.failed = 0;
    c.workerRunning = 0;
    c.state = kStateIdle;
    m_workerDone = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread holds its own copies of the core and done-flag pointers, so both stay valid
        // for the whole worker body.
        m_worker = std::thread([core = m_core, done = m_workerDone]() {
            FerrunWorker(core);
            *done = true;
        });
    } catch (...) {
        return kStartBadRequest;
    }
    // The request is sent once the worker reports running or workerStart elapses, whichever comes
    // first. A start timeout does not fail the call.
    const auto end = Clock::now() + c.limits.workerStart;
    while (!c.workerRunning && Clock::now() < end) {
        c.socket.DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return c.socket.iQuickSend(request.data(), static_cast<int>(request.size()));
}

int CFerrun::iGetState() const { return m_core->state; }

bool CFerrun::bIsFinished() const { return m_core->socket.bHasEnded(); }

// This is true before any run was started, because no done flag exists yet.
bool CFerrun::bWorkerEnded() const { return !m_workerDone || m_workerDone->load(); }

bool CFerrun::bFailed() const { return m_core->failed != 0; }

void CFerrun::Stop() {
    FerrunCore& c = *m_core;
    c.stop = 1;
    c.socket.Disconnect();
    // The pause runs even when no worker exists, so the socket can dispatch what it still has
    // pending.
    const auto pauseEnd = Clock::now() + c.limits.stopPause;
    while (Clock::now() < pauseEnd) {
        c.socket.DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!m_worker.joinable()) return;
    const auto end = Clock::now() + c.limits.workerStop;
    while (!m_workerDone->load() && Clock::now() < end) {
        c.socket.DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Threads are never killed, nor left behind: the worker looks at the stop flag between
    // blocks and between files, so the join below is short even when the wait ran out.
    if (!m_workerDone->load()) DebugLog(c.logName2, "TerminateThread(m_hEvent4Dist)");
    m_worker.join();
}

int64_t CFerrun::llBytesExpected() const { return m_core->bytesExpected; }
int64_t CFerrun::llBytesReceived() const { return m_core->bytesReceived; }
