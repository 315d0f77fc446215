// The logger window (see Logger.h).

#include "logger/Logger.h"

#include "logger/LoggerHttp.h"
#include "logger/LoggerOstra.h"

#include "app/Shell.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/userint.h"

namespace kolv {

char logfile[260];
int logdata = 0;

// The logger menu items 5, 9, 13, 11, 15, 17 and the toolbar buttons at
// positions 5, 7, 9, 11, 13 (the reset has no button). Saving needs the
// temporary file to hold the read of the data shown.
void ActivateLogMenu(int save, int upload, int graphic, int excel, int find, int reset) {
    if (logpanel == PnlLogger && (Logsrc != &Dev || !tmpHoldsRead)) save = 0;
    const int items[6] = {LogMenuSave, LogMenuRead, LogMenuGraphic, LogMenuExcel, LogMenuFind, LogMenuReset};
    const int on[6] = {save, upload, graphic, excel, find, reset};
    for (int i = 0; i < 6; ++i)
        if (menuHandle > 0) SetMenuBarAttribute(menuHandle, items[i], ATTR_DIMMED, on[i] ? 0 : 1);
    const int positions[5] = {5, 7, 9, 11, 13};
    for (int i = 0; i < 5; ++i)
        if (gToolbar) Toolbar_DimItem(gToolbar, positions[i], on[i] ? 0 : 1);
}

void RegisterLoggerCallbacks() {
    RegisterLoggerWindowCallbacks();
    RegisterLoggerFileCallbacks();
    RegisterLoggerOstraCallbacks();
    RegisterLoggerHttpCallbacks();
    RegisterLoggerSettingsCallbacks();
}

}  // namespace kolv
