// The language switch: the whole user interface is built again in another language.

#include "app/Language.h"

#include <cstdio>
#include <string>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "link/Messages.h"
#include "runtime/files/files.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

constexpr int English = 1;

// Every localised panel and menu bar, the message panels included, loads with it.
void SetLanguageFile(const char* file) {
    std::snprintf(LanguageFile, sizeof LanguageFile, "%s", file);
    MessageLanguageFile = LanguageFile;
}

// True when the language file is there to be read ("": no file needed).
bool LanguageFilePresent(const char* file) {
    if (!*file) return true;
    char dir[MAX_PATHNAME_LEN], path[MAX_PATHNAME_LEN];
    if (GetProjectDir(dir) < 0 || MakePathname(dir, file, path) < 0) return false;
    return GetFileInfo(path, nullptr) == 1;
}

void ReportUnloadable() {
    char text[1024];
    std::snprintf(text, sizeof text, "The user interface cannot be loaded from \"%s\": %s",
                  rt::resourcePath(UirFile).c_str(), rt::lastResourceError().c_str());
    MessagePopup("Kolvdesk", text);
}

// Loads the background panel in the language of LanguageFile. When that file
// is missing or cannot be read, falls back to the English file and then to
// the resource's own (English) texts, and says so. 0 when nothing loads.
int LoadBackgroundPanel() {
    const std::string wanted = LanguageFile;
    if (LanguageFilePresent(LanguageFile) &&
        LoadLocalizedPanel(0, UirFile, PnlBackground, LanguageFile, &BkgndPanel) >= 0)
        return 1;
    BkgndPanel = 0;
    for (const char* fallback : {LanguageFiles[English], ""}) {
        if (wanted == fallback || !LanguageFilePresent(fallback)) continue;
        if (LoadLocalizedPanel(0, UirFile, PnlBackground, fallback, &BkgndPanel) >= 0) {
            Language = English;
            SetLanguageFile(fallback);
            char text[512];
            std::snprintf(text, sizeof text,
                          "The language file \"%s\" cannot be read. The user interface is shown in English.",
                          wanted.c_str());
            MessagePopup("Kolvdesk", text);
            return 1;
        }
        BkgndPanel = 0;
    }
    return 0;
}

void SwitchLanguage(int l) {
    Toolbar_Discard(gToolbar);
    gToolbar = 0;
    DiscardPanel(MainPanel);
    MainPanel = 0;
    DiscardPanel(BkgndPanel);  // with its menu bar
    BkgndPanel = 0;
    menuHandle = 0;
    if (!ChangeLanguage(l)) QuitUserInterface(ExitNoResources);
}

}  // namespace

void CheckLanguageMenu() {
    for (int item = MenuLangFirst; item <= MenuLangLast; ++item) SetMenuBarAttribute(menuHandle, item, ATTR_CHECKED, 0);
    SetMenuBarAttribute(menuHandle, MenuLangFirst + Language, ATTR_CHECKED, 1);
}

namespace {

// ChangeLanguage's steps. With `show` unset the background panel (and so
// everything in it) stays hidden for ShowInterface, and nothing that would
// need a message is tried: a language file that is missing or does not load
// and a menu bar that does not load leave nothing built and return 0, for
// ChangeLanguage to build it again and say what failed. -1 after a message
// (the main panel does not load); 1 when built.
int BuildInterface(int l, bool show) {
    // 1. Any value but 0..3 (an edited INI file) means English.
    if (l < 0 || l > 3) l = English;
    if (!show && !LanguageFilePresent(LanguageFiles[l])) return 0;
    Language = l;
    SetLanguageFile(LanguageFiles[l]);
    // 2. The background panel, top level.
    if (show ? !LoadBackgroundPanel()
             : LoadLocalizedPanel(0, UirFile, PnlBackground, LanguageFile, &BkgndPanel) < 0) {
        BkgndPanel = 0;
        if (!show) return 0;
        ReportUnloadable();
        return -1;
    }
    // 3. Its menu bar.
    menuHandle = LoadLocalizedMenuBar(BkgndPanel, UirFile, MainMenuBar, LanguageFile);
    if (menuHandle < 0) {
        menuHandle = 0;
        if (!show) {
            DiscardPanel(BkgndPanel);
            BkgndPanel = 0;
            return 0;
        }
        ReportUnloadable();
        return -1;
    }
    // 4. Maximised and shown; 5. windows are placed below its top.
    SetPanelAttribute(BkgndPanel, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    if (show) DisplayPanel(BkgndPanel);
    GetPanelAttribute(BkgndPanel, ATTR_TOP, &inittop);
    // 6.
    InstallPanelCallback(BkgndPanel, PanelEvents, nullptr);
    CheckLanguageMenu();
    // 7. The main panel with the main toolbar (ShowPanel reports a failure).
    if (!ShowPanel(PnlMain)) return -1;
    InstallPanelCallback(MainPanel, PanelEvents, nullptr);
    // 8.
    ActivateObjects();
    ShowAll();
    if (show) NewINIFile();
    return 1;
}

}  // namespace

int ChangeLanguage(int l) { return BuildInterface(l, true) > 0 ? 1 : 0; }

int PrepareInterface(int l) { return BuildInterface(l, false); }

void ShowInterface() {
    // As ChangeLanguage leaves it: the background panel shown, the main
    // panel in it the active one.
    DisplayPanel(BkgndPanel);
    SetActivePanel(MainPanel);
    NewINIFile();
}

void CmLangDeu(int, int, void*, int) { SwitchLanguage(0); }
void CmLangEng(int, int, void*, int) { SwitchLanguage(1); }
void CmLangNed(int, int, void*, int) { SwitchLanguage(2); }
void CmLangFra(int, int, void*, int) { SwitchLanguage(3); }

}  // namespace kolv
