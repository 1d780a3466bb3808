// COrvSocket: a TCP client that exchanges fixed-size blocks with one server. After a connect
// with a time limit, a receive thread collects whole receive blocks into a bounded queue and a
// send thread sends queued send blocks; a caller may also send a block on its own thread.
// Every block begins with a frame: an 8-character tag, a zero byte, a 32-bit little-endian
// payload length and the payload; blocks sent are zero-padded to one send block.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IUpdateOwner;
struct OrvSocketCore;

// Time limits of the client; tests set them short.
struct OrvSocketLimits {
    std::chrono::milliseconds connect{3000};  // 0 or less: a plain blocking connect
    std::chrono::milliseconds send{3000};     // one block may wait this long for room to send
    // No whole block from the server for this long ends the connection (-14), so a stalled or
    // trickling server cannot hold the client forever; 0 or less: no limit.
    std::chrono::milliseconds receiveIdle{30000};
    std::chrono::milliseconds threadStop{5000};  // wait for each thread when stopping
    std::chrono::milliseconds settle{500};       // pause after both threads started
    int queueRetries = 100;                      // a full send queue is retried this often
    std::chrono::milliseconds queueRetryPause{100};
};

class COrvSocket {
public:
    static constexpr int kDefaultConnectionNo = 101;
    static constexpr int kFrameHeader = 13;  // tag, zero byte, 32-bit length
    static constexpr int kMinSocketBuffer = 4096;
    static constexpr int kMaxSocketBuffer = 2097152;

    // Error codes of the error report (and of kSocketErrorNotice).
    static constexpr int kErrLibrary = -1;
    static constexpr int kErrSendBufferOption = -3;
    static constexpr int kErrReceiveBufferOption = -4;
    static constexpr int kErrConnect = -5;
    static constexpr int kErrReceive = -10;
    static constexpr int kErrSendBlock = -11;
    static constexpr int kErrNotConfigured = -12;
    static constexpr int kErrNoQueues = -13;
    static constexpr int kErrReceiveIdle = -14;

    COrvSocket();
    ~COrvSocket();
    COrvSocket(const COrvSocket&) = delete;
    COrvSocket& operator=(const COrvSocket&) = delete;

    // Block sizes, queue slots and the socket buffer factors (socket buffers are block size
    // times factor, clamped to 4 KiB .. 2 MiB). Allocates both queues empty; 1, or 0 for sizes
    // that cannot work. Not while connected.
    int iSetSize(int sendBlock, int recvBlock, int sendSlots, int recvSlots, int sendFactor = 16,
                 int recvFactor = 8);
    void SetLimits(const OrvSocketLimits& limits);
    const OrvSocketLimits& Limits() const;
    // The owner that receives kSocketErrorNotice (and the update client's notices); may be null.
    void SetOwner(IUpdateOwner* owner, int connectionNo = kDefaultConnectionNo);
    // Forwards a notice to the owner, when there is one.
    void PostNotice(unsigned message, uint32_t wParam, int32_t lParam);
    // Lets the owner handle pending events (called by waits on the caller's thread).
    void DispatchPending();
    // The log of the silent trace lines ("ORVSOCK::..."); none by default.
    void SetTraceLog(const char* logName);

    void SetCloseOnReceiveEnd(bool on);
    // While on, the receive thread drops whole blocks instead of queuing them.
    void SetReceiveClearing(bool on);

    // Connects to server:port (dotted address or host name, IPv4) and starts both threads. 1 when
    // connected, 0 on failure (see LastErrorText), -12/-13 when not configured. With checkFirst a
    // failed attempt is tried once more.
    int iConnect(const char* server, int port, int checkFirst = 0);

    // Copies `length` bytes (one whole send block when length < 1) into a new block in the first
    // free slot of the send queue; the slot, or -1. A full queue is retried, then "BuffOverflow".
    int iQueueSend(const void* message, int keepCopy, int length);
    // Sends one block on the caller's thread; the bytes sent, or -1.
    int iQuickSend(const void* message, int length);

    // The block at the front of the receive queue (one receive block), or null. Only the one
    // consumer calls this and iRecvShift; the block stays valid until its shift.
    const uint8_t* pRecvFront();
    // Frees the front block and moves the rest down: the new count plus one, -1 when empty.
    int iRecvShift();
    int iRecvCount();

    bool bIsConnected() const;
    // The threads have ended or an error ended the connection.
    bool bHasEnded() const;
    // Stops both threads (bounded waits), closes the socket and the socket library.
    void Disconnect();

    std::string LastErrorText() const;
    int64_t llKiBSent() const;
    int64_t llKiBReceived() const;
    int iSendBlockSize() const;
    int iRecvBlockSize() const;
    int iSendQueueCount();

private:
    int iConnectOnce(const char* server, int port);
    void StopThreads();

    std::shared_ptr<OrvSocketCore> m_core;
    std::thread m_recvThread;
    std::thread m_sendThread;
    std::shared_ptr<std::atomic<bool>> m_recvDone;
    std::shared_ptr<std::atomic<bool>> m_sendDone;
    bool m_libraryStarted = false;
    std::mutex m_stopLock;  // the worker and the caller may both disconnect
};
