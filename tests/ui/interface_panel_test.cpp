// The interface page in the resource: every control the four link types use,
// with the kind the code expects, in every language.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

namespace {

using rt::ui::Kind;

constexpr int kInterface = 3;

std::vector<rt::test::ExpectedCtrl> interfaceControls() {
    std::vector<rt::test::ExpectedCtrl> e = {
        {2, Kind::Ring, 4},      {3, Kind::Ring, 16},     {4, Kind::Tree},         {5, Kind::TextMsg},
        {253, Kind::Decoration}, {254, Kind::CommandButton}, {255, Kind::CommandButton}, {256, Kind::Decoration},
        {257, Kind::CommandButton}, {258, Kind::TextMsg}, {259, Kind::RadioButton}, {260, Kind::String},
        {261, Kind::String},     {262, Kind::String},     {263, Kind::String},     {264, Kind::RadioButton},
        {265, Kind::RadioButton}, {266, Kind::RadioButton}, {267, Kind::Ring, 5},  {268, Kind::Ring, 4},
        {269, Kind::CheckBox},   {270, Kind::CheckBox},   {271, Kind::CheckBox},   {272, Kind::Decoration},
        {273, Kind::TextMsg},    {275, Kind::Numeric},    {276, Kind::Numeric},    {277, Kind::TextMsg},
        {278, Kind::Decoration}, {279, Kind::TextMsg},    {280, Kind::TextMsg},    {281, Kind::Ring, 3},
        {282, Kind::Ring, 4},    {283, Kind::Numeric},
    };
    for (int box = 6; box <= 252; ++box) e.push_back({box, Kind::CheckBox});
    return e;
}

class InterfacePanel : public ::testing::Test {
protected:
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

TEST_F(InterfacePanel, HoldsEveryControlOfTheFourPages) {
    for (auto& problem : rt::test::checkControls(kInterface, interfaceControls())) ADD_FAILURE() << problem;
}

TEST_F(InterfacePanel, ControlsCarryTheirCallbacksAndRanges) {
    int h = LoadPanel(0, "MainPan.uir", kInterface);
    ASSERT_GT(h, 0);
    // One button each for close, search, save and cancel; close is the only way out.
    std::set<std::string> buttons;
    int closeButtons = 0;
    for (const auto& c : rt::ui::panel(h)->controls) {
        if (c->kind != Kind::CommandButton) continue;
        buttons.insert(c->callbackName);
        if (c->callbackName == "CmCloseCommSel") ++closeButtons;
    }
    EXPECT_EQ(closeButtons, 1);
    for (const char* cb : {"CmSearchDevice", "CmSaveNetData", "CmCancelNetData", "CmModuleScan", "CmOstraScan"})
        EXPECT_TRUE(buttons.count(cb)) << cb;
    EXPECT_FALSE(rt::ui::panel(h)->closeBox);
    EXPECT_EQ(rt::ui::control(h, 257)->callbackName, "CmSearchDevice");  // in the address-box group

    // The time-out in seconds with whole milliseconds, the TCP port 1..65535.
    double lo = 0, hi = 0;
    GetCtrlAttribute(h, 283, ATTR_MIN_VALUE, &lo);
    GetCtrlAttribute(h, 283, ATTR_MAX_VALUE, &hi);
    EXPECT_FLOAT_EQ(lo, 0.001f);
    EXPECT_FLOAT_EQ(hi, 65.535f);
    int plo = 0, phi = 0;
    GetCtrlAttribute(h, 276, ATTR_MIN_VALUE, &plo);
    GetCtrlAttribute(h, 276, ATTR_MAX_VALUE, &phi);
    EXPECT_EQ(plo, 1);
    EXPECT_EQ(phi, 65535);

    // Ring values are the settings themselves: COM1 is 0, the link types 0..3.
    const auto ports = ui.items(h, 3);
    ASSERT_EQ(ports.size(), 16u);
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(ports[v].first, "COM" + std::to_string(v + 1));
        EXPECT_EQ(std::get<int>(ports[v].second), v);
    }
    const auto types = ui.items(h, 2);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(std::get<int>(types[v].second), v);
    // Box a + 5 is labelled with address a; the progress display starts hidden.
    for (int a : {1, 32, 247}) EXPECT_EQ(ui.textAttr(h, a + 5, ATTR_LABEL_TEXT), std::to_string(a));
    EXPECT_FALSE(ui.ctrlVisible(h, 275));
    EXPECT_FALSE(ui.ctrlVisible(h, 281));
    EXPECT_FALSE(ui.ctrlVisible(h, 282));
    DiscardPanel(h);
}

}  // namespace
