// The receive and send threads of COrvSocket, and the one routine that sends a block.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "diag/debug_log.h"
#include "update/orv_socket_core.h"
#include "update/update_owner.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pauses the calling thread; used for short back-off waits between socket and queue checks.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Prefix handed to every DebugLogEx call in this file, so these log lines share one marker.
constexpr const char* kPrefix = "ORVSOCK::";

}  // namespace

// Runs when the last shared pointer goes, whether held by the socket object or a thread. The
// exchange leaves kNoSocket behind, so a handle already taken by CloseSocketNow is not closed a
// second time.
OrvSocketCore::~OrvSocketCore() {
    const SocketHandle s = sock.exchange(kNoSocket);
    CloseSocket(s);
}

// Text past 1023 characters is cut off by vsnprintf. Only the copy into lastError is under
// errorLock, since other threads read it; the log write happens outside the lock.
void OrvSocketCore::SetError(bool logged, const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> lock(errorLock);
        lastError = text;
    }
    if (logged) DebugLogEx(kPrefix, "debug.log", "%s", text);
}

// connectionNo is copied under ownerLock and the lock is released before Notify, which takes the
// same non-recursive mutex again. The error flag is set last, after the owner has been told, and
// it is what ends both loops.
void OrvSocketCore::Fail(int code) {
    DebugLogEx(kPrefix, "debug.log", "ORVSOCK.OrvSockError-A(%d),%ld", code, static_cast<long>(LastSocketError()));
    int number;
    {
        std::lock_guard<std::mutex> lock(ownerLock);
        number = connectionNo;
    }
    Notify(kSocketErrorNotice, static_cast<uint32_t>(number), code);
    hasError = 1;
}

// An empty traceLog turns tracing off before any formatting is done.
void OrvSocketCore::Trace(const char* format, ...) {
    if (traceLog.empty()) return;
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugLogEx(kPrefix, traceLog.c_str(), "%s", text);
}

// The owner pointer is read and used under ownerLock, so code that clears it under the same lock
// waits for a post in progress to finish.
void OrvSocketCore::Notify(unsigned message, uint32_t wParam, int32_t lParam) {
    std::lock_guard<std::mutex> lock(ownerLock);
    if (owner) owner->PostNotice(message, wParam, lParam);
}

// socketOpen is cleared before the handle is taken, so a SendBlock that gets the lock next sees
// the socket as closed and returns -1.
void OrvSocketCore::CloseSocketNow() {
    std::lock_guard<std::mutex> lock(sendCallLock);
    socketOpen = false;
    ShutdownAndClose(sock.exchange(kNoSocket));
}

// Always sends a whole sendBlock-sized block, zero-padded: with sendBlock 256 and length 20, 20
// message bytes go out followed by 236 zeros, and 256 is returned. Only a non-positive sendBlock
// calls Fail; every other failure just records the error text and returns -1 to the caller.
int OrvSocketCore::SendBlock(const uint8_t* message, int length) {
    if (sendBlock <= 0) {
        SetError(true, "Exception Error On OrvSock(Send-Try) - m_zBUFST.iSendSize <= 0");
        Fail(COrvSocket::kErrSendBlock);
        return -1;
    }
    // A message longer than one block is refused without Fail, so only the caller learns of it.
    if (!message || length > sendBlock) {
        SetError(true, "Exception Error On OrvSock(Send-Try)1");
        return -1;
    }
    std::vector<uint8_t> block(static_cast<std::size_t>(sendBlock), 0);
    std::memcpy(block.data(), message, static_cast<std::size_t>(length < 1 ? sendBlock : length));

    // The lock is held for the whole send: the socket cannot be closed under it.
    std::lock_guard<std::mutex> lock(sendCallLock);
    // The handle is loaded after the lock is taken, so a close cannot happen between this check
    // and the send.
    const SocketHandle s = sock.load();
    if (s == kNoSocket || !socketOpen) {
        SetError(true, "Exception Error On OrvSock(Send-Try)1");
        return -1;
    }
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (sent < block.size()) {
        // Checked on every pass, so a stop request is seen between partial sends.
        if (exitState.load() == 1) return -1;  // stopping: do not hold the stop up
        const long n = SendSome(s, block.data() + sent, block.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            if (sent < block.size()) SleepMs(5);
            continue;
        }
        if (n == 0) {
            SetError(true, "Exception Error On OrvSock(Send-Try)2");
            return -1;
        }
        const int error = LastSocketError();
        // Interrupted calls are retried at once, while the time since start keeps counting.
        if (IsInterrupted(error)) continue;
        if (!IsWouldBlock(error)) {
            SetError(false, "%s", SocketErrorText(error).c_str());
            return -1;
        }
        // limits.send is one budget for the whole block, measured from start rather than per wait,
        // and only would-block passes are checked against it.
        if (Clock::now() - start > limits.send) {
            SetError(false, "WSA_TIMEOUT");
            return -1;
        }
        // Waits for room, at most 50 ms, so the send goes on as soon as the peer reads.
        WaitWritable(s, 50);
    }
    // The zero padding counts as sent too.
    bytesSent += static_cast<int64_t>(sent);
    return static_cast<int>(sent);
}

void OrvReceiveLoop(std::shared_ptr<OrvSocketCore> core) {
    // The handle is read once, so this loop uses the socket that was open when the thread started.
    const SocketHandle s = core->sock.load();
    const std::size_t blockSize = static_cast<std::size_t>(core->recvBlock);
    std::unique_ptr<uint8_t[]> block;
    std::size_t filled = 0;
    auto lastData = Clock::now();
    const auto idle = core->limits.receiveIdle;

    // Besides this condition, the loop also ends when the peer closes, on a socket error, or on an
    // idle timeout.
    while (!core->hasError && core->exitState.load() == 0) {
        if (!block) {
            block.reset(new uint8_t[blockSize]());
            filled = 0;
        }
        // The 100 ms limit on the wait makes the loop recheck hasError and exitState at least that
        // often.
        const int ready = WaitReadable(s, 100);
        if (ready < 0) {
            const int error = LastSocketError();
            if (IsInterrupted(error)) continue;
            core->SetError(false, "%s", SelectErrorText(error));
            core->Fail(COrvSocket::kErrReceive);
            break;
        }
        if (ready == 0) {
            // An idle of 0 turns the check off. With an idle of 30,000 ms, going 30 seconds
            // without one whole block triggers Fail.
            if (idle.count() > 0 && Clock::now() - lastData > idle) {
                core->SetError(true, "ORVSOCK.Receive Timeout:%lld ms", static_cast<long long>(idle.count()));
                core->Fail(COrvSocket::kErrReceiveIdle);
                break;
            }
            continue;
        }
        const long n = ReceiveSome(s, block.get() + filled, blockSize - filled);
        // A peer close ends the loop without Fail, so no error notice is posted; closeOnRecvEnd
        // alone decides whether to close.
        if (n == 0) break;  // the server closed the connection
        if (n < 0) {
            const int error = LastSocketError();
            if (IsInterrupted(error)) continue;
            if (IsWouldBlock(error)) {
                SleepMs(50);
                continue;
            }
            core->SetError(false, "%s", SocketErrorText(error).c_str());
            core->Fail(COrvSocket::kErrReceive);
            break;
        }
        filled += static_cast<std::size_t>(n);
        // Partial reads build up in filled until the block holds exactly recvBlock bytes.
        if (filled < blockSize) continue;
        // Only whole blocks count as activity: a server that trickles bytes cannot hold the client.
        lastData = Clock::now();

        // A whole block: wait for room in the queue instead of growing memory.
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(core->recvQueueLock);
                // Waits until one slot would still be spare: with recvSlots 128, it keeps waiting
                // while recvCount is 127 or more.
                if (core->recvCount < core->recvSlots - 1) break;
            }
            if (core->hasError || core->exitState.load() != 0) break;
            SleepMs(5);
        }
        if (core->hasError || core->exitState.load() != 0) break;
        // While recvClearing is set, whole blocks are thrown away and are not counted in
        // bytesReceived.
        if (core->recvClearing) {
            block.reset();
            continue;
        }
        // A block that begins with this tag is retagged, and bytes 8 to 11 are zeroed, before it
        // is queued.
        if (std::memcmp(block.get(), "_PFLUSH:", 8) == 0) {
            std::memcpy(block.get(), "_PPACKT:", 8);
            std::memset(block.get() + 8, 0, 4);
        }
        // This counts before the queue check, so a block dropped below still adds to the total.
        core->bytesReceived += static_cast<int64_t>(blockSize);
        bool queued = false;
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(core->recvQueueLock);
            count = core->recvCount;
            if (count < core->recvSlots) {
                // Moving the block out empties it, so the next pass allocates a fresh one.
                core->recvQueue[static_cast<std::size_t>(count)] = std::move(block);
                ++core->recvCount;
                queued = true;
            }
        }
        if (!queued) {
            DebugLogEx(kPrefix, "debug.log", "ORVSOCK.RCVBUF SeT Error(%d,%d)%d", count, core->recvSlots,
                       static_cast<int>(blockSize));
            block.reset();
            SleepMs(5);
        }
    }
    block.reset();
    if (core->closeOnRecvEnd) {
        // Under the send-call lock, so no send on another thread is using the descriptor.
        core->CloseSocketNow();
        core->connected = 0;
    }
    core->Trace("Thread End(RECV)");
}

// Sends the front of sendQueue and then shifts the queue down one slot. The loop stops on a stop
// request, a closed socket, the error flag or a failed send, and in every case it marks exitState
// 2.
void OrvSendLoop(std::shared_ptr<OrvSocketCore> core) {
    while (core->exitState.load() == 0 && core->socketOpen) {
        if (core->hasError) break;
        uint8_t* front = nullptr;
        {
            std::lock_guard<std::mutex> lock(core->sendQueueLock);
            // Slots are filled from the front, so a null front means nothing is queued.
            if (!core->sendQueue.empty()) front = core->sendQueue[0].get();
        }
        if (!front) {
            SleepMs(5);
            continue;
        }
        // Only this thread removes blocks, so the front stays valid without the lock.
        const int sent = core->SendBlock(front, core->sendBlock);
        {
            std::lock_guard<std::mutex> lock(core->sendQueueLock);
            auto& q = core->sendQueue;
            // The front block is dropped even when its send failed. With [A, B, C, null, …] the
            // queue becomes [B, C, null, …], and the last slot is always emptied.
            for (std::size_t i = 0; i + 1 < q.size(); ++i) q[i] = std::move(q[i + 1]);
            q.back().reset();
        }
        if (sent < 0) {
            DebugLogEx(kPrefix, "debug.log", "ORV.Thread End.B(SEND) : Sending Error(%d)", sent);
            break;
        }
    }
    core->exitState = 2;
    core->Trace("Thread End(SEND)");
}
