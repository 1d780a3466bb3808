#include "update/ferrun.h"

#include <cstring>

#include "diag/debug_log.h"
#include "update/ferrun_core.h"
#include "update/update_owner.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void FerrunCore::Error(int32_t code) { Notify(kUpdateErrorNotice, kUpdateErrorCode, code); }

CFerrun::CFerrun() : m_core(std::make_shared<FerrunCore>()) {
    RelocateLogName(m_core->logName1, sizeof m_core->logName1);
    RelocateLogName(m_core->logName2, sizeof m_core->logName2);
}

CFerrun::~CFerrun() {
    if (m_worker.joinable()) Stop();
    m_core->socket.Disconnect();
}

int CFerrun::iSetSize(int messageBuffer, int largestMessage, int sendSlots, int receiveSlots) {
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
    c.stop = 0;
    c.workerRunning = 0;
    c.state = kStateIdle;
    m_workerDone = std::make_shared<std::atomic<bool>>(false);
    try {
        m_worker = std::thread([core = m_core, done = m_workerDone]() {
            FerrunWorker(core);
            *done = true;
        });
    } catch (...) {
        return kStartBadRequest;
    }
    const auto end = Clock::now() + c.limits.workerStart;
    while (!c.workerRunning && Clock::now() < end) {
        c.socket.DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return c.socket.iQuickSend(request.data(), static_cast<int>(request.size()));
}

int CFerrun::iGetState() const { return m_core->state; }

bool CFerrun::bIsFinished() const { return m_core->socket.bHasEnded(); }

bool CFerrun::bWorkerEnded() const { return !m_workerDone || m_workerDone->load(); }

void CFerrun::Stop() {
    FerrunCore& c = *m_core;
    c.stop = 1;
    c.socket.Disconnect();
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
    if (m_workerDone->load()) {
        m_worker.join();
    } else {
        // Threads are never killed: the worker is left to finish on its own, telling nobody.
        DebugLog(c.logName2, "TerminateThread(m_hEvent4Dist)");
        c.socket.SetOwner(nullptr);
        m_worker.detach();
    }
}

int64_t CFerrun::llBytesExpected() const { return m_core->bytesExpected; }
int64_t CFerrun::llBytesReceived() const { return m_core->bytesReceived; }
