// STAND-IN defaults of the main-panel connections (see ShellHooks.h).

#include "app/ShellHooks.h"

#include "app/DeviceConfig.h"
#include "app/Shell.h"

namespace kolv {

namespace {
// Defines the hooks through which configuration code reaches the main panel and file dialog, with
// defaults that need no user interface. Callers go through the function pointers, so replacing one
// redirects every later call. The file default returns 0 and leaves the path untouched, which
// callers see as nothing chosen.
void noop() {}
int noFile(const char*, const char*, int, std::string&) { return 0; }
std::string defaultTitle(int item) { return item == 0 ? "Save" : "Open"; }
std::string konfDescription() { return Konf.DescriptionText(); }
int konfModule() { return Konf.Module() != 0 ? 1 : 0; }
}  // namespace

MainPanelTexts DefaultMainPanelTexts() {
    MainPanelTexts t;
    const DateTimeTexts now = CurrentDateTimeTexts();
    t.date = now.date;
    t.time = now.time;
    t.uPrim = "U prim";
    t.iPrim = "I prim";
    t.digout1 = "Output 1";
    t.digout2 = "Output 2";
    t.limit1Label = "Limit ";
    t.limit2Label = "Hysteresis ";
    t.pulseLabel = "Pulses ";
    t.description = "Description";
    t.address = "Address";
    t.commByte = "Interface";
    return t;
}

// Function addresses are constant initialisers, so the hooks are already usable while other static
// objects are being constructed.
void (*hookShowAll)() = noop;
void (*hookActivateObjects)() = noop;
void (*hookUpdateTime)() = noop;
int (*hookFileSelect)(const char*, const char*, int, std::string&) = noFile;
std::string (*hookDialogTitle)(int) = defaultTitle;
MainPanelTexts (*hookMainPanelTexts)() = DefaultMainPanelTexts;
std::string (*hookDescriptionText)() = konfDescription;
int (*hookModuleBoxTicked)() = konfModule;

// Repeats the initial values above; a new hook has to be added in both places, or a reset would
// leave it redirected.
void ResetShellHooks() {
    hookShowAll = noop;
    hookActivateObjects = noop;
    hookUpdateTime = noop;
    hookFileSelect = noFile;
    hookDialogTitle = defaultTitle;
    hookMainPanelTexts = DefaultMainPanelTexts;
    hookDescriptionText = konfDescription;
    hookModuleBoxTicked = konfModule;
}

}  // namespace kolv
