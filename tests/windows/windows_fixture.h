#pragma once
// The min/max and meters windows opened from the main menu of the shell (the
// window-command fixture: simulator on a pseudo-terminal, meter at bus
// address 5), and the same behind a simulated gateway, whose wait for a
// reply runs the event loop so that the user can click meanwhile.

#include <string>
#include <vector>

#include "link/Telegrams.h"
#include "tests/wincmds/wincmds_fixture.h"

namespace windows_test {

using wincmds_test::MenuMeters;
using wincmds_test::MenuMinMax;

class WindowTest : public wincmds_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        Command("fault 5 clear");
        Command("live 5");
    }
    void TearDown() override {
        Command("fault 5 clear");
        ShellTest::TearDown();
    }

    void Command(const std::string& line) {
        bool ok = false;
        const std::string reply = sim->command(line, &ok);
        ASSERT_TRUE(ok) << line << ": " << reply;
    }
    // The simulated meter's wiring and model, read into Lese when a window opens.
    void Wiring(int networkType, int devType, uint8_t freq = 2) {
        Device(devType, 0x0400);
        ASSERT_TRUE(sim->setRegister(5, 537, static_cast<uint16_t>(0x0800 | networkType)));
        ASSERT_TRUE(sim->setRegister(5, 541, static_cast<uint16_t>(freq << 8 | 0x10)));
    }

    // The write requests (function 16) the meter got at a register.
    std::vector<std::vector<int>> WritesAt(int reg) {
        std::vector<std::vector<int>> out;
        for (const auto& r : sim->requests())
            if (r.fc == 16 && r.reg == reg) out.push_back(r.values);
        return out;
    }
    // The read requests of a register the meter got.
    int ReadsOf(int reg) {
        int n = 0;
        for (const auto& r : sim->requests())
            if (r.fc == 3 && r.reg == reg) ++n;
        return n;
    }
};

// Behind a gateway on Modbus/TCP, unit 5.
class GatewayWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite() { sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "5:extended"}); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override {
        WindowTest::SetUp();
        if (!HasFatalFailure()) UseGateway();
    }
    void TearDown() override {
        WindowTest::TearDown();
        LeaveGateway();
    }
    // Runs step once a request waits for its reply.
    void WhilePending(std::function<void()> step) {
        ui.then(std::move(step), [] { return kolv::RequestPending(); });
    }
};

}  // namespace windows_test
