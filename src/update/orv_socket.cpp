/*
 * A TCP block client whose state lives in an OrvSocketCore held through a shared pointer; the
 * caller's COrvSocket and both worker threads each hold a copy. iSetSize must run first, because
 * it sets the block sizes and creates both queues. iConnect then opens the socket and starts
 * OrvReceiveLoop and OrvSendLoop. The caller fills the send queue with iQueueSend or sends
 * directly with iQuickSend, and drains received blocks through pRecvFront and iRecvShift, each
 * queue under its own mutex. Disconnect, run by the destructor and at the start of every iConnect,
 * raises the exit state, joins both threads and clears the send queue.
 */
#include "update/orv_socket.h"

#include <cstring>
#include <thread>

#include "diag/debug_log.h"
#include "update/orv_socket_core.h"
#include "update/update_owner.h"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Clamps a 64-bit product into an int range. For example, a 100-byte block times a factor of 8
// gives 800, which is raised to the 4096 minimum.
int Clamp(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int>(v)); }

// Reads the server name as a host name, or as a dotted address when it is "." or cannot be
// resolved. false when neither works.
bool ResolveServer(const char* server, int port, sockaddr_in* out) {
    // The port is stored in network byte order. Only the first IPv4 address of a lookup is used,
    // and a failed lookup falls back to parsing the text as a dotted IPv4 address.
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    if (std::strcmp(server, ".") != 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(server, nullptr, &hints, &found) == 0 && found) {
            std::memcpy(&out->sin_addr, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, sizeof out->sin_addr);
            freeaddrinfo(found);
            return true;
        }
    }
    return inet_pton(AF_INET, server, &out->sin_addr) == 1;
}

// Waits up to `limit` for a thread's done flag, letting the owner handle events between polls.
bool WaitDone(const std::atomic<bool>& done, std::chrono::milliseconds limit) {
    // The deadline is fixed once, and the flag is then polled every 5 ms until it is set or the
    // deadline passes.
    const auto end = Clock::now() + limit;
    while (!done.load()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

COrvSocket::COrvSocket() : m_core(std::make_shared<OrvSocketCore>()) {}

COrvSocket::~COrvSocket() { Disconnect(); }

int COrvSocket::iSetSize(int sendBlock, int recvBlock, int sendSlots, int recvSlots, int sendFactor, int recvFactor) {
    // Refuses while either thread object is still joinable, since the threads read these sizes and
    // queues.
    if (m_recvThread.joinable() || m_sendThread.joinable()) return 0;
    // Each block must be larger than the 13-byte frame header, and the receive queue needs at
    // least two slots.
    if (sendBlock <= kFrameHeader || recvBlock <= kFrameHeader || sendSlots < 1 || recvSlots < 2) return 0;
    auto& c = *m_core;
    c.sendBlock = sendBlock;
    c.recvBlock = recvBlock;
    c.sendSlots = sendSlots;
    c.recvSlots = recvSlots;
    // A factor of 0 or less becomes 1, so a socket buffer is at least one block before clamping.
    c.sendFactor = sendFactor > 0 ? sendFactor : 1;
    c.recvFactor = recvFactor > 0 ? recvFactor : 1;
    {
        std::lock_guard<std::mutex> lock(c.sendQueueLock);
        c.sendQueue.clear();
        c.sendQueue.resize(static_cast<std::size_t>(sendSlots));
    }
    {
        std::lock_guard<std::mutex> lock(c.recvQueueLock);
        c.recvQueue.clear();
        c.recvQueue.resize(static_cast<std::size_t>(recvSlots));
        c.recvCount = 0;
    }
    c.Trace("OrvSocket.SetSize - SendDz.%d, RecvSz.%d", sendBlock, recvBlock);
    return 1;
}

void COrvSocket::SetLimits(const OrvSocketLimits& limits) { m_core->limits = limits; }
const OrvSocketLimits& COrvSocket::Limits() const { return m_core->limits; }

void COrvSocket::SetOwner(IUpdateOwner* owner, int connectionNo) {
    std::lock_guard<std::mutex> lock(m_core->ownerLock);
    m_core->owner = owner;
    m_core->connectionNo = connectionNo;
}

void COrvSocket::PostNotice(unsigned message, uint32_t wParam, int32_t lParam) {
    m_core->Notify(message, wParam, lParam);
}

void COrvSocket::DispatchPending() {
    IUpdateOwner* owner;
    {
        std::lock_guard<std::mutex> lock(m_core->ownerLock);
        owner = m_core->owner;
    }
    if (owner) owner->DispatchPending();
}

void COrvSocket::SetTraceLog(const char* logName) { m_core->traceLog = logName ? logName : ""; }
void COrvSocket::SetCloseOnReceiveEnd(bool on) { m_core->closeOnRecvEnd = on ? 1 : 0; }
void COrvSocket::SetReceiveClearing(bool on) { m_core->recvClearing = on ? 1 : 0; }

int COrvSocket::iConnect(const char* server, int port, int checkFirst) {
    Disconnect();
    auto& c = *m_core;
    if (c.sendBlock <= 0 || c.recvBlock <= 0) return kErrNotConfigured;
    // A done flag that is still false means a thread of an earlier connection has not finished, so
    // no new one is started beside it.
    if ((m_recvDone && !*m_recvDone) || (m_sendDone && !*m_sendDone)) {
        c.SetError(true, "ORVSOCK.Connection Failed:%s,%d (earlier threads still running)", server ? server : "", port);
        return 0;
    }
    if (c.sendQueue.empty() || c.recvQueue.empty()) return kErrNoQueues;
    if (!server || !*server || port <= 0 || port > 65535) {
        c.SetError(true, "ORVSOCK.Connection Failed:%s,%d", server ? server : "", port);
        return 0;
    }
    c.server = server;
    c.port = port;
    // With checkFirst, a failed attempt (0) is tried once more, while a thread start failure (-1)
    // returns at once.
    const int attempts = checkFirst ? 2 : 1;
    for (int i = 0; i < attempts; ++i) {
        const int r = iConnectOnce(server, port);
        if (r == 1) return 1;
        if (r < 0) return 0;  // the threads could not start; another attempt would not help
    }
    return 0;
}

// 1 connected, 0 connection failed, -1 the threads could not start.
int COrvSocket::iConnectOnce(const char* server, int port) {
    auto& c = *m_core;
    // The socket library is started once per object and stopped again only by Disconnect.
    if (!m_libraryStarted) {
        if (!SocketLibraryStart()) {
            c.SetError(true, "Failed WSAStartup");
            c.Fail(kErrLibrary);
            return 0;
        }
        m_libraryStarted = true;
    }
    const SocketHandle s = MakeTcpSocket();
    if (s == kNoSocket) {
        c.SetError(true, "ORVSOCK.MakeSock Failed");
        c.Fail(kErrConnect);
        return 0;
    }
    // Block size times factor is computed in 64 bits, e.g. 8192 × 16 = 131072 bytes, then clamped
    // to 4 KiB..2 MiB. The buffer options are set before connect.
    const int sendBuffer = Clamp(static_cast<long long>(c.sendBlock) * c.sendFactor, kMinSocketBuffer, kMaxSocketBuffer);
    const int recvBuffer = Clamp(static_cast<long long>(c.recvBlock) * c.recvFactor, kMinSocketBuffer, kMaxSocketBuffer);
    int failedOption = 0;
    if (!SetBufferSizes(s, sendBuffer, recvBuffer, &failedOption)) {
        CloseSocket(s);
        c.SetError(false, "%s", SocketErrorText(LastSocketError()).c_str());
        c.Fail(failedOption == SO_SNDBUF ? kErrSendBufferOption : kErrReceiveBufferOption);
        return 0;
    }

    sockaddr_in address;
    bool ok = ResolveServer(server, port, &address);
    int error = 0;
    std::string why;
    if (!ok) {
        why = "cannot resolve";
    } else if (c.limits.connect.count() > 0) {
        SetNonBlocking(s);
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            error = LastSocketError();
            if (!IsConnectPending(error)) {
                ok = false;
                why = SocketErrorText(error);
            } else {
                const auto end = Clock::now() + c.limits.connect;
                int ready;
                do {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
                    ready = WaitWritable(s, left.count() > 0 ? static_cast<int>(left.count()) : 0);
                } while (ready < 0 && IsInterrupted(LastSocketError()) && Clock::now() < end);
                // Zero ready sockets means the deadline passed. The timeout gets its own error
                // text, which the failure path below does not overwrite.
                if (ready == 0) {
                    ok = false;
                    error = 0;
                    c.SetError(false, "after_sock %s #2 timeout", server);
                    why = "timeout";
                } else if (ready < 0 || (error = PendingSocketError(s)) != 0) {
                    ok = false;
                    if (ready < 0) error = LastSocketError();
                    why = SocketErrorText(error);
                }
            }
        }
    } else {
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ok = false;
            error = LastSocketError();
            why = SocketErrorText(error);
        }
        SetNonBlocking(s);
    }
    if (!ok) {
        CloseSocket(s);
        if (why != "timeout") c.SetError(false, "%s", why.c_str());
        DebugLogEx("ORVSOCK::", "debug.log", "ORVSOCK.Connection Failed:%s,%s,%d(%s:%d)", LastErrorText().c_str(),
                   why.c_str(), error, server, port);
        c.Fail(kErrConnect);
        return 0;
    }

    {
        std::lock_guard<std::mutex> lock(c.recvQueueLock);
        // Blocks left over from an earlier connection are dropped, so the consumer never sees
        // them.
        for (auto& b : c.recvQueue) b.reset();
        c.recvCount = 0;
    }
    c.sock = s;
    c.socketOpen = true;
    c.exitState = 0;
    c.hasError = 0;
    // Each connection gets fresh done flags, so a thread of an earlier connection can only set its
    // own flag.
    m_recvDone = std::make_shared<std::atomic<bool>>(false);
    m_sendDone = std::make_shared<std::atomic<bool>>(false);
    try {
        // The lambda copies the core pointer and its done flag, so both stay valid for the
        // thread's whole run.
        m_recvThread = std::thread([core = m_core, done = m_recvDone]() {
            OrvReceiveLoop(core);
            *done = true;
        });
    } catch (...) {
        c.SetError(true, "ORVSOCK: Failed Recv Thread");
        c.CloseSocketNow();
        return -1;
    }
    try {
        m_sendThread = std::thread([core = m_core, done = m_sendDone]() {
            OrvSendLoop(core);
            *done = true;
        });
    } catch (...) {
        c.SetError(true, "ORVSOCK: Failed Send Thread");
        // The receive thread is already running, so it has to be stopped and joined, not just have
        // its socket closed.
        StopThreads();
        return -1;
    }
    // For the settle time the owner's pending events are dispatched every 5 ms; connected is set
    // only after that.
    const auto settleEnd = Clock::now() + c.limits.settle;
    while (Clock::now() < settleEnd) {
        DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    c.connected = 1;
    return 1;
}

int COrvSocket::iQueueSend(const void* message, int keepCopy, int length) {
    auto& c = *m_core;
    // Rejects a null message, an unconfigured client and any length longer than one send block.
    if (!message || c.sendBlock <= 0 || length > c.sendBlock) return -1;
    const std::size_t copy = static_cast<std::size_t>(length < 1 ? c.sendBlock : length);
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(c.sendQueueLock);
            for (std::size_t slot = 0; slot < c.sendQueue.size(); ++slot) {
                if (c.sendQueue[slot]) continue;
                // The block is zero-initialized at the full send-block size, so a shorter message
                // is zero-padded. For example, 20 bytes in a 4096-byte block leave 4076 zeros.
                std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<std::size_t>(c.sendBlock)]());
                std::memcpy(block.get(), message, copy);
                if (keepCopy) c.keptCopy.assign(block.get(), block.get() + c.sendBlock);
                c.sendQueue[slot] = std::move(block);
                return static_cast<int>(slot);
            }
        }
        // The queue lock is released while sleeping, so the send thread can free slots. With the
        // defaults the queue is scanned 101 times with 100 ms pauses, about 10 s, before
        // BuffOverflow is reported.
        if (attempt >= c.limits.queueRetries) break;
        std::this_thread::sleep_for(c.limits.queueRetryPause);
    }
    c.SetError(true, "BuffOverflow:%d", c.sendSlots);
    return -1;
}

int COrvSocket::iQuickSend(const void* message, int length) {
    // The trace's %.8s prints at most the first 8 characters, which is the frame's tag.
    const int sent = m_core->SendBlock(static_cast<const uint8_t*>(message), length);
    m_core->Trace("ORVSOCK.QuickSend:%d(%d),%.8s", sent, length,
                  message ? static_cast<const char*>(message) : "");
    return sent;
}

const uint8_t* COrvSocket::pRecvFront() {
    std::lock_guard<std::mutex> lock(m_core->recvQueueLock);
    if (m_core->recvCount <= 0) return nullptr;
    return m_core->recvQueue[0].get();
}

int COrvSocket::iRecvShift() {
    auto& c = *m_core;
    std::lock_guard<std::mutex> lock(c.recvQueueLock);
    if (c.recvCount <= 0) {
        DebugLogEx("ORVSOCK::", "debug.log", "Exception Error On OrvSock(RcvBufShift)");
        return -1;
    }
    // Every block pointer moves down one slot, so the front is always index 0, and overwriting
    // slot 0 frees the old front. A count of 3 returns 3 and leaves 2.
    for (int i = 0; i + 1 < c.recvCount; ++i) c.recvQueue[i] = std::move(c.recvQueue[i + 1]);
    c.recvQueue[c.recvCount - 1].reset();
    --c.recvCount;
    return c.recvCount + 1;
}

int COrvSocket::iRecvCount() {
    std::lock_guard<std::mutex> lock(m_core->recvQueueLock);
    return m_core->recvCount;
}

int COrvSocket::iSendQueueCount() {
    std::lock_guard<std::mutex> lock(m_core->sendQueueLock);
    int n = 0;
    // Counts occupied slots, which need not be contiguous, because iQueueSend fills the first free
    // slot.
    for (const auto& b : m_core->sendQueue) n += b ? 1 : 0;
    return n;
}

bool COrvSocket::bIsConnected() const { return m_core->connected != 0; }

bool COrvSocket::bHasEnded() const {
    // True as soon as any exit state is raised, an error is flagged or the socket is closed.
    return m_core->exitState.load() != 0 || m_core->hasError != 0 || !m_core->socketOpen;
}

void COrvSocket::Disconnect() {
    // Serializes disconnects coming from several threads, so stopping and the library shutdown run
    // one at a time.
    std::lock_guard<std::mutex> lock(m_stopLock);
    StopThreads();
    if (m_libraryStarted) {
        SocketLibraryStop();
        m_libraryStarted = false;
    }
    m_core->connected = 0;
}

void COrvSocket::StopThreads() {
    auto& c = *m_core;
    const bool hadThreads = m_recvThread.joinable() || m_sendThread.joinable();
    // A nonzero state that is already set is kept; 1 asks both threads to end.
    if (c.exitState.load() == 0) c.exitState = 1;
    if (hadThreads) {
        // Wakes the receive thread from its wait at once instead of at its next 100 ms poll.
        std::lock_guard<std::mutex> lock(c.sendCallLock);
        ShutdownSocket(c.sock.load());
    }
    // Both threads look at the exit state at least every 100 ms, so they are always joined; one
    // that overran its wait is still reported with the line of a forced end.
    const auto finish = [&c](std::thread& thread, const std::shared_ptr<std::atomic<bool>>& done, const char* name) {
        if (!thread.joinable()) return;
        if (!WaitDone(*done, c.limits.threadStop)) DebugLogEx("ORVSOCK::", "debug.log", "TerminateThread(m_zThEvent.%s)", name);
        thread.join();
    };
    finish(m_sendThread, m_sendDone, "h_send");
    finish(m_recvThread, m_recvDone, "h_recv");
    // The socket is closed only after both threads are joined, and exit state 2 then marks a
    // complete stop.
    c.CloseSocketNow();
    c.exitState = 2;
    {
        std::lock_guard<std::mutex> lock(c.sendQueueLock);
        // Unsent blocks are dropped, so a later connection cannot send them.
        for (auto& b : c.sendQueue) b.reset();
    }
    m_core->connected = 0;
    if (hadThreads) m_core->Trace("orvsock - Disconnected");
}

std::string COrvSocket::LastErrorText() const {
    std::lock_guard<std::mutex> lock(m_core->errorLock);
    return m_core->lastError;
}

// Counts whole KiB only, so 1023 bytes report 0.
int64_t COrvSocket::llKiBSent() const { return m_core->bytesSent / 1024; }
int64_t COrvSocket::llKiBReceived() const { return m_core->bytesReceived / 1024; }
int COrvSocket::iSendBlockSize() const { return m_core->sendBlock; }
int COrvSocket::iRecvBlockSize() const { return m_core->recvBlock; }
