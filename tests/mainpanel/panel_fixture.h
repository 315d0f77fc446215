#pragma once
// The real main panel (resource 18, English) driven headless, with Konf set
// to a four-wire extended meter with bus module on RS-232.

#include <gtest/gtest.h>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "tests/support/messages.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/meter_record.h"
#include "tests/support/settings.h"

namespace kolvtest {

inline void SetKonf(int networkType = 4, int devType = 1, int module = 1) {
    using namespace kolv;
    Konf = test::MeterRecord(networkType, devType, 2, 0x10);
    Konf.setModule(static_cast<int16_t>(module));
    Konf.setDigout(0, 0x80);
    Konf.setDigout(1, 0x80);
    Konf.setEnergyControl(15);
    Konf.setAddress(1);
    Konf.setCommByte(0x0B);
    for (int i = 0; i < 9; ++i) Konf.MeanMeas()[i] = 255, Konf.MinMaxLogger()[i] = 255;
}

class MainPanelTest : public ::testing::Test {
protected:
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    int p = 0;

    // The settings the program starts from.
    virtual kolv::test::Settings Scenario() { return {}; }

    // Callbacks are registered before the panel loads so its names bind.
    virtual void Register() { kolv::RegisterMainPanelCallbacks(); }

    void SetUp() override {
        kolv::test::StartWith(Scenario());
        Register();
        SetKonf();
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 18, "lang/kolveng.lwl", &p), 0) << rt::lastResourceError();
        kolv::MainPanel = p;
        DisplayPanel(p);
        Redraw();
    }
    void TearDown() override {
        DiscardPanel(p);
        kolv::MainPanel = 0;
        rt::clearCallbackRegistry();
    }
    void Redraw() {
        kolv::ActivateObjects();
        kolv::ShowAll();
    }
};

}  // namespace kolvtest
