#pragma once
// The interface page inside the whole program: KolvMain runs headless with a
// fresh per-user folder; a test queues steps that set the link up, open the
// page from the menu (Settings > Interface) and act on it as the user.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/SelComm.h"
#include "runtime/ui/loop.h"
#include "tests/network/loopback_listener.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/settings.h"

namespace network_test {

inline constexpr int MenuInterface = 31;

class PageTest : public startup_test::ProgramTest {
protected:
    // Inside a step the loop is running: input is only posted, so each
    // action below is dispatched before the step goes on.
    //
    // Opens the page from the menu; the popup's handle goes to `page`.
    void OpenPage() {
        ui.chooseMenuOn(kolv::BkgndPanel, MenuInterface);
        rt::dispatchPending();
        page = kolv::handle;
        ASSERT_GT(page, 0);
        ASSERT_EQ(ui.topPopup(), page);
    }
    template <typename... V>
    void Commit(int ctrl, V... value) {
        ui.commit(page, ctrl, value...);
        rt::dispatchPending();
    }
    void ClosePage() { Commit(kolv::IfClose); }

    // The settings of the gateway link to slot 0 on the listener.
    static void GatewayAt(LoopbackListener& gw) {
        kolv::test::StartWith(kolv::test::ThroughGateway({}, "127.0.0.1", gw.port(), std::nullopt));
    }
    // Connects to the gateway of the settings.
    static bool ConnectGateway(LoopbackListener& gw) { return kolv::InitTCPConnection() == 1 && gw.accept(); }

    // "key = value" of a settings file in the per-user folder, or "" when missing.
    std::string IniValue(const char* file, const std::string& key) {
        const std::string text = storedIni(file);
        const std::string head = "\n" + key + " = ";
        auto at = text.find(head);
        if (at == std::string::npos) return "";
        at += head.size();
        return text.substr(at, text.find_first_of("\r\n", at) - at);
    }

    bool Ticked(int address) { return ui.intVal(page, address + kolv::IfAddrBoxOffset) == 1; }

    int page = 0;
};

}  // namespace network_test
