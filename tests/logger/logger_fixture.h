#pragma once
// The shell as the program builds it (background panel, main menu bar and
// toolbar, main panel, English) with the device simulator on a
// pseudo-terminal as an extended four-wire meter at bus address 5, and the
// steps of a user in the device logger window.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "logger/LoggerFile.h"
#include "logger/Logger.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace logger_test {

inline const std::string kResources = KOLV_SOURCE_DIR "/resources";
// 2027-03-01 10:07:30 Europe/Berlin (CET).
inline constexpr double kNow = 1803964050.0;

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class LoggerTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<kolv::test::Peer> sim;

    static void SetUpTestSuite() {
        sim = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--model", "extended", "--network", "4"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        using namespace kolv;
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        clk->setWallUnix(kNow);
        home.emplace("KOLVDESK_HOME", homeDir.path().c_str());
        project.emplace("KOLVDESK_PROJECT_DIR", kResources.c_str());
        port.emplace("KOLVDESK_COM1", sim->ptyPath().c_str());
        sim->command("silent 5 off");
        sim->command("release 5");
        sim->command("logger 5 reset");
        ResetProgramState();
        RegisterCallbacks();
        kolv::test::messageLog().clear();
        ASSERT_EQ(ChangeLanguage(1), 1);
        ASSERT_GT(MainPanel, 0);
        // Meter 5 on the bus at COM1, 9600 baud, no parity, the port closed
        // after each command; the time-out takes a block of 120 registers at
        // 9600 baud, also on a busy machine.
        kolv::test::StartWith({.link = LinkRS485,
                               .port = 1,
                               .baud = 3,
                               .parity = 0,
                               .address = 5,
                               .rtsFlow = 0,
                               .autoClose = 1,
                               .timeout = 1000});
        status = 0;
    }

    void TearDown() override {
        using namespace kolv;
        CloseInterface();
        Toolbar_Discard(gToolbar);
        gToolbar = 0;
        if (logdisp > 0) DiscardPanel(logdisp);
        logdisp = 0;
        DiscardPanel(MainPanel);
        DiscardPanel(BkgndPanel);
        MainPanel = BkgndPanel = menuHandle = 0;
        rt::clearCallbackRegistry();
    }

    // The meter's logger set-up: logger word (540), interval byte (539 low),
    // mean-value slots (565..569, 255 = unused) and their logging bits (564).
    void Setup(uint16_t logger, int energyControl = 15, std::vector<int> meanCodes = {}, uint16_t meanLog = 0) {
        ASSERT_TRUE(sim->setRegister(5, 540, logger));
        ASSERT_TRUE(sim->setRegister(5, 539, static_cast<uint16_t>(energyControl & 0xFF)));
        std::vector<int> codes = meanCodes;
        codes.resize(10, 255);
        std::vector<uint16_t> words;
        for (int k = 0; k < 10; k += 2) words.push_back(static_cast<uint16_t>(codes[k] << 8 | codes[k + 1]));
        ASSERT_TRUE(sim->setRegisters(5, 565, words));
        ASSERT_TRUE(sim->setRegister(5, 564, meanLog));
    }

    // Seeds n records: channel j of record r = start + step x r + j/100.
    void Seed(int records, double start = 1.0, double step = 1.0) {
        bool ok = false;
        sim->command("logger 5 seed " + std::to_string(records) + " " + std::to_string(start) + " " +
                         std::to_string(step),
                     &ok);
        ASSERT_TRUE(ok);
    }

    // Measurement > Data logger > with the device; the window must open.
    void OpenWindow() {
        ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::MenuLoggerWithDevice));
        ASSERT_GT(kolv::logdisp, 0);
        ASSERT_TRUE(ui.visible(kolv::logdisp));
    }
    // Logger > Read.
    void ReadLogger() {
        sim->clearLog();
        ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::LogMenuRead));
    }

    // The record list: lines and check marks.
    std::vector<std::string> Rows() const { return ui.itemLabels(kolv::logdisp, kolv::LogRecordList); }
    std::vector<int> Marks() const {
        std::vector<int> m;
        int n = 0;
        GetNumListItems(kolv::logdisp, kolv::LogRecordList, &n);
        for (int i = 0; i < n; ++i) {
            int c = 0;
            IsListItemChecked(kolv::logdisp, kolv::LogRecordList, i, &c);
            m.push_back(c);
        }
        return m;
    }
    // The block reads the simulator answered, in order.
    std::vector<kolv::test::LoggedRequest> BlockReads() {
        std::vector<kolv::test::LoggedRequest> out;
        for (const auto& r : sim->requests())
            if (r.fc == 3 && r.reg >= 1000) out.push_back(r);
        return out;
    }
    static std::vector<std::string> FileLines(const std::string& path) {
        std::vector<std::string> out;
        std::string all = ReadAll(path), line;
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t e = all.find("\r\n", pos);
            if (e == std::string::npos) e = all.size();
            out.push_back(all.substr(pos, e - pos));
            pos = e + 2;
        }
        return out;
    }
    static std::string TempFile() { return kolv::TempLoggerFile(); }

    testutil::TempDir homeDir;
    std::optional<testutil::ScopedEnv> home, project, port;
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
};

}  // namespace logger_test
