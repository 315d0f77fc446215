#pragma once
// Common set-up of the measurement-window tests: a fake clock, the headless
// user-interface driver, a main panel that carries the device text of the
// title, the link settings for a device at bus address 5 on COM1.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/MeasDisp.h"
#include "measure/Scaling.h"
#include "runtime/clock.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "shell_standin.h"
#include "tests/runtime/test_util.h"

namespace kolvtest {

// Register of Measurands[i] (two registers each, from 100).
inline int MeasRegister(int i) { return 100 + 2 * i; }

// Counts what the value formatting sets while it is installed.
struct FormatRecorder {
    int calls = 0;
    kolv::MeasControlOps saved;
    FormatRecorder() {
        kolv::MeasControlOps ops;
        ops.setText = [this](int panel, int control, const char* t) {
            ++calls;
            return SetCtrlVal(panel, control, t);
        };
        ops.setAttribute = [this](int panel, int control, int attr, int v) {
            ++calls;
            return SetCtrlAttribute(panel, control, attr, v);
        };
        saved = kolv::SetMeasControlOps(std::move(ops));
    }
    ~FormatRecorder() { kolv::SetMeasControlOps(std::move(saved)); }
};

class MeasWindowTest : public ::testing::Test {
protected:
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    testutil::TempDir dir;

    void SetUp() override {
        using namespace kolv;
        shell() = ShellRecord{};
        RegisterMeasDispCallbacks();
        rt::registerCallback("PanelEvents", PanelEvents);

        // A main panel with only the device text the title takes.
        testutil::writeAll(dir.file("main.uir"),
                           R"({"format": "kolvdesk-uir 1", "panels": [{"id": 18, "name": "PnlMain", "file": "main18.json"}]})");
        testutil::writeAll(dir.file("main18.json"),
                           R"({"id": 18, "name": "PnlMain", "title": "Device configuration", "controls": [)"
                           R"({"id": 113, "kind": "textmsg", "name": "ADDRESS_TEXT", "value": "Address"}]})");
        MainPanel = LoadPanel(0, dir.file("main.uir").c_str(), 18);
        ASSERT_GT(MainPanel, 0) << rt::lastResourceError();

        CommType = LinkRS485;
        CommPort = 1;
        Baudrate = 3;
        Parity = 0;
        RTSFlow = 0;
        RecTimeout = 100;
        AutoPortClose = 1;
        DeviceAddr = 5;
        status = 0;
    }
    void TearDown() override {
        kolv::AutoPortClose = 1;
        kolv::CommType = kolv::LinkRS485;
        kolv::CloseInterface();
    }

    // Lese as read from a device of that network type and model, with
    // 400 V : 400 V and 5 A : 5 A.
    static void SetDevice(int networkType, int devType, uint8_t freq = 2) {
        using namespace kolv;
        Lese = DeviceConfig{};
        Lese.setUrPrim(400.0f);
        Lese.setUrSec(400);
        Lese.setIrPrim(5.0f);
        Lese.setIrSec(5.0f);
        Lese.setRatedU(400);
        Lese.setRatedI(500);
        Lese.setSystem(static_cast<uint8_t>(networkType));
        Lese.setDevType(static_cast<int16_t>(devType));
        Lese.setFreq(freq);
        Lese.setAddress(5);
    }

    // Loads PnlMeas as the shell does and initialises it; the first refresh
    // follows when the loop next runs.
    int OpenWindow(const char* language = "lang\\kolveng.lwl") {
        using namespace kolv;
        int h = 0;
        EXPECT_GE(LoadLocalizedPanel(0, "MainPan.uir", 19, language, &h), 0) << rt::lastResourceError();
        measdisp = h;
        DisplayPanel(h);
        InitMeasDisp();
        return h;
    }

    std::string text(int control) const { return ui.text(kolv::measdisp, control); }
    bool red(int control) const {
        return ui.intAttr(kolv::measdisp, control, ATTR_TEXT_COLOR) == VAL_RED &&
               ui.intAttr(kolv::measdisp, control, ATTR_VALUE_TEXT_COLOR) == VAL_RED &&
               ui.intAttr(kolv::measdisp, control, ATTR_TEXT_BOLD) == 1;
    }
    bool black(int control) const {
        return ui.intAttr(kolv::measdisp, control, ATTR_TEXT_COLOR) == VAL_BLACK &&
               ui.intAttr(kolv::measdisp, control, ATTR_VALUE_TEXT_COLOR) == VAL_BLACK &&
               ui.intAttr(kolv::measdisp, control, ATTR_TEXT_BOLD) == 0;
    }
};

}  // namespace kolvtest
