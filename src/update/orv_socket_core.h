// The state a COrvSocket shares with its receive and send threads. The threads hold it by shared
// pointer; a stop joins them, and the shared state keeps the threads safe while it waits.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "update/orv_socket.h"
#include "update/socket_api.h"

class IUpdateOwner;

struct OrvSocketCore {
    OrvSocketCore() = default;
    ~OrvSocketCore();
    OrvSocketCore(const OrvSocketCore&) = delete;
    OrvSocketCore& operator=(const OrvSocketCore&) = delete;

    // Configuration.
    int sendBlock = 0;
    int recvBlock = 0;
    int sendSlots = 0;
    int recvSlots = 0;
    int sendFactor = 16;
    int recvFactor = 8;
    OrvSocketLimits limits;
    std::string traceLog;

    // The connection. The socket is closed only while the send-call lock is held, so a send on
    // another thread never writes into a reused descriptor.
    std::atomic<SocketHandle> sock{kNoSocket};
    std::atomic<bool> socketOpen{false};
    std::atomic<int> exitState{0};  // 0 running, 1 stopping, 2 stopped
    std::atomic<int> hasError{0};
    std::atomic<int> connected{0};
    std::atomic<int> closeOnRecvEnd{1};
    std::atomic<int> recvClearing{0};
    std::atomic<int64_t> bytesSent{0};
    std::atomic<int64_t> bytesReceived{0};
    std::string server;
    int port = 0;

    std::mutex sendQueueLock;
    std::vector<std::unique_ptr<uint8_t[]>> sendQueue;  // sendSlots entries, filled from the front
    std::vector<uint8_t> keptCopy;                      // last queued block, when asked to keep it

    std::mutex recvQueueLock;
    std::vector<std::unique_ptr<uint8_t[]>> recvQueue;  // recvSlots entries, arrival order
    int recvCount = 0;

    std::mutex sendCallLock;

    mutable std::mutex errorLock;
    std::string lastError;

    std::mutex ownerLock;
    IUpdateOwner* owner = nullptr;
    int connectionNo = COrvSocket::kDefaultConnectionNo;

    // Sets the last error text; with `logged` the text also goes to "debug.log".
    void SetError(bool logged, const char* format, ...);
    // The error report: logs the code, tells the owner and sets the error flag, which ends both
    // threads.
    void Fail(int code);
    void Trace(const char* format, ...);
    void Notify(unsigned message, uint32_t wParam, int32_t lParam);

    // Sends one send block made from `length` bytes of `message`; the bytes sent, or -1.
    int SendBlock(const uint8_t* message, int length);
    // Shuts the socket down and closes it (under the send-call lock).
    void CloseSocketNow();
};

// The thread bodies.
void OrvReceiveLoop(std::shared_ptr<OrvSocketCore> core);
void OrvSendLoop(std::shared_ptr<OrvSocketCore> core);
