#pragma once
// The whole program with the toolbar's rings, against simulated gateways or
// modules: the rings found by their descriptions, the version command as the
// read that shows where requests go, and the simulators' connection counts.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/Kolv.h"
#include "app/Toolbar.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

namespace rings_test {

using namespace kolv;

// Main menu item of the version command (two reads, then the version popup)
// and the popup's OK button.
inline constexpr int MenuVersion = 33;
inline constexpr int VersionOk = 2;

struct Ring {
    int panel = 0, ctrl = 0;
    explicit operator bool() const { return panel > 0; }
};

inline Ring FindRing(int description) {
    char desc[256];
    ToolbarDescription(BkgndPanel, description, desc, sizeof desc);
    Ring r;
    if (Toolbar_GetCtrlFromDescription(gToolbar, desc, &r.panel, &r.ctrl) < 0) r = {};
    return r;
}

inline int Selected(const Ring& r) {
    int i = -1;
    GetCtrlIndex(r.panel, r.ctrl, &i);
    return i;
}

// The label of the selected item; "" when none.
inline std::string SelectedLabel(const Ring& r) {
    std::string label;
    GetLabelFromIndex(r.panel, r.ctrl, Selected(r), label);
    return label;
}

struct Connections {
    int opened = -1, closed = -1;
};
inline Connections ConnectionsOf(kolv::test::Peer& sim) {
    bool ok = false;
    const std::string reply = sim.command("connections", &ok);
    if (!ok) return {};
    const auto j = nlohmann::json::parse(reply, nullptr, false);
    if (!j.is_object()) return {};
    return {j.value("opened", -1), j.value("closed", -1)};
}

// Waits (real time, at most 3 s) until the simulator has seen `closed`
// connections closed.
inline Connections WaitClosed(kolv::test::Peer& sim, int closed) {
    Connections c = ConnectionsOf(sim);
    for (int i = 0; i < 300 && c.closed < closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c = ConnectionsOf(sim);
    }
    return c;
}

// Reads of one unit the simulator answered (function 3).
inline int ReadsOf(kolv::test::Peer& sim, int unit) {
    int n = 0;
    for (const auto& r : sim.requests())
        if (r.unit == unit && r.fc == 3 && r.reply == "ok") ++n;
    return n;
}

class RingsProgram : public startup_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ui.maxIdle = 60.0;
        kolv::test::messageLog().clear();
    }
    void TearDown() override { rt::clearCallbackRegistry(); }

    // Queues the version command as a stage: `before` runs once the program
    // waits with no popup up, then the command is chosen and its popup
    // answered.
    void VersionAfter(std::function<void()> before) {
        ui.then(
            [this, before] {
                before();
                ui.chooseMenuOn(BkgndPanel, MenuVersion);
            },
            [] { return rt::ui::topPopup() == 0; });
        ui.answerPopup(VersionOk);
    }
    // A stage that runs once the program waits with no popup up. The input a
    // stage posts is dispatched before the next stage runs.
    void Step(std::function<void()> step) {
        ui.then(std::move(step), [] { return rt::ui::topPopup() == 0; });
    }
    // Runs the program and checks that no error was shown.
    void RunProgram() {
        int code = -1;
        try {
            code = run();
        } catch (const rt::test::Stuck& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(code, 0);
        for (const auto& m : kolv::test::messageLog())
            ADD_FAILURE() << "a message: " << m.function << " " << m.heading << "," << m.text;
        EXPECT_EQ(ui.unexpectedDialogs(), 0);
    }
    std::string storedFile(const char* name) { return storedIni(name); }
    bool stored(const char* name) { return std::filesystem::exists(home.file(name)); }
};

// Holds "key = value" in the file text (CR LF lines).
inline bool Holds(const std::string& text, const std::string& key, int value) {
    return text.find("\n" + key + " = " + std::to_string(value) + "\r") != std::string::npos;
}

}  // namespace rings_test
