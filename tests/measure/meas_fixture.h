#pragma once
// Common set-up of the measurement-window tests: the shell after start-up
// (tests/support/shell_fixture.h), the link settings for a device at bus
// address 5 on COM1.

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
#include "tests/runtime/test_util.h"
#include "tests/support/meter_record.h"
#include "tests/support/shell_fixture.h"

namespace kolvtest {

// Register of Measurands[i] (two registers each, from 100).
inline int MeasRegister(int i) { return 100 + 2 * i; }

class MeasWindowTest : public kolv::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        kolv::test::UseBusDevice(5);
        kolv::status = 0;
    }

    // Lese as read from a device of that network type and model, with
    // 400 V : 400 V and 5 A : 5 A.
    static void SetDevice(int networkType, int devType, uint8_t freq = 2) {
        using namespace kolv;
        Lese = test::MeterRecord(networkType, devType, freq);
        Lese.setAddress(5);
    }

    // Opens PnlMeas as the measurements command does (the main panel hidden,
    // the window loaded by ShowPanel) and initialises it; the first refresh
    // follows when the loop next runs. With a language file other than the
    // shell's, the window is loaded in that language.
    int OpenWindow(const char* language = nullptr) {
        using namespace kolv;
        HideMainPanel();
        if (!language) {
            EXPECT_EQ(ShowPanel(PnlMeas), 1);
        } else {
            int h = 0;
            EXPECT_GE(LoadLocalizedPanel(BkgndPanel, UirFile, PnlMeas, language, &h), 0) << rt::lastResourceError();
            measdisp = h;
            DisplayPanel(h);
        }
        InitMeasDisp();
        return measdisp;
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
