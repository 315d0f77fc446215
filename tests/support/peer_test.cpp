// The peer fixture against the real simulator and fault peer: start, READY,
// a register read over a raw socket, the control channel, stop.
#include "tests/support/peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using kolv::test::Peer;
using Bytes = std::vector<unsigned char>;

int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until n bytes arrived or nothing comes for timeoutMs.
Bytes readUpTo(int fd, size_t n, int timeoutMs = 2000) {
    Bytes out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) break;
        unsigned char buf[512];
        ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (got <= 0) break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

Bytes exchangeTcp(int port, const Bytes& request, size_t expect) {
    int fd = connectLoopback(port);
    if (fd < 0) return {};
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    Bytes reply = readUpTo(fd, expect);
    close(fd);
    return reply;
}

uint16_t crc16(const Bytes& data) {
    uint16_t crc = 0xFFFF;
    for (unsigned char b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

TEST(PeerFixture, SimulatorAnswersARegisterReadOnARawSocket) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "1", "--rated-voltage", "400", "--freeze"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    EXPECT_EQ(sim->kind(), "tcp");
    EXPECT_EQ(sim->host(), "127.0.0.1");
    // Register 405 (rated voltage), one register: start address 404 = 0x0194.
    Bytes reply = exchangeTcp(sim->port(), {0, 0, 0, 0, 0, 6, 1, 3, 0x01, 0x94, 0, 1}, 11);
    EXPECT_EQ(reply, (Bytes{0, 0, 0, 0, 0, 5, 1, 3, 2, 0x01, 0x90}));

    // A float set on the control channel travels low word first.
    ASSERT_TRUE(sim->setFloat(1, 100, 1.0f));
    reply = exchangeTcp(sim->port(), {0, 0, 0, 0, 0, 6, 1, 3, 0x00, 0x63, 0, 2}, 13);
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ(Bytes(reply.begin() + 9, reply.end()), (Bytes{0x00, 0x00, 0x3F, 0x80}));

    std::string log = sim->requestLog();
    EXPECT_NE(log.find("\"reg\": 405"), std::string::npos) << log;
    EXPECT_NE(log.find("\"reg\": 100"), std::string::npos) << log;
    EXPECT_TRUE(sim->clearLog());
    EXPECT_EQ(sim->requestLog(), "[]");
}

TEST(PeerFixture, ControlErrorsAreReported) {
    auto sim = Peer::simulator({"--tcp", "0"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    bool ok = true;
    std::string reply = sim->command("get 99 100", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply.rfind("ERR", 0), 0u) << reply;
    EXPECT_EQ(sim->command("ping", &ok), "pong");
    EXPECT_TRUE(ok);
}

TEST(PeerFixture, SimulatorOnAPseudoTerminal) {
    auto sim = Peer::simulator({"--rtu", "--unit", "1"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    ASSERT_EQ(sim->kind(), "rtu");
    int fd = open(sim->ptyPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << sim->ptyPath();
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    Bytes req{0xFF, 0x03, 0x01, 0x91, 0x00, 0x04};
    uint16_t c = crc16(req);
    req.push_back(c & 0xFF);
    req.push_back(c >> 8);
    ASSERT_EQ(write(fd, req.data(), req.size()), 8);
    Bytes reply = readUpTo(fd, 13);
    close(fd);
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ(reply[0], 0xFF);
    EXPECT_EQ(reply[2], 8);
    Bytes body(reply.begin(), reply.end() - 2);
    uint16_t crc = crc16(body);
    EXPECT_EQ(reply[11], crc & 0xFF);
    EXPECT_EQ(reply[12], crc >> 8);
}

TEST(PeerFixture, FaultPeerGivesItsException) {
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "exception", "--code", "0x0B"});
    ASSERT_TRUE(peer->ready()) << peer->error();
    Bytes reply = exchangeTcp(peer->port(), {0, 0, 0, 0, 0, 6, 5, 3, 0x00, 0x63, 0, 0x42}, 9);
    EXPECT_EQ(reply, (Bytes{0, 0, 0, 0, 0, 3, 5, 0x83, 0x0B}));
    EXPECT_NE(peer->log().find("RX"), std::string::npos);
}

TEST(PeerFixture, APeerThatCannotStartSaysWhy) {
    Peer peer({"/usr/bin/python3", kolv::test::sourcePath("tools/kolvsim"), "--tcp", "0", "--host", "0.0.0.0"});
    EXPECT_FALSE(peer.ready());
    EXPECT_FALSE(peer.error().empty());
    EXPECT_NE(peer.log().find("loopback"), std::string::npos) << peer.log();
    EXPECT_FALSE(peer.running());
}

TEST(PeerFixture, StopEndsTheChild) {
    auto sim = Peer::simulator({"--tcp", "0"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    int port = sim->port();
    sim->stop();
    EXPECT_FALSE(sim->running());
    EXPECT_LT(connectLoopback(port), 0);
}

}  // namespace
