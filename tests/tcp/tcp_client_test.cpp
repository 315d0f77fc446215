// The run-time's TCP client against listeners on 127.0.0.1 in the test
// process: connect errors, events delivered from the loop only, data ready
// repeating until everything is read, the disconnect after the last byte,
// several connections, handles never reused, the disconnect modes.
#include "runtime/tcp/tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/userint.h"
#include "tests/support/listeners.h"

namespace {

using kolv::test::ClosedPort;
using kolv::test::Listener;
using kolv::test::StalledListener;

// One call of the callback, in the order of arrival. The handle is kept so that a test with
// several connections can tell whose event it was; data stays empty for a disconnect.
struct Event {
    unsigned handle;
    int type;
    int error;
    std::string data;  // what the callback read
};

// Callback data: what happened and how much each data-ready event reads.
struct Recorder {
    std::vector<Event> events;
    // Capped by the 4096-byte buffer in record(). A small value leaves bytes unread on purpose,
    // which must bring further data-ready events.
    size_t readPerEvent = 4096;
    bool disconnectInside = false;  // DisconnectFromTCPServer from the data-ready event
    bool readToEnd = false;         // each data-ready event reads until a read fails
    int nested = 0;                 // ProcessSystemEvents passes run inside each data-ready event
    // Calls of record() now on the stack; maxDepth keeps the highest value, so anything above 1
    // means the callback was entered again from a nested loop pass.
    int depth = 0;
    int maxDepth = 0;
};

// The callback the tests connect with. It uses data as a Recorder without checking it, so nullptr
// may be passed only where no event gets delivered.
int record(unsigned handle, int type, int error, void* data) {
    auto* r = static_cast<Recorder*>(data);
    Event e{handle, type, error, {}};
    ++r->depth;
    r->maxDepth = std::max(r->maxDepth, r->depth);
    if (type == TCP_DATAREADY) {
        char buf[4096];
        // One successful read per event unless readToEnd is set; then it goes on until a read
        // returns 0 or an error. On a connection that stays open, that last read would wait out
        // its 1000 ms.
        for (int n; (n = ClientTCPRead(handle, buf, std::min(r->readPerEvent, sizeof buf), 1000)) > 0;) {
            e.data.append(buf, n);
            if (!r->readToEnd) break;
        }
        // Stored before the nested passes and the disconnect, so that anything delivered during
        // those would stand after this event in the list.
        r->events.push_back(e);
        for (int i = 0; i < r->nested; ++i) ProcessSystemEvents();
        // Comes last because the handle is no longer usable for reading afterwards.
        if (r->disconnectInside) DisconnectFromTCPServer(handle);
    } else {
        r->events.push_back(e);
    }
    --r->depth;
    return 0;
}

// Runs the loop until pred holds or the time is up (real time).
bool runUntil(const std::function<bool()>& pred, double seconds = 3.0) {
    // pred is tested before the first pass, so a condition that already holds runs no events. The
    // deadline is looked at only between passes: a callback that blocks can overrun it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessSystemEvents();
    }
    return true;
}

// The data of all events joined in order, whatever connection they came from; how the bytes were
// split over events does not matter to the caller.
std::string received(const Recorder& r) {
    std::string s;
    for (const auto& e : r.events) s += e.data;
    return s;
}

bool sawDisconnect(const Recorder& r) {
    for (const auto& e : r.events)
        if (e.type == TCP_DISCONNECT) return true;
    return false;
}

class TcpClient : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. A test that leaves a connection open is reported here
    // itself, before its leftover can disturb the count in a later one.
    void TearDown() override { EXPECT_EQ(rt::tcpOpenConnections(), 0) << "a connection was left open"; }
};

TEST_F(TcpClient, RefusesWhatIsNoDottedIPv4AddressAndBadArguments) {
    Listener l;
    // 77 is a marker: a connect that fails must not write to the handle, which the last check of
    // the test confirms.
    unsigned h = 77;
    // A host name, an empty text, too few parts, a part above 255, trailing characters and IPv6.
    // Even localhost is refused, so no name is ever looked up for these.
    for (const char* host : {"localhost", "", "1.2.3", "256.1.1.1", "127.0.0.1 ", "127.0.0.1;ls", "::1"})
        EXPECT_EQ(ConnectToTCPServer(&h, l.port, host, record, nullptr, 1000), TCP_ERR_BAD_HOST) << host;
    EXPECT_EQ(ConnectToTCPServer(&h, 0, "127.0.0.1", record, nullptr, 1000), TCP_ERR_BAD_ARGUMENT);
    // Above the highest port, 65535. Cut to 16 bits it would become 4464, a valid port, so the
    // range has to be checked before any conversion.
    EXPECT_EQ(ConnectToTCPServer(&h, 70000, "127.0.0.1", record, nullptr, 1000), TCP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ConnectToTCPServer(nullptr, l.port, "127.0.0.1", record, nullptr, 1000), TCP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(h, 77u);
}

TEST_F(TcpClient, AConnectionRefusedFailsAndLeavesTheHandle) {
    ClosedPort closed;
    unsigned h = 77;
    // Only the sign is checked here; the exact code for a refused connect is tested with
    // connectTCPInLoop further down.
    EXPECT_LT(ConnectToTCPServer(&h, closed.port, "127.0.0.1", record, nullptr, 1000), 0);
    EXPECT_EQ(h, 77u);
}

TEST_F(TcpClient, EventsComeFromTheLoopOnlyAndRepeatUntilEverythingIsRead) {
    Listener l;
    Recorder r;
    r.readPerEvent = 3;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    const int peer = l.accept();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(peer, "0123456789", 10), 10);
    // Time for the bytes to arrive over loopback. No loop pass has run yet, so an event seen now
    // would have come from outside ProcessSystemEvents.
    usleep(20000);
    EXPECT_TRUE(r.events.empty()) << "no callback outside the loop";

    ASSERT_TRUE(runUntil([&] { return received(r).size() == 10; }));
    EXPECT_EQ(received(r), "0123456789");
    EXPECT_EQ(r.events.size(), 4u);  // 3 + 3 + 3 + 1
    for (const auto& e : r.events) EXPECT_EQ(e.type, TCP_DATAREADY);

    // Nothing unread: no further event.
    for (int i = 0; i < 5; ++i) ProcessSystemEvents();
    // Still the four events from before: the five extra passes found nothing to report although
    // the connection is open.
    EXPECT_EQ(r.events.size(), 4u);
    close(peer);
    DisconnectFromTCPServer(h);
}

TEST_F(TcpClient, TheDisconnectComesOnlyAfterTheLastByteHasBeenRead) {
    Listener l;
    Recorder r;
    r.readPerEvent = 5;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    const int peer = l.accept();
    const std::string payload(23, 'x');
    ASSERT_EQ(write(peer, payload.data(), payload.size()), 23);
    close(peer);  // the close is there before we read anything

    // The 23 bytes at 5 per event take five data events (5, 5, 5, 5, 3), with the peer's close
    // already waiting behind them.
    ASSERT_TRUE(runUntil([&] { return sawDisconnect(r); }));
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().type, TCP_DISCONNECT);
    // An orderly close by the peer carries no error.
    EXPECT_EQ(r.events.back().error, 0);
    EXPECT_EQ(received(r), payload);
    int disconnects = 0;
    for (const auto& e : r.events) disconnects += e.type == TCP_DISCONNECT;
    EXPECT_EQ(disconnects, 1);
    // Automatic mode: released after the callback; the handle is dead.
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    char c;
    // Reading, writing and disconnecting all have to recognise the released handle, not just one
    // of them.
    EXPECT_EQ(ClientTCPRead(h, &c, 1, 0), TCP_ERR_INVALID_HANDLE);
    EXPECT_EQ(ClientTCPWrite(h, "a", 1, 100), TCP_ERR_INVALID_HANDLE);
    EXPECT_EQ(DisconnectFromTCPServer(h), TCP_ERR_INVALID_HANDLE);
}

// A callback whose own read met the peer's close (it read everything, then
// once more) still gets the disconnect, right after it returns.
TEST_F(TcpClient, ADisconnectMetByTheCallbacksOwnReadStillComes) {
    Listener l;
    Recorder r;
    r.readToEnd = true;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    const int peer = l.accept();
    ASSERT_EQ(write(peer, "partial", 7), 7);
    close(peer);
    // Lets both the data and the close arrive before the first pass, so the callback's second read
    // meets the close instead of waiting for more data.
    usleep(20000);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return sawDisconnect(r); }));
    // Well under the 1000 ms read time-out in record(): the second read ended through the close,
    // and the disconnect event was not held back.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].type, TCP_DATAREADY);
    EXPECT_EQ(r.events[0].data, "partial");
    EXPECT_EQ(r.events[1].type, TCP_DISCONNECT);
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
}

TEST_F(TcpClient, ManualModeKeepsTheHandleUntilDisconnected) {
    Listener l;
    Recorder r;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    ASSERT_EQ(SetTCPDisconnectMode(h, TCP_DISCONNECT_MANUAL), 0);
    // An unknown mode is refused and leaves the manual mode set above in force, as the open
    // connection after the disconnect shows.
    EXPECT_EQ(SetTCPDisconnectMode(h, 7), TCP_ERR_BAD_ARGUMENT);
    close(l.accept());
    ASSERT_TRUE(runUntil([&] { return sawDisconnect(r); }));
    EXPECT_EQ(rt::tcpOpenConnections(), 1);
    char c;
    // The handle is still valid, so the answer is that the connection is closed, not that the
    // handle is unknown as in automatic mode.
    EXPECT_EQ(ClientTCPRead(h, &c, 1, 0), TCP_ERR_CLOSED);
    EXPECT_LT(ClientTCPWrite(h, "a", 1, 100), 0);
    for (int i = 0; i < 5; ++i) ProcessSystemEvents();
    EXPECT_EQ(r.events.size(), 1u) << "one disconnect only";
    // In manual mode the release is the caller's job. The call returns 0 because the handle was
    // valid until now.
    EXPECT_EQ(DisconnectFromTCPServer(h), 0);
}

TEST_F(TcpClient, SeveralConnectionsAtOnceEachWithItsCallbackData) {
    Listener a, b;
    Recorder ra, rb;
    unsigned ha = 0, hb = 0, hb2 = 0;
    ASSERT_EQ(ConnectToTCPServer(&ha, a.port, "127.0.0.1", record, &ra, 1000), 0);
    ASSERT_EQ(ConnectToTCPServer(&hb, b.port, "127.0.0.1", record, &rb, 1000), 0);
    // A second connection to the same listener with the same Recorder: only the handle tells its
    // events from those of hb.
    ASSERT_EQ(ConnectToTCPServer(&hb2, b.port, "127.0.0.1", record, &rb, 1000), 0);
    EXPECT_EQ(rt::tcpOpenConnections(), 3);
    EXPECT_NE(ha, hb);
    EXPECT_NE(hb, hb2);
    // Two accepts on b hand out its connections in the order they were made, so pb belongs to hb
    // and pb2 to hb2.
    const int pa = a.accept(), pb = b.accept(), pb2 = b.accept();
    ASSERT_EQ(write(pa, "alpha", 5), 5);
    ASSERT_EQ(write(pb, "beta", 4), 4);
    ASSERT_TRUE(runUntil([&] { return received(ra) == "alpha" && received(rb) == "beta"; }));
    for (const auto& e : ra.events) EXPECT_EQ(e.handle, ha);
    // The peer of hb2 has sent nothing, so an event with that handle in the shared Recorder would
    // be a mix-up.
    for (const auto& e : rb.events) EXPECT_EQ(e.handle, hb);

    // Our writes reach the right peers.
    EXPECT_EQ(ClientTCPWrite(ha, "to-a", 4, 1000), 4);
    EXPECT_EQ(ClientTCPWrite(hb2, "to-b2", 5, 1000), 5);
    char buf[16] = {};
    EXPECT_EQ(read(pa, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "to-a");
    EXPECT_EQ(read(pb2, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "to-b2");

    // One peer closing leaves the others alone.
    close(pa);
    ASSERT_TRUE(runUntil([&] { return sawDisconnect(ra); }));
    EXPECT_FALSE(sawDisconnect(rb));
    // Both connections of b stay up and get no event; in automatic mode only ha has been released,
    // which leaves two of three.
    EXPECT_EQ(rt::tcpOpenConnections(), 2);
    DisconnectFromTCPServer(hb);
    DisconnectFromTCPServer(hb2);
    close(pb);
    close(pb2);
}

TEST_F(TcpClient, HandlesAreNeverReused) {
    Listener l;
    std::vector<unsigned> seen;
    for (int i = 0; i < 5; ++i) {
        unsigned h = 0;
        ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, nullptr, 1000), 0);
        // The peer's close is never noticed, since no loop pass runs in this test. That is also
        // why record can be given nullptr here.
        close(l.accept());
        for (unsigned old : seen) {
            EXPECT_NE(h, old);
            // Each earlier handle has to stay invalid even while a newer connection is open; a
            // recycled number would make this call succeed on the wrong connection.
            EXPECT_EQ(SetTCPDisconnectMode(old, TCP_DISCONNECT_AUTO), TCP_ERR_INVALID_HANDLE);
        }
        seen.push_back(h);
        EXPECT_EQ(DisconnectFromTCPServer(h), 0);
    }
}

TEST_F(TcpClient, ACallbackIsNotReenteredFromANestedLoopAndMayDisconnectItself) {
    Listener l;
    Recorder r;
    r.readPerEvent = 1;  // leaves data unread: the fd stays readable during the nested passes
    r.nested = 5;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    const int peer = l.accept();
    ASSERT_EQ(write(peer, "abc", 3), 3);
    // Three events of one byte each, and each runs five loop passes while the rest is still
    // unread.
    ASSERT_TRUE(runUntil([&] { return received(r) == "abc"; }));
    EXPECT_EQ(r.maxDepth, 1);

    r.disconnectInside = true;
    ASSERT_EQ(write(peer, "def", 3), 3);
    // Satisfied by the first byte of the second batch. The check comes after the pass has
    // returned, so the callback has already disconnected by then.
    ASSERT_TRUE(runUntil([&] { return received(r).size() > 3; }));
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    for (int i = 0; i < 5; ++i) ProcessSystemEvents();
    // Only "d" was read before the callback disconnected; "e" and "f" are dropped with the
    // connection and bring no event.
    EXPECT_EQ(received(r), "abcd") << "nothing after the callback disconnected";
    close(peer);
}

TEST_F(TcpClient, ReadWaitsUpToItsTimeOutAndWriteFailsOnABrokenConnection) {
    Listener l;
    unsigned h = 0;
    // A connection without a callback is allowed; this test reads directly and runs no loop.
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", nullptr, nullptr, 1000), 0);
    const int peer = l.accept();
    char buf[8];
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ClientTCPRead(h, buf, sizeof buf, 150), TCP_ERR_TIMEOUT);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Slightly under the 150 ms asked for, to allow for timer rounding; the upper bound is wide so
    // that a busy machine does not fail the test.
    EXPECT_GE(waited, 0.14);
    EXPECT_LT(waited, 1.0);
    // A time-out of 0 only looks whether data is there, and reports its absence with the same
    // code.
    EXPECT_EQ(ClientTCPRead(h, buf, sizeof buf, 0), TCP_ERR_TIMEOUT);

    // A reset by the peer: writes fail sooner or later, never raise SIGPIPE.
    linger lg{1, 0};
    // Lingering switched on with a time of 0 makes close() send a reset instead of an orderly end.
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(peer);
    usleep(20000);
    int r = 0;
    // The first write may still be accepted if the reset has not been noticed, hence up to ten
    // tries, ending at the first error. A SIGPIPE would end the test process here.
    for (int i = 0; i < 10 && r >= 0; ++i) r = ClientTCPWrite(h, "data", 4, 200);
    EXPECT_LT(r, 0);
    // A failed write does not release the handle; the caller still has to.
    EXPECT_EQ(DisconnectFromTCPServer(h), 0);
}

TEST_F(TcpClient, AWriteThatCannotFinishInItsTimeOutReportsWhatWentOut) {
    Listener l;
    unsigned h = 0;
    ASSERT_EQ(ConnectToTCPServer(&h, l.port, "127.0.0.1", nullptr, nullptr, 1000), 0);
    const int peer = l.accept();  // never reads
    // 64 << 20 is 67,108,864 bytes, meant to be far more than the socket buffers on both sides
    // take in, so the write has to stall with a peer that never reads.
    const std::vector<char> big(64 << 20, 'z');
    const auto t0 = std::chrono::steady_clock::now();
    const int n = ClientTCPWrite(h, big.data(), big.size(), 200);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The result is the number of bytes sent, not TCP_ERR_TIMEOUT, so a caller has to compare it
    // with the length it asked for.
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(big.size()));
    EXPECT_GE(waited, 0.19);
    EXPECT_LT(waited, 2.0);
    close(peer);
    DisconnectFromTCPServer(h);
}

// A deferred call that adds one to the int behind data. It runs only when the loop does, so the
// count shows whether events were processed.
void countCall(void* data) { ++*static_cast<int*>(data); }

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(TcpClient, AConnectInTheLoopRunsEventsMeanwhileAndEndsOnItsTimeOutOrStop) {
    StalledListener l;
    unsigned h = 77;
    int calls = 0;
    // Queued before the connect and run by nothing else in this test, so a count of 1 afterwards
    // proves that the connect ran the loop while it waited.
    PostDeferredCall(countCall, &calls);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(rt::connectTCPInLoop(&h, l.port, "127.0.0.1", record, nullptr, 300), TCP_ERR_TIMEOUT);
    EXPECT_GE(secondsSince(t0), 0.29);
    EXPECT_EQ(calls, 1);  // ran during the wait
    EXPECT_EQ(h, 77u);

    // A stop that turns true while waiting ends it at once.
    PostDeferredCall(countCall, &calls);
    t0 = std::chrono::steady_clock::now();
    // The deferred call queued above raises calls to 2 during the wait, which turns the stop true.
    // The result is the same code as for a real time-out; only the time taken, under 1 s instead
    // of 5 s, tells them apart.
    EXPECT_EQ(rt::connectTCPInLoop(&h, l.port, "127.0.0.1", record, nullptr, 5000, [&] { return calls == 2; }),
              TCP_ERR_TIMEOUT);
    EXPECT_LT(secondsSince(t0), 1.0);
    EXPECT_EQ(h, 77u);
}

TEST_F(TcpClient, AConnectInTheLoopGivesAWorkingConnectionOrTheConnectError) {
    ClosedPort refused;
    unsigned h = 77;
    EXPECT_EQ(rt::connectTCPInLoop(&h, refused.port, "127.0.0.1", record, nullptr, 1000), TCP_ERR_CONNECT);
    // The host text is refused as in the plain connect, so nothing has to listen on port 502.
    EXPECT_EQ(rt::connectTCPInLoop(&h, 502, "no host", record, nullptr, 1000), TCP_ERR_BAD_HOST);
    EXPECT_EQ(h, 77u);

    Listener l;
    Recorder r;
    // h still holds the marker from the failed attempts; only this successful connect replaces it.
    ASSERT_EQ(rt::connectTCPInLoop(&h, l.port, "127.0.0.1", record, &r, 1000), 0);
    const int peer = l.accept();
    EXPECT_EQ(ClientTCPWrite(h, "ab", 2, 1000), 2);
    char got[2] = {};
    // MSG_WAITALL waits for both bytes, so the check does not depend on how they were split on the
    // way.
    EXPECT_EQ(recv(peer, got, 2, MSG_WAITALL), 2);
    EXPECT_EQ(send(peer, "xyz", 3, 0), 3);
    // Events reach the Recorder from ordinary loop passes, just as on a connection made with
    // ConnectToTCPServer.
    EXPECT_TRUE(runUntil([&] { return received(r) == "xyz"; }));
    close(peer);
    EXPECT_EQ(DisconnectFromTCPServer(h), 0);
}

}  // namespace
