// Read and Write against pymodbus as the device: a Modbus RTU peer on a
// pseudo-terminal that frames, checks and answers every request with
// pymodbus's own code. The port backend here is a minimal one of the test's
// own, so these tests do not depend on the machine's serial devices.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link_fixture.h"
#include "telegram_expect.h"
#include "runtime/ui/testdriver.h"
#include "tests/support/messages.h"

// Runs a Python process as the device and checks both ends of the exchange. Read, Write and
// Diagnose reach it through the registered port backend and the pseudo-terminal, while dump asks
// for its registers over stdin and stdout, bypassing the link under test. The process has to start
// first because it prints the terminal path the backend opens; tear-down closes the interface,
// withdraws the backend and ends the process, in that order.
extern char** environ;

using namespace kolv;
using namespace kolvtest;

namespace {

// Has to agree with the values the peer script starts with. Neighbours differ by 7, so a read that
// is off by one shows: register 200 holds 200 * 7 + 0x1234 = 0x17AC.
uint16_t peerRegister(int r) { return static_cast<uint16_t>(r * 7 + 0x1234); }

// The peer process with its stdin and stdout.
class Peer {
public:
    Peer() {
        const std::string script = std::string(KOLV_SOURCE_DIR) + "/tests/link/pymodbus_rtu_peer.py";
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // If the child kept this write end of its own stdin, it would not see end of file when the
        // destructor closes to_.
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawn(&pid_, "/usr/bin/python3", &fa, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // With the parent's copy closed, a child that has exited gives end of file in line()
        // instead of an endless wait. A failed spawn ends the same way, with an empty path_.
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        path_ = line();
    }
    ~Peer() {
        // Closing the child's stdin has to come before waitpid, which blocks until the child has
        // exited.
        if (to_) fclose(to_);
        if (from_) fclose(from_);
        if (pid_ > 0) {
            int st;
            waitpid(pid_, &st, 0);
        }
    }
    const std::string& path() const { return path_; }
    std::vector<uint16_t> dump(int first, int last) {
        fprintf(to_, "dump %d %d\n", first, last);
        fflush(to_);
        std::istringstream words(line());
        std::vector<uint16_t> v;
        std::string w;
        while (words >> w) v.push_back(static_cast<uint16_t>(std::stoul(w, nullptr, 16)));
        return v;
    }

private:
    std::string line() {
        char buf[8192];
        if (!from_ || !fgets(buf, sizeof buf, from_)) return {};
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    std::string path_;
};

// Port 1 is the peer's pseudo-terminal.
class PtyCom : public rt::ComBackend {
public:
    explicit PtyCom(std::string path) : path_(std::move(path)) { rt::setComBackend(this); }
    ~PtyCom() override {
        rt::setComBackend(nullptr);
        if (fd_ >= 0) ::close(fd_);
    }
    int open(int, const std::string&, long, int, int, int, int, int) override {
        fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) return COM_ERR_CANNOT_OPEN;
        termios t{};
        tcgetattr(fd_, &t);
        // Raw mode keeps the terminal layer from echoing or translating bytes; a 0x0D inside a
        // telegram could otherwise arrive as 0x0A.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        return 0;
    }
    int close(int) override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return 0;
    }
    int setTimeout(int, double s) override {
        timeout_ = s;
        return 0;
    }
    int setCtsMode(int, int) override { return 0; }
    int flushIn(int) override { return tcflush(fd_, TCIFLUSH) == 0 ? 0 : COM_ERR_IO; }
    int flushOut(int) override { return tcflush(fd_, TCOFLUSH) == 0 ? 0 : COM_ERR_IO; }
    int write(int, const char* b, int n) override { return static_cast<int>(::write(fd_, b, n)); }
    // Waits up to the set timeout for the first bytes, then 100 ms for each further piece. A short
    // count is a normal result: with timeout_ at 0.5 a silent device gives 0 after 500 ms.
    int read(int, char* b, int n) override {
        int got = 0;
        int wait = static_cast<int>(timeout_ * 1000);
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, wait) <= 0) break;
            const ssize_t r = ::read(fd_, b + got, n - got);
            if (r <= 0) break;
            got += static_cast<int>(r);
            wait = 100;  // the rest of a reply follows closely
        }
        return got;
    }
    int outQueueLength(int) override { return 0; }
    int escape(int, int) override { return 0; }

private:
    std::string path_;
    int fd_ = -1;
    double timeout_ = 0.2;
};

// A fresh peer for every test: the tests write its registers, and they run
// in any order.
class PymodbusPeer : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    void SetUp() override {
        if (access("/usr/bin/python3", X_OK) == 0) peer = std::make_unique<Peer>();
        // A script that ends before printing its path leaves path() empty, so the test is skipped
        // rather than failed.
        if (!peer || peer->path().empty()) GTEST_SKIP() << "pymodbus peer not available";
        com = std::make_unique<PtyCom>(peer->path());
        kolv::test::StartWith({.link = LinkRS485, .parity = 3, .address = 5, .rtsFlow = 0, .timeout = 500});
        kolv::test::messageLog().clear();
        ASSERT_EQ(InitInterface(CommPort), 1);
    }
    void TearDown() override {
        // gtest calls TearDown after a skipped SetUp too, and then there is no backend to close.
        if (!com) return;
        CloseInterface();
        com.reset();
        peer.reset();
    }
    std::unique_ptr<Peer> peer;
    std::unique_ptr<PtyCom> com;
};

TEST_F(PymodbusPeer, EveryReadTelegramDecodesThePeersRegisters) {
    for (int t = 0; t < NumReadTelegrams; ++t) {
        if (t == ReadUnused10 || t == ReadLogBlock) continue;
        // The fill has to precede expected(), which starts from the current variables. Bytes the
        // telegram should leave alone must still be 0x5A afterwards, and values from the previous
        // telegram cannot pass as new ones.
        fillEverything(0x5A);
        const Snapshot want = expected(t, peerRegister);
        ASSERT_EQ(Read(Lese, t, 1), 1) << t;
        expectSame(want, snapshot(), t);
    }
    // Set after the loop because fillEverything also overwrites Log. Log[13] is the register count
    // and Log[14] the first register less one; 120 registers make 60 values, low word first, the
    // first being 0x17B317AC from registers 200 and 201.
    Log[13] = 120;
    Log[14] = 199;  // registers 200..319
    ASSERT_EQ(Read(Lese, ReadLogBlock, 1), 1);
    for (int i = 0; i < 60; ++i) {
        const uint32_t v = peerRegister(200 + 2 * i) | (uint32_t(peerRegister(201 + 2 * i)) << 16);
        EXPECT_EQ(std::memcmp(LoggerData + 4 * i, &v, 4), 0) << i;
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(PymodbusPeer, ConfigurationWritesLandInRegisters500To574) {
    for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = static_cast<uint8_t>(i * 5 + 3);
    ASSERT_EQ(Write(Konf, WriteConfig, 1, 0), 1);
    ASSERT_EQ(Write(Konf, WriteConfigExtMinMax, 1, 0), 1);
    const std::vector<uint16_t> regs = peer->dump(500, 574);
    ASSERT_EQ(regs.size(), 75u);
    const int host[] = {500, 501, 502, 503, 504, 505, 533, 534, 535, 536, 540, 564};
    for (int r = 500; r <= 574; ++r) {
        const int off = DeviceConfig::RegisterOffset(r);
        uint16_t want = (Konf.raw[off] << 8) | Konf.raw[off + 1];
        // Most registers carry the record's bytes high byte first, so 0x03, 0x08 becomes 0x0308.
        // Those in host hold a 16-bit value in the machine's own order; the list must match
        // hostRegs in expectMirror.
        if (std::find(std::begin(host), std::end(host), r) != std::end(host)) std::memcpy(&want, Konf.raw + off, 2);
        EXPECT_EQ(regs[r - 500], want) << "register " << r;
    }
    // The neighbours are untouched.
    EXPECT_EQ(peer->dump(499, 499).at(0), peerRegister(499));
    EXPECT_EQ(peer->dump(575, 575).at(0), peerRegister(575));
    // Read back through the link, the record is the one sent.
    DeviceConfig back;
    ASSERT_EQ(Read(back, ReadConfigExtMinMax, 1), 1);
    // The mirror starts at byte 26 of the record, and 75 registers of 2 bytes make 150.
    EXPECT_EQ(std::memcmp(back.raw + 26, Konf.raw + 26, 150), 0);
}

TEST_F(PymodbusPeer, LoggerResetSendsThree) {
    // With the whole record at 0xFF, the 3 in register 970 cannot have come from Konf.
    for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = 0xFF;
    ASSERT_EQ(Write(Konf, WriteLoggerReset, 1, 0), 1);
    EXPECT_EQ(peer->dump(969, 971), (std::vector<uint16_t>{peerRegister(969), 3, peerRegister(971)}));
}

TEST_F(PymodbusPeer, MetersGoLowWordFirst) {
    // Both halves differ in every meter, so swapped words fail: the first has low word 2 and high
    // word 1.
    for (int i = 0; i < 8; ++i) Meters[i] = 0x00010002u * (i + 1);
    ASSERT_EQ(Write(Lese, WriteMeters, 1, 0), 1);
    const auto regs = peer->dump(300, 315);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(regs[2 * i], Meters[i] & 0xFFFF);
        EXPECT_EQ(regs[2 * i + 1], Meters[i] >> 16);
    }
}

TEST_F(PymodbusPeer, BusProbe) {
    EXPECT_EQ(Diagnose(1, 5), 1);
    EXPECT_EQ(Diagnose(1, 6), 0);  // nobody at 6
    // Probing again shows that the unanswered request has not upset the link.
    EXPECT_EQ(Diagnose(1, 5), 1);
}

TEST_F(PymodbusPeer, AnotherAddressGetsNoReply) {
    DeviceAddr = 9;  // picked on the toolbar's address ring, the port open
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 0);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 2, 0.0}}));
}

}  // namespace
