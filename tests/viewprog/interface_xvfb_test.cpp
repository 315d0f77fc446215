// Under Xvfb (ctest viewprog_xvfb_interface): the interface page as a person
// sees it in each language, on RS-232 and on RS-485 after a search of the
// simulated bus (meters 5 and 17): every text of the page is shown whole
// (no label, box or button text is cut) and no two texts lie on each other.
// The screenshots are left as tests/viewprog/xvfb-interface-<link>-<language>.png.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "network/SelComm.h"
#include "panel_texts.h"
#include "program.h"
#include "xvfb_shot.h"
#include "runtime/ui/text.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/settings.h"

using namespace kolv;
using viewprog::ExpectAllTextsWholeAndApart;

namespace {

using Language = viewprog::Language;
using viewprog::kLanguages;

class XvfbInterface : public viewprog::ViewProgram, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_interface)";
        ViewProgram::SetUp();
        kolv::test::StartWith({.language = GetParam().index, .link = LinkRS232, .port = 1, .timeout = 100});
        bus = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--unit", "17"});
        ASSERT_TRUE(bus->ready()) << bus->error();
        com1 = std::make_unique<testutil::ScopedEnv>("KOLVDESK_COM1", bus->ptyPath().c_str());
    }
    void Shot(int panel, const std::string& link) {
        viewprog::SaveWindowShot(panel, "interface-" + link + "-" + GetParam().name);
    }
    std::unique_ptr<kolv::test::Peer> bus;
    std::unique_ptr<testutil::ScopedEnv> com1;
    int page = 0;
};

TEST_P(XvfbInterface, PageShowsItsTextsWholeOnRS232AndOnRS485AfterASearch) {
    bool checked = false;
    then([&] {
        ui.chooseMenuOn(BkgndPanel, 31);
    });
    then([&] {
        page = handle;
        ASSERT_GT(page, 0);
        ExpectAllTextsWholeAndApart(page, std::string("RS-232, ") + GetParam().name);
        Shot(page, "rs232");
        ui.commit(page, IfCommType, LinkRS485);
    });
    then([&] { ui.commit(page, IfSearchButton); });
    then([&] {
        EXPECT_EQ(ui.intVal(page, 5 + IfAddrBoxOffset), 1);
        EXPECT_EQ(ui.intVal(page, 17 + IfAddrBoxOffset), 1);
        ExpectAllTextsWholeAndApart(page, std::string("RS-485, ") + GetParam().name);
        Shot(page, "rs485");
        ui.commit(page, IfClose);
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Devices485[0], 5);
    EXPECT_EQ(DeviceAddr, 5);
}

INSTANTIATE_TEST_SUITE_P(Languages, XvfbInterface, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
