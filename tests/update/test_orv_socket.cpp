// The threaded TCP client against plain loopback sockets: connect time-out and refusal, block
// assembly, the end of a connection, the bounded send and receive queues, the idle limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "update/log_capture.h"
#include "update/orv_socket.h"
#include "update/recording_owner.h"
#include "update/update_test_server.h"

using namespace update_testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The connect and send limits of 300 ms keep time-out tests short. Three queue retries 1 ms apart
// make a full queue fail almost at once.
OrvSocketLimits ShortLimits() {
    OrvSocketLimits l;
    l.connect = 300ms;
    l.send = 300ms;
    l.receiveIdle = 5000ms;
    l.threadStop = 2000ms;
    l.settle = 0ms;
    l.queueRetries = 3;
    l.queueRetryPause = 1ms;
    return l;
}

// A client configured as the update client uses it, with short limits.
void Configure(COrvSocket& s, int recvSlots = 128) {
    // The send queue size of 64 is the count that FullSendQueueReportsBufferOverflow reaches.
    // Tests choose recvSlots to bound the receive queue.
    ASSERT_EQ(s.iSetSize(256, 32768, 64, recvSlots), 1);
    s.SetLimits(ShortLimits());
}

// Polls until the condition holds or two seconds pass.
template <typename F>
bool Eventually(F condition) {
    // Polls every 2 ms. It returns false once the two seconds pass, so callers wrap it in
    // ASSERT_TRUE or EXPECT_TRUE.
    const auto end = Clock::now() + 2s;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A client connected to a listener of its own, and the server's end of the connection.
struct Connected {
    // The listener is declared before s, so it exists before the connect. ok holds only if both
    // the connect and the accept worked.
    explicit Connected(OrvSocketLimits limits = ShortLimits(), int recvSlots = 128, IUpdateOwner* owner = nullptr,
                       int serverReceiveBuffer = 0)
        : listener(16, serverReceiveBuffer) {
        s.iSetSize(256, 32768, 64, recvSlots);
        s.SetLimits(limits);
        // The owner id 7 is the value that SilentServerIsEndedByTheIdleLimit expects in the
        // notice.
        s.SetOwner(owner, 7);
        ok = s.iConnect("127.0.0.1", listener.port()) == 1;
        fd = listener.Accept(1000);
        ok = ok && fd >= 0;
    }
    ~Connected() {
        // The client disconnects before the server end is closed.
        s.Disconnect();
        CloseServerEnd();
    }
    void CloseServerEnd() {
        CloseFd(fd);
        fd = -1;
    }
    LoopbackListener listener;
    COrvSocket s;
    int fd = -1;
    bool ok = false;
};

// The first 13 bytes are the 8-byte tag and 5 header bytes. Every byte after them is set to fill,
// so tests read byte 13 to tell blocks apart.
Bytes Block(char fill) {
    Bytes b = ReplyBlock("_PFSAVE:", {});
    std::fill(b.begin() + 13, b.end(), static_cast<uint8_t>(fill));
    return b;
}

}  // namespace

TEST(OrvSocket, ConnectBeforeConfigureIsRefused) {
    COrvSocket s;
    EXPECT_EQ(s.iConnect("127.0.0.1", 1), COrvSocket::kErrNotConfigured);
}

TEST(OrvSocket, ServerThatDoesNotAnswerEndsConnectAtTheTimeLimit) {
    LogCapture log;
    // A listener with a backlog of 0 takes one connection; the next one waits unanswered.
    LoopbackListener listener(0);
    const int filler = ConnectLoopback(listener.port());
    ASSERT_GE(filler, 0);
    COrvSocket s;
    Configure(s);
    RecordingOwner owner;
    s.SetOwner(&owner);
    const auto start = Clock::now();
    EXPECT_EQ(s.iConnect("127.0.0.1", listener.port()), 0);
    const auto took = Clock::now() - start;
    // The lower bound shows the wait lasted close to the 300 ms limit rather than failing early.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(s.LastErrorText(), "after_sock 127.0.0.1 #2 timeout");
    EXPECT_FALSE(s.bIsConnected());
    EXPECT_TRUE(owner.Saw({kSocketErrorNotice, 101, COrvSocket::kErrConnect}));
    EXPECT_TRUE(log.Has("ORVSOCK::ORVSOCK.Connection Failed:after_sock 127.0.0.1 #2 timeout"));
    CloseFd(filler);
}

TEST(OrvSocket, RefusedConnectionFailsAtOnce) {
    int port;
    {
        // The listener is closed when this scope ends, so the port refuses connections.
        LoopbackListener closed;
        port = closed.port();
    }
    COrvSocket s;
    Configure(s);
    const auto start = Clock::now();
    EXPECT_EQ(s.iConnect("127.0.0.1", port), 0);
    // Refusal returns well under the 300 ms connect limit, so the client does not wait out the
    // time-out.
    EXPECT_LT(Clock::now() - start, 250ms);
    EXPECT_FALSE(s.LastErrorText().empty());
    EXPECT_TRUE(s.bHasEnded());
}

TEST(OrvSocket, BlockSentInPiecesIsQueuedOnceWhole) {
    Connected c;
    ASSERT_TRUE(c.ok);
    const Bytes block = Block('x');
    // The cuts split the block inside the tag, at the end of the 13-byte header, and twice inside
    // the payload.
    const std::size_t cuts[] = {0, 5, 13, 1000, 20000, block.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        ASSERT_TRUE(SendAll(c.fd, Bytes(block.begin() + cuts[i], block.begin() + cuts[i + 1])));
        // After every piece but the last, nothing may be queued yet.
        if (i + 2 < std::size(cuts)) {
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(c.s.pRecvFront(), nullptr) << "after piece " << i;
        }
    }
    ASSERT_TRUE(Eventually([&] { return c.s.pRecvFront() != nullptr; }));
    EXPECT_EQ(std::memcmp(c.s.pRecvFront(), block.data(), block.size()), 0);
    EXPECT_EQ(c.s.iRecvCount(), 1);
    // iRecvShift yields 1 for the block it removes here and -1 on the now empty queue.
    EXPECT_EQ(c.s.iRecvShift(), 1);
    EXPECT_EQ(c.s.pRecvFront(), nullptr);
    EXPECT_EQ(c.s.iRecvShift(), -1);
}

TEST(OrvSocket, ServerThatClosesEndsTheClient) {
    Connected c;
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(SendAll(c.fd, Block('a')));
    c.CloseServerEnd();
    EXPECT_TRUE(Eventually([&] { return c.s.bHasEnded() && !c.s.bIsConnected(); }));
    // What arrived before the close stays to be consumed.
    ASSERT_NE(c.s.pRecvFront(), nullptr);
    EXPECT_EQ(c.s.pRecvFront()[13], 'a');
    // Once the connection has ended, a send fails with -1.
    EXPECT_EQ(c.s.iQuickSend("_GSECTN:", 8), -1);
}

TEST(OrvSocket, QuickSendSendsOneZeroPaddedBlock) {
    Connected c;
    ASSERT_TRUE(c.ok);
    // 16 bytes: an 8-byte tag, 5 header bytes and "abc". The terminating zero of the literal is
    // not passed.
    const char message[] = "_GSECTN:\0\x03\0\0\0abc";
    // The result is the 256 bytes actually sent: the 16 given plus zero padding.
    EXPECT_EQ(c.s.iQuickSend(message, 16), 256);
    Bytes got;
    ASSERT_TRUE(ReceiveExactly(c.fd, 256, 1000, &got));
    Bytes expected(message, message + 16);
    expected.resize(256, 0);
    EXPECT_EQ(got, expected);
    // A message longer than one block is refused, not cut.
    std::vector<char> tooLong(300, 'x');
    EXPECT_EQ(c.s.iQuickSend(tooLong.data(), 300), -1);
}

TEST(OrvSocket, QueuedBlocksAreSentInOrder) {
    Connected c;
    ASSERT_TRUE(c.ok);
    for (char ch : {'1', '2', '3'}) {
        const char m[2] = {ch, 0};
        // Each 1-byte message goes out as its own 256-byte block, in the order it was queued.
        EXPECT_GE(c.s.iQueueSend(m, 0, 1), 0);
    }
    for (char ch : {'1', '2', '3'}) {
        Bytes got;
        ASSERT_TRUE(ReceiveExactly(c.fd, 256, 1000, &got));
        EXPECT_EQ(got[0], ch);
        EXPECT_EQ(got[1], 0);
    }
}

TEST(OrvSocket, FullSendQueueReportsBufferOverflow) {
    LogCapture log;
    OrvSocketLimits limits = ShortLimits();
    // Neither the idle limit nor the send limit may end the connection while the queue fills.
    limits.send = 10s;  // the send thread stays blocked for the whole test
    // The server never reads and keeps its receive buffer small, so the send thread blocks.
    Connected c(limits, 128, nullptr, 2048);
    ASSERT_TRUE(c.ok);
    const char message[8] = "_PDATA:";
    int result = 0, queued = 0;
    while (queued < 4096 && (result = c.s.iQueueSend(message, 0, 8)) >= 0) ++queued;
    EXPECT_EQ(result, -1);
    // The queue stops at 64, the send queue size given to iSetSize.
    EXPECT_EQ(c.s.iSendQueueCount(), 64);
    EXPECT_EQ(c.s.LastErrorText(), "BuffOverflow:64");
    EXPECT_TRUE(log.Has("ORVSOCK::BuffOverflow:64"));
    // A stop does not wait for the blocked send's time limit.
    const auto start = Clock::now();
    c.s.Disconnect();
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(OrvSocket, FullReceiveQueueHoldsTheReceiverInsteadOfDroppingBlocks) {
    Connected c(ShortLimits(), 4);  // three blocks fit; the fourth waits in the receive thread
    ASSERT_TRUE(c.ok);
    // The sender runs on its own thread because SendAll blocks once the client stops taking
    // blocks.
    std::thread sender([fd = c.fd] {
        for (char ch = 'a'; ch < 'a' + 8; ++ch) SendAll(fd, Block(ch));
    });
    ASSERT_TRUE(Eventually([&] { return c.s.iRecvCount() == 3; }));
    // The count stays at 3 after this pause, so the fourth block is held back and not dropped.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.s.iRecvCount(), 3);
    std::string order;
    while (order.size() < 8) {
        ASSERT_TRUE(Eventually([&] { return c.s.pRecvFront() != nullptr; }));
        order += static_cast<char>(c.s.pRecvFront()[13]);
        c.s.iRecvShift();
    }
    // All eight blocks arrive in the order sent, so none was lost while the queue was full.
    EXPECT_EQ(order, "abcdefgh");
    sender.join();
}

TEST(OrvSocket, SilentServerIsEndedByTheIdleLimit) {
    OrvSocketLimits limits = ShortLimits();
    limits.receiveIdle = 200ms;
    RecordingOwner owner;
    // start is taken before connecting, so the idle time cannot be shorter than measured.
    const auto start = Clock::now();
    Connected c(limits, 128, &owner);
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(Eventually([&] { return c.s.bHasEnded(); }));
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_TRUE(owner.Saw({kSocketErrorNotice, 7, COrvSocket::kErrReceiveIdle}));
    EXPECT_TRUE(Eventually([&] { return !c.s.bIsConnected(); }));
}

TEST(OrvSocket, FlushBlocksAreRetagged) {
    Connected c;
    ASSERT_TRUE(c.ok);
    // A flush block with a payload that begins 9, 9.
    ASSERT_TRUE(SendAll(c.fd, ReplyBlock("_PFLUSH:", {9, 9})));
    ASSERT_TRUE(Eventually([&] { return c.s.pRecvFront() != nullptr; }));
    const uint8_t* b = c.s.pRecvFront();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "_PPACKT:");
    // The block is queued as _PPACKT: with all five header bytes zero. The payload is unchanged.
    EXPECT_EQ(Bytes(b + 8, b + 13), (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(b[13], 9);
}

TEST(OrvSocket, ReconnectsAfterAnEndedConnection) {
    Connected c;
    ASSERT_TRUE(c.ok);
    c.CloseServerEnd();
    ASSERT_TRUE(Eventually([&] { return c.s.bHasEnded(); }));
    // The same client object connects again after the earlier connection has ended.
    ASSERT_EQ(c.s.iConnect("127.0.0.1", c.listener.port()), 1);
    const int fd = c.listener.Accept(1000);
    EXPECT_FALSE(c.s.bHasEnded());
    EXPECT_EQ(c.s.iQuickSend("_GSECTN:", 8), 256);
    CloseFd(fd);
}
