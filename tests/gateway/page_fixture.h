#pragma once
// The interface page on the gateway link, headless, with an empty gateway
// list; only inside the private network of tools/privnet.sh, so that no scan
// of the page can reach the machine's network.

#include <gtest/gtest.h>

#include <cstring>

#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/SelComm.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace kolv::test {

class GatewayPageFixture : public ::testing::Test {
protected:
    // The settings the program starts from: no gateway known yet.
    virtual Settings Scenario() { return {.link = LinkGateway}; }

    void SetUp() override {
        ASSERT_TRUE(privateNetwork()) << "run through tools/privnet.sh";
        StartWith(Scenario());
        RegisterCallbacks();
        kolv::test::messageLog().clear();
        BkgndPanel = LoadPanel(0, UirFile, PnlBackground);
        handle = LoadPanel(BkgndPanel, UirFile, PnlInterface);
        ASSERT_GT(handle, 0);
        DisplayPanel(BkgndPanel);
        DisplayPanel(handle);
        EnableInterfaceSelection();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        EXPECT_EQ(rt::tcpOpenConnections(), 0);
        DiscardPanel(BkgndPanel);
        handle = BkgndPanel = 0;
        DefaultGatewayPassword = BuiltInGatewayPassword;
    }

    rt::test::Driver ui;

    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources"};
};

}  // namespace kolv::test
