// Under Xvfb inside the private network of tools/privnet.sh (ctest
// viewprog_xvfb_netpages): the interface page on the gateway link, the tick
// list of a gateway's "Devices" node and the module page, as a person sees
// them in each language, with a simulated gateway and two simulated modules
// on the device side: every text is shown whole and no two texts lie on
// each other. The screenshots are left as
// tests/viewprog/xvfb-netpages-<page>-<language>.png.


#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "panel_texts.h"
#include "program.h"
#include "xvfb_shot.h"
#include "tests/support/peer.h"
#include "tests/support/settings.h"

using namespace kolv;
using kolv::test::Peer;
using viewprog::ExpectAllTextsWholeAndApart;

namespace {

using Language = viewprog::Language;
using viewprog::kLanguages;

class XvfbNetPages : public viewprog::ViewProgram, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_netpages)";
        ASSERT_TRUE(kolv::test::privateNetwork()) << "the pages broadcast: run through tools/privnet.sh";
        ViewProgram::SetUp();
        kolv::test::StartWith({.language = GetParam().index, .link = LinkGateway, .timeout = 100});
        gateway = Peer::onDeviceSide(Peer::simulatorArgv({"--tcp", "502", "--host", "10.77.0.2", "--udp", "--mac",
                                                           "02-00-00-00-00-02", "--hostname", "kolvgw", "--unit", "1"}));
        modules = Peer::onDeviceSide(Peer::simulatorArgv(
            {"--ostrabox", "502", "--unit", "1", "--http-port", "0", "--module",
             "mac=02A9C4E60001,ip=10.77.0.3,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=Meter room", "--module",
             "mac=02A9C4E60002,ip=10.77.0.4,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=Hall 2"}));
        ASSERT_TRUE(gateway->ready()) << gateway->error();
        ASSERT_TRUE(modules->ready()) << modules->error();
    }
    void Shot(int panel, const std::string& what) {
        viewprog::SaveWindowShot(panel, "netpages-" + what + "-" + GetParam().name);
    }
    std::string Where(const char* what) const { return std::string(what) + ", " + GetParam().name; }
    std::unique_ptr<Peer> gateway, modules;
    int page = 0;
};

TEST_P(XvfbNetPages, GatewayPageTickListAndModulePageShowTheirTextsWhole) {
    bool checked = false;
    then([&] {
        ui.chooseMenuOn(BkgndPanel, 31);
    });
    then([&] {
        page = handle;
        ASSERT_GT(page, 0);
        ASSERT_EQ(NumGatewaysScan, 1);
        ExpectAllTextsWholeAndApart(page, Where("gateway page"));
        Shot(page, "gateway");
        ui.clickTreeItem(page, GwTree, 1);  // the found gateway's "Devices" node
    });
    then([&] {
        ASSERT_EQ(DeviceSelection, 1);
        ExpectAllTextsWholeAndApart(page, Where("tick list"));
        Shot(page, "ticks");
        ui.commit(page, IfCommType, LinkOstrabox);
    });
    then([&] {
        ASSERT_EQ(NumOstra, 2);
        ExpectAllTextsWholeAndApart(page, Where("module page"));
        Shot(page, "modules");
        ui.commit(page, IfClose);
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Languages, XvfbNetPages, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
