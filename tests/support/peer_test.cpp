// The peer fixture against the real simulator and fault peer: start, READY,
// a register read over a raw socket, the control channel, stop.
#include "tests/support/peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using kolv::test::Bytes;
using kolv::test::mbap;
using kolv::test::Peer;
using kolv::test::tcpExchange;
using kolv::test::withCrc;

bool canConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

TEST(PeerFixture, SimulatorAnswersARegisterReadOnARawSocket) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "1", "--rated-voltage", "400", "--freeze"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    EXPECT_EQ(sim->kind(), "tcp");
    EXPECT_EQ(sim->host(), "127.0.0.1");
    // Register 405 (rated voltage), one register: start address 404 = 0x0194.
    Bytes reply = tcpExchange(sim->port(), {0, 0, 0, 0, 0, 6, 1, 3, 0x01, 0x94, 0, 1}, 11);
    // Length 5 covers the unit, the function code, the byte count 2 and one word, 0x0190 = 400,
    // the rated voltage given on the command line. With the 6 bytes before them that makes the 11
    // expected.
    EXPECT_EQ(reply, (Bytes{0, 0, 0, 0, 0, 5, 1, 3, 2, 0x01, 0x90}));

    // A float set on the control channel travels low word first.
    ASSERT_TRUE(sim->setFloat(1, 100, 1.0f));
    // Register 100 is start address 99 = 0x63, and a float takes two registers. The reply is 7
    // header bytes, function code, byte count and 4 data bytes: 13.
    reply = tcpExchange(sim->port(), mbap(1, {3, 0x00, 0x63, 0, 2}), 13);
    ASSERT_EQ(reply.size(), 13u);
    // Offset 9 skips the header, function code and byte count. 1.0f is 0x3F800000, so the low word
    // 0x0000 comes first, then 0x3F80, each word high byte first.
    EXPECT_EQ(Bytes(reply.begin() + 9, reply.end()), (Bytes{0x00, 0x00, 0x3F, 0x80}));

    // Two entries for the two socket reads: the setFloat in between went over the control channel
    // and must not show up as a request.
    auto log = sim->requests();
    ASSERT_EQ(log.size(), 2u) << sim->requestLog();
    EXPECT_EQ(log[0].unit, 1);
    EXPECT_EQ(log[0].fc, 3);
    EXPECT_EQ(log[0].reg, 405);
    EXPECT_EQ(log[0].count, 1);
    EXPECT_EQ(log[0].reply, "ok");
    EXPECT_EQ(log[1].reg, 100);
    // Transaction 0, protocol 0, length 6, unit 1, function 3, start address 0x0063, count 2: the
    // frame exactly as mbap built it.
    EXPECT_EQ(log[1].raw, "000000000006010300630002");
    EXPECT_TRUE(sim->clearLog());
    EXPECT_TRUE(sim->requests().empty());
}

TEST(PeerFixture, TheModuleAndTheHttpPeerNameTheirWebServerPort) {
    // Port 0 leaves the choice to the system, so tests can run side by side; the ports really
    // taken are read from the peer once it is ready.
    auto module = Peer::simulator({"--ostrabox", "0", "--http-port", "0", "--unit", "3"});
    ASSERT_TRUE(module->ready()) << module->error();
    EXPECT_EQ(module->kind(), "ostrabox");
    EXPECT_GT(module->httpPort(), 0);
    EXPECT_NE(module->httpPort(), module->port());
    EXPECT_TRUE(canConnect(module->httpPort()));
    auto http = Peer::faultPeer({"--http", "0", "--http-fault", "empty"});
    ASSERT_TRUE(http->ready()) << http->error();
    EXPECT_EQ(http->kind(), "http");
    EXPECT_TRUE(canConnect(http->port()));
    // Here the web server is the peer itself, reached through port(); httpPort() is filled only
    // for a module that has a second listener.
    EXPECT_EQ(http->httpPort(), 0);
}

TEST(PeerFixture, WritesAndExceptionsAreLogged) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "2"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    // Logger reset: 3 into register 970.
    Bytes reply = tcpExchange(sim->port(), mbap(2, {0x10, 0x03, 0xC9, 0, 1, 2, 0, 3}), 12);
    // A write of several registers is answered with its start address and count, without the
    // values: 0x03C9 = 969 for register 970, one word.
    EXPECT_EQ(reply, mbap(2, {0x10, 0x03, 0xC9, 0, 1}));
    // Unit 9 is absent behind the gateway.
    reply = tcpExchange(sim->port(), mbap(9, {8, 0, 0, 0xAA, 0x55}), 9);
    // 0x88 is function 8 with the exception bit 0x80 set. Code 0x0B is 11, the form in which the
    // log names it below.
    EXPECT_EQ(reply, mbap(9, {0x88, 0x0B}));
    auto log = sim->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].values, std::vector<int>{3});
    EXPECT_EQ(log[1].reply, "exception 11");
}

TEST(PeerFixture, ControlErrorsAreReported) {
    auto sim = Peer::simulator({"--tcp", "0"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    // Starts as true so that the false expected below can only come from command() itself.
    bool ok = true;
    std::string reply = sim->command("get 99 100", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply.rfind("ERR", 0), 0u) << reply;
    // An ERR reply leaves the control channel usable: the next command on it still gets its
    // answer.
    EXPECT_EQ(sim->command("ping", &ok), "pong");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(sim->setRegister(99, 100, 1));
}

TEST(PeerFixture, SimulatorOnAPseudoTerminal) {
    auto sim = Peer::simulator({"--rtu", "--unit", "1"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    ASSERT_EQ(sim->kind(), "rtu");
    int fd = kolv::test::openPty(sim->ptyPath());
    ASSERT_GE(fd, 0) << sim->ptyPath();
    ASSERT_TRUE(sim->setRegisters(1, 402, {312, 120, 500, 400}));
    // Start address 0x0191 = 401 is register 402, the first of the four set above. The request
    // goes to address 0xFF, and unit 1 answers with that same address rather than its own.
    // Expected length: 3 leading bytes, 8 data bytes, 2 CRC bytes.
    Bytes reply = kolv::test::fdExchange(fd, withCrc({0xFF, 0x03, 0x01, 0x91, 0x00, 0x04}), 13);
    close(fd);
    EXPECT_EQ(reply, withCrc({0xFF, 0x03, 8, 0x01, 0x38, 0, 120, 0x01, 0xF4, 0x01, 0x90}));
}

TEST(PeerFixture, FaultPeerGivesItsException) {
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "exception", "--code", "0x0B"});
    ASSERT_TRUE(peer->ready()) << peer->error();
    Bytes reply = tcpExchange(peer->port(), {0, 0, 0, 0, 0, 6, 5, 3, 0x00, 0x63, 0, 0x42}, 9);
    // The unit 5 of the request comes back, with 0x83 = function 3 plus 0x80 and the code from the
    // command line.
    EXPECT_EQ(reply, (Bytes{0, 0, 0, 0, 0, 3, 5, 0x83, 0x0B}));
    EXPECT_NE(peer->log().find("RX"), std::string::npos);
}

TEST(PeerFixture, APeerThatCannotStartSaysWhy) {
    Peer peer({"/usr/bin/python3", kolv::test::sourcePath("tools/kolvsim"), "--tcp", "0", "--host", "0.0.0.0"});
    EXPECT_FALSE(peer.ready());
    EXPECT_FALSE(peer.error().empty());
    // The reason stands in the child's own stderr, so log() has to stay readable after the child
    // has ended.
    EXPECT_NE(peer.log().find("loopback"), std::string::npos) << peer.log();
    EXPECT_FALSE(peer.running());

    // A program that cannot be run at all must also end as a peer that is not ready and has an
    // error text.
    Peer missing({"/nonexistent/program"});
    EXPECT_FALSE(missing.ready());
    EXPECT_FALSE(missing.error().empty());
}

TEST(PeerFixture, StopEndsTheChild) {
    auto sim = Peer::simulator({"--tcp", "0"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    // The port is kept and tried while the child still runs, so that the failed connect after
    // stop() can be put down to the stop.
    int port = sim->port();
    EXPECT_TRUE(canConnect(port));
    sim->stop();
    EXPECT_FALSE(sim->running());
    EXPECT_FALSE(canConnect(port));
    // A second stop on an ended child must do no harm; the destructor follows as well.
    sim->stop();
}

}  // namespace
