// The datagram layer on real sockets, inside the private network of
// tools/privnet.sh (program side 10.77.0.1, broadcasts routed to the veth).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/sockets/sockets.h"
#include "runtime/ui/model.h"
#include "tests/support/peer.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::uint32_t kBroadcast = 0xFFFFFFFFu;

std::uint32_t ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

class UdpLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kolv::test::privateNetwork()) << "run through tools/privnet.sh";
        ASSERT_EQ(UDPOpen(0, &rx), 0);
        ASSERT_EQ(UDPOpen(0, &tx), 0);
        rxPort = UDPLocalPort(rx);
        ASSERT_GT(rxPort, 0);
    }
    void TearDown() override {
        UDPClose(rx);
        UDPClose(tx);
        EXPECT_EQ(rt::udpOpenSockets(), 0);
    }
    void send(const std::string& data) {
        ASSERT_EQ(UDPWrite(tx, data.data(), static_cast<int>(data.size()), ip("127.0.0.1"), rxPort), 0);
    }
    int rx = 0, tx = 0, rxPort = 0;
};

TEST_F(UdpLayer, NothingArrivingTimesOutAfterAboutTheTimeout) {
    char buf[16];
    int n = -1;
    const auto t0 = Clock::now();
    EXPECT_EQ(UDPRead(rx, buf, sizeof buf, 300, &n), 1);
    EXPECT_EQ(n, 0);  // nothing received: told apart from an oversize datagram
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 1000);
}

// The receive blocks without events: the view shows what changed before it
// first, then the wait begins.
class FlushWatch : public rt::ui::View {
public:
    void changed(rt::ui::Change, int, int) override {}
    void flush() override { ++flushes; }
    int flushes = 0;
};

TEST_F(UdpLayer, TheViewIsShownBeforeTheReceiveBlocks) {
    FlushWatch view;
    rt::ui::setView(&view);
    char buf[16];
    EXPECT_EQ(UDPRead(rx, buf, sizeof buf, 20), 1);
    EXPECT_EQ(view.flushes, 1);
    rt::ui::setView(nullptr);
}

void onAlarm(int) {}

TEST_F(UdpLayer, ASignalDoesNotCutTheWaitShort) {
    struct sigaction sa {};
    sa.sa_handler = onAlarm;  // no SA_RESTART: poll comes back with EINTR
    struct sigaction old {};
    sigaction(SIGALRM, &sa, &old);
    itimerval every50{{0, 50000}, {0, 50000}};
    setitimer(ITIMER_REAL, &every50, nullptr);
    char buf[16];
    const auto t0 = Clock::now();
    const int r = UDPRead(rx, buf, sizeof buf, 400);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_GE(ms, 390);
}

// Datagram lengths against a buffer of 8 bytes; each read is followed by a
// read of the next datagram, "next", which must arrive whole.
TEST_F(UdpLayer, DatagramLengthsAgainstTheBuffer) {
    struct Case { std::string data; int result; int received; };
    const std::vector<Case> cases = {
        {"", 0, 0},                  // a zero-length datagram counts as received
        {"12345678", 0, 8},          // exactly the buffer
        {"123456789", 1, 9},         // one byte more: a failed read, consumed, its real length
        {std::string(1200, 'x'), 1, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        send(c.data);
        send("next");
        char buf[8];
        int n = -1;
        std::uint32_t from = 0;
        int fromPort = 0;
        EXPECT_EQ(UDPRead(rx, buf, sizeof buf, 1000, &n, &from, &fromPort), c.result);
        EXPECT_EQ(n, c.received);
        if (c.result == 0) {
            EXPECT_EQ(std::string(buf, n), c.data);
            EXPECT_EQ(from, ip("127.0.0.1"));
            EXPECT_EQ(fromPort, UDPLocalPort(tx));
        }
        EXPECT_EQ(UDPRead(rx, buf, sizeof buf, 1000, &n), 0);
        EXPECT_EQ(std::string(buf, n), "next");
    }
}

TEST(UdpErrors, TextsOfErrorNumbers) {
    EXPECT_STREQ(UDPErrorString(0), "No Error.");
    EXPECT_STREQ(UDPErrorString(10048), "Socket address is already in use.");
    EXPECT_STREQ(UDPErrorString(10036), UDPErrorString(10055));
    EXPECT_STREQ(UDPErrorString(12345), "Unknown System Error 12345");
    EXPECT_STREQ(UDPErrorString(-1), "Unknown System Error -1");
}

TEST(UdpPorts, AHeldPortGivesAddressInUse) {
    ASSERT_TRUE(kolv::test::privateNetwork());
    int a = 0, b = 0;
    ASSERT_EQ(UDPOpen(3250, &a), 0);
    EXPECT_EQ(UDPLocalPort(a), 3250);
    EXPECT_EQ(UDPOpen(3250, &b), 10048);
    UDPClose(a);
    ASSERT_EQ(UDPOpen(3250, &b), 0);  // free again once closed
    UDPClose(b);
}

TEST(UdpHandles, AClosedHandleIsDeadAndNeverComesBack) {
    int a = 0, b = 0;
    ASSERT_EQ(UDPOpen(0, &a), 0);
    UDPClose(a);
    ASSERT_EQ(UDPOpen(0, &b), 0);
    EXPECT_NE(a, b);
    char buf[4];
    EXPECT_EQ(UDPRead(a, buf, sizeof buf, 10), 1);
    EXPECT_EQ(UDPWrite(a, "x", 1, ip("127.0.0.1"), UDPLocalPort(b)), 10038);
    EXPECT_EQ(UDPClose(a), 0);
    EXPECT_EQ(UDPLocalPort(a), -1);
    UDPClose(b);
    EXPECT_EQ(rt::udpOpenSockets(), 0);
}

// A socket on 3250 hears its own broadcast to 3250: the sender is this
// machine, the port the socket's own. The gateway configuration relies on
// telling that echo from a reply.
TEST(UdpBroadcast, OwnBroadcastComesBackFromAnOwnAddress) {
    ASSERT_TRUE(kolv::test::privateNetwork());
    int s = 0;
    ASSERT_EQ(UDPOpen(3250, &s), 0);
    ASSERT_EQ(UDPWrite(s, "hello", 6, kBroadcast, 3250), 0);
    char buf[16];
    int n = 0, port = 0;
    std::uint32_t from = 0;
    ASSERT_EQ(UDPRead(s, buf, sizeof buf, 1000, &n, &from, &port), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(port, 3250);
    EXPECT_EQ(UDPIsOwnAddress(from), 1);
    EXPECT_EQ(from, ip("10.77.0.1"));
    EXPECT_EQ(UDPIsOwnAddress(ip("10.77.0.2")), 0);  // the device side is another machine
    EXPECT_EQ(UDPIsOwnAddress(0), 1);
    UDPClose(s);
}

}  // namespace
