// The shell: start-up, shutdown and panel management.

#include "app/Kolv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/AboutDialog.h"
#include "app/ConfigFile.h"
#include "app/DeviceConfig.h"
#include "app/DispMode.h"
#include "app/INI_File.h"
#include "app/Language.h"
#include "app/MainPanel.h"
#include "app/SelDevType.h"
#include "app/Simulat.h"
#include "app/Toolbar.h"
#include "app/Transfer.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "logger/Logger.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "measure/MeasDisp.h"
#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/userint.h"

namespace kolv {

int AboutHandle = 0;
int BkgndPanel = 0;
int MainPanel = 0;
int measdisp = 0, minmaxdisp = 0, meandisp = 0, meterdisp = 0, harmonics = 0, simdisp = 0, loadprof = 0,
    dispmode = 0, logdisp = 0;
int logpanel = 0;
int menuHandle = 0;
ToolbarType gToolbar = 0;
int inittop = 0;

namespace {

constexpr double SplashSeconds = 2.0;

// ---- the panels ShowPanel handles ----------------------------------------------

enum class Placement { Fitted, OwnPosition };
enum class MenuBarState { Shown, Hidden, Logger };

struct ShownPanel {
    int id;              // PanelId
    int* handle;         // the global that holds its handle
    Placement placement;
    MenuBarState menuBar;
};

// Every panel is loaded as a child of BkgndPanel with LanguageFile. Further
// steps: PnlMain builds the main toolbar, installs PanelEvents on BkgndPanel
// and sets the language check mark; the logger panels set logpanel and switch
// to the logger's menu bar and toolbar (PnlLoggerOstra also dims its menu).
const ShownPanel kShownPanels[] = {
    {PnlMain, &MainPanel, Placement::Fitted, MenuBarState::Shown},
    {PnlMeas, &measdisp, Placement::Fitted, MenuBarState::Hidden},
    {PnlMinMax, &minmaxdisp, Placement::Fitted, MenuBarState::Hidden},
    {PnlMeanExt, &meandisp, Placement::Fitted, MenuBarState::Hidden},
    {PnlMeanBasic, &meandisp, Placement::OwnPosition, MenuBarState::Hidden},
    {PnlMeters, &meterdisp, Placement::OwnPosition, MenuBarState::Hidden},
    {PnlSimulation, &simdisp, Placement::OwnPosition, MenuBarState::Hidden},
    {PnlDispMode, &dispmode, Placement::OwnPosition, MenuBarState::Hidden},
    {PnlHarmonics, &harmonics, Placement::Fitted, MenuBarState::Hidden},
    {PnlProfile, &loadprof, Placement::Fitted, MenuBarState::Hidden},
    {PnlLogger, &logdisp, Placement::Fitted, MenuBarState::Logger},
    {PnlLoggerOstra, &logdisp, Placement::Fitted, MenuBarState::Logger},
};

const ShownPanel* FindShownPanel(int id) {
    for (const auto& p : kShownPanels)
        if (p.id == id) return &p;
    return nullptr;
}

// Fits a window into the background panel below the menu bar and toolbar
// when they are shown, else from the background panel's top.
void PlaceFitted(int panel) {
    int f = 0, H = 0, W = 0, menuShown = 0, m = 0, t = 0;
    GetPanelAttribute(panel, ATTR_FRAME_THICKNESS, &f);
    GetPanelAttribute(BkgndPanel, ATTR_HEIGHT, &H);
    GetPanelAttribute(BkgndPanel, ATTR_WIDTH, &W);
    GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &menuShown);
    if (menuShown) {
        GetPanelAttribute(BkgndPanel, ATTR_MENU_HEIGHT, &m);
        if (Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_HEIGHT, &t) < 0) t = 0;
    } else {
        m = -2 * f;
        t = 0;
    }
    SetPanelSize(panel, H - (m + t + 6 * f), W - 2 * f);
    SetPanelPos(panel, inittop + m + t + 2 * f, f);
}

bool ToolbarLive(ToolbarType tb) {
    int h = 0;
    return Toolbar_GetAttribute(tb, TOOLBAR_ATTR_HEIGHT, &h) >= 0;
}

void ReportNoResource() {
    char text[1024];
    std::snprintf(text, sizeof text, "Kolvdesk cannot start: the user-interface resource \"%s\" cannot be read: %s",
                  rt::resourcePath(UirFile).c_str(), rt::lastResourceError().c_str());
    MessagePopup("Kolvdesk", text);
}

void DiscardInterface() {
    Toolbar_Discard(gToolbar);
    gToolbar = 0;
    DiscardPanel(MainPanel);
    DiscardPanel(BkgndPanel);
    MainPanel = 0;
    BkgndPanel = 0;
    menuHandle = 0;
}

}  // namespace

void RegisterCallbacks() {
    RegisterShellCallbacks();
    // Configuration file and transfer.
    RT_REGISTER_CALLBACK(CmFileNew);
    RT_REGISTER_CALLBACK(CmFileOpen);
    RT_REGISTER_CALLBACK(CmSaveToFile);
    RT_REGISTER_CALLBACK(CmSendConfig);
    RT_REGISTER_CALLBACK(CmRecFromDev);
    RT_REGISTER_CALLBACK(CmRestartInterval);
    // Main panel, digital outputs, brightness and version popups.
    RegisterMainPanelCallbacks();
    // Window commands, help and the windows.
    RegisterWindowCmdCallbacks();
    RegisterMeasDispCallbacks();
    RegisterMinMaxCallbacks();
    RegisterMetersCallbacks();
    RegisterMeanValCallbacks();
    RegisterHarmonicCallbacks();
    // Display pages, device type and module, output simulation.
    RegisterDispModeCallbacks();
    RegisterSelDevTypeCallbacks();
    RegisterSimulationCallbacks();
    // The interface page.
    RegisterSelCommCallbacks();
    // The gateway page of the interface page.
    RegisterGatewayCallbacks();
    RegisterOstraboxCallbacks();
    // The device logger.
    RegisterLoggerCallbacks();
}

void RegisterShellCallbacks() {
    RT_REGISTER_CALLBACK(ExitProgram);
    RT_REGISTER_CALLBACK(CmPrint);
    RT_REGISTER_CALLBACK(ShowAboutDialog);
    RT_REGISTER_CALLBACK(CloseAboutDialog);
    RT_REGISTER_CALLBACK(CmLangDeu);
    RT_REGISTER_CALLBACK(CmLangEng);
    RT_REGISTER_CALLBACK(CmLangNed);
    RT_REGISTER_CALLBACK(CmLangFra);
}

void ResetProgramState() {
    // 3.
    CommPortOpen = 0;

    // 4. without the files: every setting at its default, no gateway or
    // module known.
    LoadINIDefault();
    LoadINIDefaultTCP();
    LoadDevINIDefault();
    for (GatewayRecord& r : NBD) r = GatewayRecord{};
    for (OstraboxRecord& r : OstraDev) r = OstraboxRecord{};

    // 5. The working state.
    filename[0] = '\0';
    logfile[0] = '\0';
    Search_Result = 0;
    Last_Device = 32;
    for (int& c : TCP_Connection) c = 0;
    TCPOutageShown = false;
    IniWriteFailureShown = false;
    for (int j = 0; j < 3; ++j) ResetMinMaxSave[j] = 0;

    // 6. A new configuration. Its bus address starts as the address field
    // shows it (the field's lowest, 1), not 0, which no device takes: what
    // a send takes is what the panel shows.
    InitNeueDatei();
    if (Konf.Address() == 0) Konf.setAddress(1);
}

int KolvMain(int, char** argv) {
    RegisterCallbacks();

    // 1. The run-time.
    if (InitCVIRTEEx(0, argv, 0) == 0) return ExitNoRunTime;

    // 2. The splash: the about panel, not localised. Without a readable
    // resource there is nothing to show at all.
    AboutHandle = LoadPanel(0, UirFile, PnlAbout);
    if (AboutHandle < 0) {
        AboutHandle = 0;
        if (!rt::readResourceIndex(rt::resourcePath(UirFile))) {
            ReportNoResource();
            return ExitNoResources;
        }
    } else {
        DisplayPanel(AboutHandle);
        ProcessDrawEvents();   // on the screen now: its 2 s count from here
    }
    const double splashShown = Timer();

    // 3. to 6. The program's state with every setting at its default; then
    // the INI files read over the defaults (a file that cannot be read is
    // written anew from them) and the new configuration made again from the
    // settings read.
    ResetProgramState();
    InitINIFiles();
    InitNeueDatei();

    // 7.
    SetSystemPopupsAttribute(ATTR_SYSTEM_POPUPS_602, 0);

    // 8. The splash stays 2 s. The user interface of step 9 is built
    // meanwhile behind it, hidden, and shown when the splash goes; a build
    // that needs a message is left to step 9 (PrepareInterface).
    const int prepared = PrepareInterface(Language);
    ProcessDrawEvents();   // the hidden window's first drawing, off the screen
    const double left = SplashSeconds - (Timer() - splashShown);
    Delay(left > 0 ? left : 0);
    HidePanel(AboutHandle);

    // 9. The user interface in the saved language.
    if (prepared > 0) {
        ShowInterface();
    } else if (prepared < 0 || !ChangeLanguage(Language)) {
        DiscardInterface();
        return ExitNoResources;
    }

    // 10. Everything else runs from callbacks.
    const int code = RunUserInterface();

    // 11. Outputs switched by an open simulation window go back to what
    // they were before the program lets go of the device.
    EndSimulation();
    DiscardInterface();
    return code == 0 ? 0 : ExitNoResources;
}

int Update_Time() {
    const DateTimeTexts t = CurrentDateTimeTexts();
    SetCtrlVal(MainPanel, MainDateText, t.date);
    SetCtrlVal(MainPanel, MainTimeText, t.time);
    return 0;
}

int ShowPanel(int panelId) {
    const ShownPanel* row = FindShownPanel(panelId);
    int panel = 0;
    const int loaded = row ? LoadLocalizedPanel(BkgndPanel, UirFile, panelId, LanguageFile, &panel) : UIE_BAD_RESOURCE_ID;
    if (loaded < 0 || panel <= 0) {
        if (row) *row->handle = 0;
        char text[1024];
        std::snprintf(text, sizeof text, "The window (panel %d) cannot be loaded from \"%s\": %s", panelId,
                      rt::resourcePath(UirFile).c_str(),
                      row ? rt::lastResourceError().c_str() : "it is not one of the program's windows");
        MessagePopup("Kolvdesk", text);
        // Back to the main panel, which the window command has hidden.
        int visible = 0;
        if (panelId != PnlMain && GetPanelAttribute(MainPanel, ATTR_VISIBLE, &visible) >= 0)
            ShowMainPanel(ToolbarLive(gToolbar) ? 0 : 1);
        return 0;
    }
    *row->handle = panel;

    switch (row->menuBar) {
    case MenuBarState::Shown: ActivateMenu(1); break;
    case MenuBarState::Hidden: ActivateMenu(0); break;
    case MenuBarState::Logger: break;  // LoadLoggerMenuTool below
    }
    if (panelId == PnlMain) {
        Toolbar_Discard(gToolbar);  // one left from before, if any (0 does nothing)
        gToolbar = InitToolbarMain(BkgndPanel);
        InstallPanelCallback(BkgndPanel, PanelEvents, nullptr);
        CheckLanguageMenu();
    } else if (row->menuBar == MenuBarState::Logger) {
        logpanel = panelId;
        LoadLoggerMenuTool(panel);
        if (panelId == PnlLoggerOstra) ActivateLogMenu(0, logdata, 0, 0, 0, logdata);
    }

    if (row->placement == Placement::Fitted) PlaceFitted(panel);
    DisplayPanel(panel);
    return 1;
}

int ActivateMenu(int flag) { return SetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, flag ? 1 : 0); }

void ShowMainPanel(int reload) {
    if (reload == 1) {
        DiscardMenuBar(menuHandle);
        menuHandle = LoadLocalizedMenuBar(BkgndPanel, UirFile, MainMenuBar, LanguageFile);
        if (menuHandle < 0) menuHandle = 0;
        // The window may have hidden the menu bar (the display-page editor does).
        ActivateMenu(1);
        InstallPanelCallback(BkgndPanel, PanelEvents, nullptr);
        Toolbar_Discard(gToolbar);
        gToolbar = InitToolbarMain(BkgndPanel);
        CheckLanguageMenu();
    } else {
        ActivateMenu(1);
        Toolbar_Display(gToolbar);
    }
    SetActivePanel(MainPanel);
    ActivateObjects();
    ShowAll();
}

int PanelEvents(int panel, int event, void*, int, int) {
    switch (event) {
    case EVENT_PANEL_SIZE:
        if (panel == MainPanel) ShowAll();
        break;
    case EVENT_CLOSE:
        QuitUserInterface(0);
        break;
    default:
        break;
    }
    return 0;
}

void ExitProgram(int, int, void*, int) {
    CloseTCPConnection(257);
    QuitUserInterface(0);
}

void CmPrint(int, int, void*, int) {
    Update_Time();
    SetCtrlAttribute(MainPanel, MainTimeText, ATTR_VISIBLE, 1);
    SetCtrlAttribute(MainPanel, MainDateText, ATTR_VISIBLE, 1);
    int active = GetActivePanel();
    // The print button sits on the toolbar: a click there may have made
    // the toolbar strip the active panel; the main panel is meant.
    int strip = 0;
    if (GetPanelAttribute(active, ATTR_TOOLBAR_STRIP, &strip) >= 0 && strip == 1) active = MainPanel;
    SetPrintAttributeEx(ATTR_PRINT_1327, 1);
    PrintPanel(active, "", 1, 0, 1);
    SetCtrlAttribute(MainPanel, MainTimeText, ATTR_VISIBLE, 0);
    SetCtrlAttribute(MainPanel, MainDateText, ATTR_VISIBLE, 0);
}

}  // namespace kolv
