// The termios serial backend on pseudo-terminals: this side is the program's
// port, the pty master is the device.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/rs232/rs232.h"
#include "tests/runtime/test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A pty pair whose slave end is "COM<port>" through $KOLVDESK_COMn.
class PtyPort : public ::testing::Test {
protected:
    static constexpr int kPort = 3;

    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        path_ = ttyname(slave_);
        env_.emplace("KOLVDESK_COM3", path_.c_str());
    }
    void TearDown() override {
        CloseCom(kPort);
        if (master_ >= 0) close(master_);
        close(slave_);
    }
    int open(long baud = 9600, int parity = COM_PARITY_NONE) {
        return OpenComConfig(kPort, "COM3", baud, parity, 8, 1, 512, 512);
    }
    // What the device received within the time.
    std::string deviceReads(size_t count, double seconds = 1.0) {
        std::string got;
        const auto t0 = Clock::now();
        while (got.size() < count && since(t0) < seconds) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[512];
                const ssize_t r = read(master_, buf, sizeof buf);
                if (r > 0) got.append(buf, static_cast<size_t>(r));
            }
        }
        return got;
    }
    void deviceWrites(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    std::optional<testutil::ScopedEnv> env_;
};

TEST_F(PtyPort, EveryByteValuePassesUnchangedBothWays) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(SetComTime(kPort, 1.0), 0);
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(ComWrt(kPort, all.data(), 256), 256);
    EXPECT_EQ(deviceReads(256), all);
    EXPECT_EQ(GetOutQLen(kPort), 0);

    deviceWrites(all);
    std::vector<char> in(256);
    EXPECT_EQ(ComRd(kPort, in.data(), 256), 256);
    EXPECT_EQ(std::string(in.data(), 256), all);
}

TEST_F(PtyPort, NothingComesWithinTheTimeOut) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(SetComTime(kPort, 0.2), 0);
    char buf[16];
    const auto t0 = Clock::now();
    EXPECT_EQ(ComRd(kPort, buf, 8), 0);
    const double waited = since(t0);
    EXPECT_GE(waited, 0.19);
    EXPECT_LT(waited, 0.6);
}

TEST_F(PtyPort, ALongReplyMayTakeItsWireTimeAfterTheFirstByte) {
    // 137 bytes at 9600 baud take 157 ms on the wire. The device answers
    // after 120 ms and sends the reply in pieces a little faster than the
    // wire would, so its last byte comes after the 200 ms time-out but
    // well inside first byte + wire time.
    ASSERT_EQ(open(9600), 0);
    ASSERT_EQ(SetComTime(kPort, 0.2), 0);
    std::string reply;
    for (int i = 0; i < 137; ++i) reply += static_cast<char>(i * 7);
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        for (size_t at = 0; at < reply.size(); at += 20) {
            const std::string piece = reply.substr(at, 20);
            write(master_, piece.data(), piece.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(15));  // 20 characters take 23 ms
        }
    });
    std::vector<char> in(137);
    const auto t0 = Clock::now();
    const int n = ComRd(kPort, in.data(), 137);
    const double took = since(t0);
    device.join();
    EXPECT_EQ(n, 137);
    EXPECT_EQ(std::string(in.data(), 137), reply);
    EXPECT_GT(took, 0.2);  // it did outlast the time-out

    // A reply that stops short ends at its wire time plus the margin.
    deviceWrites(reply.substr(0, 10));
    const auto t1 = Clock::now();
    EXPECT_EQ(ComRd(kPort, in.data(), 137), 10);
    EXPECT_LT(since(t1), 0.2 + 0.157 + 0.1);
}

TEST_F(PtyPort, ReopenedWithParityAfterAnOpenWithout) {
    // RS-485 at 8N1, then RS-232 at 8E1 on the same line: the second open
    // differs only in parity, which a pty cannot take.
    ASSERT_EQ(open(9600, COM_PARITY_NONE), 0);
    ASSERT_EQ(CloseCom(kPort), 0);
    ASSERT_EQ(open(9600, COM_PARITY_EVEN), 0);
    ASSERT_EQ(ComWrt(kPort, "ok", 2), 2);
    EXPECT_EQ(deviceReads(2), "ok");
}

TEST_F(PtyPort, FlushInDropsWhatArrivedEarlier) {
    ASSERT_EQ(open(19200, COM_PARITY_EVEN), 0);  // a pty runs without parity: tolerated
    deviceWrites("late answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(FlushInQ(kPort), 0);
    EXPECT_EQ(FlushOutQ(kPort), 0);
    SetComTime(kPort, 0.05);
    char buf[16];
    EXPECT_EQ(ComRd(kPort, buf, 11), 0);
    // RS-485 direction control and handshake are accepted on a pty.
    EXPECT_EQ(ComSetEscape(kPort, COM_CLRRTS), 0);
    EXPECT_EQ(ComSetEscape(kPort, COM_SETRTS), 0);
    EXPECT_EQ(ComSetEscape(kPort, 99), COM_ERR_PARAMETER);
    EXPECT_EQ(SetCTSMode(kPort, 0), 0);
}

TEST_F(PtyPort, AVanishedDeviceEndsTheReadAtOnce) {
    ASSERT_EQ(open(), 0);
    SetComTime(kPort, 2.0);
    close(master_);
    master_ = -1;
    char buf[8];
    const auto t0 = Clock::now();
    EXPECT_EQ(ComRd(kPort, buf, 8), COM_ERR_IO);
    EXPECT_LT(since(t0), 1.0);
}

TEST_F(PtyPort, OpenResults) {
    EXPECT_EQ(OpenComConfig(0, "COM0", 9600, 0, 8, 1, 512, 512), COM_ERR_INVALID_PORT);
    EXPECT_EQ(OpenComConfig(17, "COM17", 9600, 0, 8, 1, 512, 512), COM_ERR_INVALID_PORT);
    EXPECT_EQ(OpenComConfig(kPort, "COM3", 12345, 0, 8, 1, 512, 512), COM_ERR_PARAMETER);
    EXPECT_EQ(OpenComConfig(kPort, "COM3", 9600, 0, 8, 3, 512, 512), COM_ERR_PARAMETER);
    char buf[4];
    EXPECT_EQ(ComRd(kPort, buf, 4), COM_ERR_NOT_OPEN);
    EXPECT_EQ(CloseCom(kPort), COM_ERR_NOT_OPEN);

    testutil::TempDir dir;
    testutil::writeAll(dir.file("plain"), "not a tty");
    {
        testutil::ScopedEnv none("KOLVDESK_COM5", dir.file("ttyUSB99").c_str());
        EXPECT_EQ(OpenComConfig(5, "COM5", 9600, 0, 8, 1, 512, 512), COM_ERR_NO_PORT);
    }
    {
        testutil::ScopedEnv file("KOLVDESK_COM5", dir.file("plain").c_str());
        EXPECT_EQ(OpenComConfig(5, "COM5", 9600, 0, 8, 1, 512, 512), COM_ERR_NO_PORT);
    }
    // The same device on a second port is busy while the first holds it.
    ASSERT_EQ(open(), 0);
    testutil::ScopedEnv same("KOLVDESK_COM4", path_.c_str());
    EXPECT_EQ(OpenComConfig(4, "COM4", 9600, 0, 8, 1, 512, 512), COM_ERR_CANNOT_OPEN);
    EXPECT_EQ(CloseCom(kPort), 0);
    EXPECT_EQ(OpenComConfig(4, "COM4", 9600, 0, 8, 1, 512, 512), 0);
    EXPECT_EQ(CloseCom(4), 0);
}

// The Modbus CRC (reflected 0xA001, start 0xFFFF), low byte first on the wire.
std::string withCrc(std::string frame) {
    unsigned crc = 0xFFFF;
    for (unsigned char c : frame) {
        crc ^= c;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    frame += static_cast<char>(crc & 0xFF);
    frame += static_cast<char>(crc >> 8);
    return frame;
}

// pymodbus as the device: its RTU server runs on a pty of its own.
class PymodbusPeer : public ::testing::Test {
protected:
    void SetUp() override {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string script = std::string(KOLV_SOURCE_DIR) + "/tests/runtime/peers/rtu_pty_server.py";
            execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toPeer_ = in[1];
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        ASSERT_FALSE(line.empty()) << "the pymodbus peer did not start";
        env_.emplace("KOLVDESK_COM2", line.c_str());
    }
    void TearDown() override {
        CloseCom(2);
        if (toPeer_ >= 0) close(toPeer_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    std::string exchange(const std::string& request, int replyLen) {
        EXPECT_EQ(FlushInQ(2), 0);
        EXPECT_EQ(ComWrt(2, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
        while (GetOutQLen(2) > 0) usleep(1000);
        std::string reply(static_cast<size_t>(replyLen), '\0');
        const int n = ComRd(2, reply.data(), replyLen);
        reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return reply;
    }

    pid_t pid_ = -1;
    int toPeer_ = -1;
    std::optional<testutil::ScopedEnv> env_;
};

TEST_F(PymodbusPeer, ReadAndWriteHoldingRegistersAt8N1) {
    ASSERT_EQ(OpenComConfig(2, "COM2", 9600, COM_PARITY_NONE, 8, 1, 512, 512), 0);
    ASSERT_EQ(SetComTime(2, 1.0), 0);

    // Function 3, 66 registers from address 0x63: 137 bytes back.
    const std::string read66 = withCrc(std::string("\x11\x03\x00\x63\x00\x42", 6));
    std::string reply = exchange(read66, 137);
    ASSERT_EQ(reply.size(), 137u);
    EXPECT_EQ(reply.substr(0, 3), std::string("\x11\x03\x84", 3));
    EXPECT_EQ(withCrc(reply.substr(0, 135)), reply);  // pymodbus's CRC matches ours
    const auto reg = [&](size_t i) {
        return (static_cast<unsigned char>(reply[3 + 2 * i]) << 8) | static_cast<unsigned char>(reply[4 + 2 * i]);
    };
    for (size_t i = 1; i < 66; ++i) EXPECT_EQ(reg(i), reg(0) + static_cast<int>(i));

    // Function 16: two registers written, echoed, and read back.
    const std::string write2 = withCrc(std::string("\x11\x10\x01\xF4\x00\x02\x04\xAB\xCD\x00\xFF", 11));
    reply = exchange(write2, 8);
    EXPECT_EQ(reply, withCrc(std::string("\x11\x10\x01\xF4\x00\x02", 6)));
    reply = exchange(withCrc(std::string("\x11\x03\x01\xF4\x00\x02", 6)), 9);
    EXPECT_EQ(reply, withCrc(std::string("\x11\x03\x04\xAB\xCD\x00\xFF", 7)));

    // Another unit's request gets no answer: the read times out empty.
    SetComTime(2, 0.2);
    EXPECT_EQ(exchange(withCrc(std::string("\x05\x03\x00\x00\x00\x01", 6)), 7), "");
}

TEST(ComMapping, EnvironmentFirstThenTheMachinesDevicesInOrder) {
    testutil::TempDir dev, sys;
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSBx",
                             "tty0", "ttyprintk"})
        testutil::writeAll(dev.file(name), "");
    std::filesystem::create_directories(sys.file("ttyS1"));
    testutil::writeAll(sys.file("ttyS1/type"), "0\n");  // no UART behind it
    std::filesystem::create_directories(sys.file("ttyS0"));
    testutil::writeAll(sys.file("ttyS0/type"), "4\n");
    const std::vector<std::string> expected = {dev.file("ttyUSB2"), dev.file("ttyUSB10"), dev.file("ttyACM0"),
                                               dev.file("ttyS0"), dev.file("ttyS2"), dev.file("ttyS10")};
    EXPECT_EQ(rt::serialDevices(dev.path(), sys.path()), expected);

    testutil::ScopedEnv env("KOLVDESK_COM7", "/dev/pts/42");
    EXPECT_EQ(rt::comDevicePath(7), "/dev/pts/42");
    EXPECT_EQ(rt::comDevicePath(0), "");
    EXPECT_EQ(rt::comDevicePath(17), "");
}

}  // namespace
