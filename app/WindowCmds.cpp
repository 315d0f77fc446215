// The main menu's window commands.

#include "app/WindowCmds.h"

#include <cstdio>

#include "app/DeviceConfig.h"
#include "app/Help.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Transfer.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "logger/Logger.h"
#include "logger/LoggerOstra.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "measure/MeasDisp.h"
#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {
void InitMeasWindow(int) { InitMeasDisp(); }
void InitMeanWindow(int) { InitMeanDisp(); }
void InitMinMaxWindow(int) { InitMinMaxDisp(); }
void InitMetersWindow(int) { InitMetersDisp(); }
void InitLoggerWindow(int) { InitLogger(); }
}  // namespace

// The windows the commands open and their initialisers. An entry without an
// initialiser is a window whose code is not in this build yet; its command
// refuses.
WindowOpener WindowOpeners[] = {
    {PnlMeas, "measurements", InitMeasWindow},
    {PnlMinMax, "min/max values", InitMinMaxWindow},
    {PnlMeanExt, "mean values", InitMeanWindow},
    {PnlMeanBasic, "mean values", InitMeanWindow},
    {PnlMeters, "energy meters", InitMetersWindow},
    {PnlHarmonics, "harmonics", InitHarmDisp},
    {PnlLogger, "device logger", InitLoggerWindow},
    {PnlLoggerOstra, "module logger", InitLoggerOstraWindow},
};
const int NumWindowOpeners = sizeof WindowOpeners / sizeof WindowOpeners[0];

WindowOpener* FindWindowOpener(int panelId) {
    for (auto& w : WindowOpeners)
        if (w.panelId == panelId) return &w;
    return nullptr;
}

int MeanValuePanel(int devType) { return devType != 0 ? PnlMeanExt : PnlMeanBasic; }

namespace {

bool WindowAvailable(int panelId) {
    const WindowOpener* w = FindWindowOpener(panelId);
    return w && w->init;
}

// The refusal of a window this build lacks.
void RefuseWindow(int) { ShowNotAvailable(NotAvailableWindow); }

// Steps 1 and 2 of every device window: the link up and the configuration
// read into Lese. false when the command ends (the interface closed again
// when it was opened).
bool OpenDeviceLink() {
    if (InitInterface(CommPort) == 0) return false;  // the link has shown its error
    status = LeseKonfiguration();
    if (status == 0) {
        CloseInterface();
        return false;
    }
    return true;
}

// Steps 4 to 6 for a window that hides the menu bar and the toolbar. The
// interface is open; it is closed again when the window cannot open.
void OpenLiveWindow(int panelId, int menuItem) {
    if (!WindowAvailable(panelId)) {
        RefuseWindow(panelId);
        CloseInterface();
        return;
    }
    HidePanel(MainPanel);
    Toolbar_Hide(gToolbar);
    if (!ShowPanel(panelId)) {  // it has said so and shown the main panel again
        CloseInterface();
        return;
    }
    FindWindowOpener(panelId)->init(menuItem);
}

void LiveWindowCommand(int panelId, int menuItem) {
    if (!OpenDeviceLink()) return;
    OpenLiveWindow(panelId, menuItem);
}

// A logger window in place of the main menu bar, toolbar and panel. When it
// cannot open, linkOpen says whether the interface must be closed.
void OpenLoggerWindow(int panelId, int menuItem, bool linkOpen) {
    if (!WindowAvailable(panelId)) {
        RefuseWindow(panelId);
        if (linkOpen) CloseInterface();
        return;
    }
    Toolbar_Discard(gToolbar);
    HidePanel(MainPanel);
    if (!ShowPanel(panelId)) {
        if (linkOpen) CloseInterface();
        return;
    }
    FindWindowOpener(panelId)->init(menuItem);
}

// The logger without a device: only files.
void OpenLoggerOffline(int menuItem, bool linkOpen) {
    Lese.setDevType(Konf.DevType());
    logdata = 0;
    OpenLoggerWindow(CommType == LinkOstrabox ? PnlLoggerOstra : PnlLogger, menuItem, linkOpen);
}

}  // namespace

void CmMeasDisplay(int, int menuItem, void*, int) { LiveWindowCommand(PnlMeas, menuItem); }
void CmMinMaxDisplay(int, int menuItem, void*, int) { LiveWindowCommand(PnlMinMax, menuItem); }
void CmMetersDisplay(int, int menuItem, void*, int) { LiveWindowCommand(PnlMeters, menuItem); }

void CmMeanValueDisplay(int, int menuItem, void*, int) {
    if (!OpenDeviceLink()) return;
    OpenLiveWindow(MeanValuePanel(Lese.DevType()), menuItem);
}

void CmHarmonicsDisp(int, int menuItem, void*, int) {
    if (!OpenDeviceLink()) return;
    // 3. Only the extended model measures harmonics.
    if (Lese.DevType() != 1) {
        Error(ErrHarmonicsBasic.heading, ErrHarmonicsBasic.text);
        CloseInterface();
        return;
    }
    OpenLiveWindow(PnlHarmonics, menuItem);
}

void CmLoggerAcquisition(int, int menuItem, void*, int) {
    if (menuItem == MenuLoggerFileOnly) {
        OpenLoggerOffline(menuItem, false);
        return;
    }
    // 1. The link; when it cannot be opened the link has said so.
    if (InitInterface(CommPort) == 0) return;
    // 2. The configuration; without it the logger can still show files.
    status = LeseKonfiguration();
    if (status == 0) {
        if (Warnung(WarnLoggerOffline.heading, WarnLoggerOffline.text) == 0) {
            CloseInterface();
            return;
        }
        // The window works without the device: the link is not needed.
        CloseInterface();
        OpenLoggerOffline(menuItem, false);
        return;
    }
    // 3. The module's logger comes over HTTP: no status read.
    logdata = 1;
    if (CommType == LinkOstrabox) {
        OpenLoggerWindow(PnlLoggerOstra, menuItem, true);
        return;
    }
    // 4. The device logger's status.
    status = Read(Lese, ReadLogStatus, 1);
    if (status == 0) {
        CloseInterface();
        return;
    }
    // 5. Neither logging nor logging mean values on an extended device.
    const bool active = (Lese.Logger() & LoggerActiveMask) != 0;
    const bool meanLogging = Lese.Mean_Log() != 0 && Lese.DevType() != 0;
    if (!active && !meanLogging) {
        logdata = 0;
        if (Warnung(WarnLoggerOffline.heading, WarnLoggerOffline.text) == 0) {
            CloseInterface();
            return;
        }
    }
    // 6.
    OpenLoggerWindow(PnlLogger, menuItem, true);
}

void RegisterWindowCmdCallbacks() {
    RT_REGISTER_CALLBACK(CmMeasDisplay);
    RT_REGISTER_CALLBACK(CmMinMaxDisplay);
    RT_REGISTER_CALLBACK(CmMeanValueDisplay);
    RT_REGISTER_CALLBACK(CmMetersDisplay);
    RT_REGISTER_CALLBACK(CmHarmonicsDisp);
    RT_REGISTER_CALLBACK(CmLoggerAcquisition);
    RT_REGISTER_CALLBACK(CmHelpContents);
}

}  // namespace kolv
