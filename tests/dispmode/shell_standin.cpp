// Stand-ins for the shell (see shell_standin.h).

#include "shell_standin.h"

#include "mainpanel_standin.h"

#include "app/DeviceConfig.h"
#include "app/ShellCalls.h"
#include "runtime/ui/userint.h"

namespace kolvtest {

// Replaces the shell for the editor tests with versions that mostly count or list their calls in
// one shared record. SetUpShell clears the record and builds real background and main panels,
// ShowPanel loads the real editor or simulation panel, and TearDownShell discards them.
ShellRecord& shell() {
    static ShellRecord r;
    return r;
}

void SetUpShell(int width, int height) {
    shell() = ShellRecord{};
    mainPanel() = MainPanelRecord{};
    kolv::BkgndPanel = NewPanel(0, "Background", 0, 0, height, width);
    SetPanelAttribute(kolv::BkgndPanel, ATTR_FRAME_THICKNESS, 2);
    DisplayPanel(kolv::BkgndPanel);
    kolv::MainPanel = LoadPanel(kolv::BkgndPanel, KOLV_SOURCE_DIR "/tests/dispmode/fixture/MainStandin.uir", 18);
    DisplayPanel(kolv::MainPanel);
    kolv::inittop = 60;
    // Any nonzero handle will do, because the toolbar functions below ignore it.
    kolv::gToolbar = 7;
    kolv::dispmode = kolv::simdisp = 0;
}

void TearDownShell() {
    mainPanel() = MainPanelRecord{};
    // Discarding the background also discards its child panels, so their handles are only set to
    // 0.
    if (kolv::BkgndPanel > 0) DiscardPanel(kolv::BkgndPanel);
    kolv::BkgndPanel = kolv::MainPanel = kolv::dispmode = kolv::simdisp = 0;
}

}  // namespace kolvtest

using kolvtest::shell;

int Toolbar_Hide(ToolbarType) {
    ++shell().toolbarHidden;
    return 0;
}
int Toolbar_Discard(ToolbarType) {
    ++shell().toolbarDiscarded;
    return 0;
}

namespace kolv {

int BkgndPanel = 0;
int MainPanel = 0;
int dispmode = 0;
int simdisp = 0;
ToolbarType gToolbar = 0;
int inittop = 0;

int ShowPanel(int panelId) {
    shell().shownPanels.push_back(panelId);
    // The request is recorded before the forced failure, so a test can still see it.
    if (shell().failShowPanel) return 0;
    const int h = LoadPanel(BkgndPanel, "MainPan.uir", panelId);
    if (h < 0) return 0;
    if (panelId == 6) dispmode = h;
    if (panelId == 26) simdisp = h;
    DisplayPanel(h);
    return 1;
}

void ShowMainPanel(int reload) { shell().mainPanelShown.push_back(reload); }
void InitToolbarDeviceAddr(ToolbarType) { ++shell().deviceAddrRings; }
void InitToolbarGateway(ToolbarType) { ++shell().gatewayRings; }
void ActivateObjects() { ++shell().activateObjects; }
void ShowAll() { ++shell().showAll; }

}  // namespace kolv
