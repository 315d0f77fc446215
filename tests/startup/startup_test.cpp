// Start-up and the language of the user interface: the splash, the INI
// files, the working state, the language check marks, the language commands
// and what happens when language or resource files are missing.

#include <cstring>

#include "app/DeviceConfig.h"
#include "app/ConfigFile.h"
#include "app/INI_File.h"
#include "app/Language.h"
#include "logger/Logger.h"
#include "measure/MeanVal.h"
#include "network/SelComm.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "tests/startup/program_fixture.h"

namespace startup_test {
namespace {

using namespace kolv;

// Records when the about panel was shown and hidden, what of the main window
// existed and was shown then, and whether the background panel was ever
// shown while the splash was.
class SplashWatch : public rt::ui::View {
public:
    // The driver is optional and not owned. Without one, messagesBefore stays 0 whatever happens,
    // so a test that checks it has to pass its driver.
    explicit SplashWatch(const rt::test::Driver* ui = nullptr) : ui_(ui) {}
    // The background panel is looked at first, because the second test returns for every panel but
    // the about panel.
    void changed(rt::ui::Change what, int panel, int) override {
        // The test for 0 matters: before the background panel is built its handle may be 0 and
        // would match a change reported for panel 0. AboutHandle is tested before its panel is
        // dereferenced for the same reason.
        if (panel != 0 && panel == kolv::BkgndPanel && what == rt::ui::Change::PanelShown &&
            kolv::AboutHandle && rt::ui::panel(kolv::AboutHandle)->visible)
            mainShownDuringSplash = true;
        if (panel == 0 || panel != kolv::AboutHandle) return;
        // Taken from the program's clock, so under the fake clock the difference between shown and
        // hidden is exact.
        if (what == rt::ui::Change::PanelShown) shownAt.push_back(rt::clock().monotonic());
        if (what == rt::ui::Change::PanelHidden) {
            hiddenAt.push_back(rt::clock().monotonic());
            const rt::ui::Panel* bk = rt::ui::panel(kolv::BkgndPanel);
            // Judged at the moment the splash goes: the background panel exists but is still
            // hidden, and the main panel, toolbar and menu bar exist. A later hide of the about
            // panel would overwrite the result.
            builtBehind = bk && !bk->visible && kolv::MainPanel && rt::ui::panel(kolv::MainPanel) &&
                          kolv::gToolbar && kolv::menuHandle;
            // The driver's list goes on growing, so the count is noted here; read later, it could
            // not tell whether a message came before or after the splash went.
            if (ui_) messagesBefore = ui_->messages().size();
        }
    }
    std::vector<double> shownAt, hiddenAt;
    bool builtBehind = false, mainShownDuringSplash = false;
    std::size_t messagesBefore = 0;

private:
    const rt::test::Driver* ui_;
};

using StartupTest = ProgramTest;

// The steps given to then() are set up first and carried out in order while run() drives the
// program. Code after run() sees what is left once the program has ended.
TEST_F(StartupTest, SplashForTwoSecondsThenTheMainWindowInTheStoredLanguage) {
    storeIni("Kolv.ini", "[Options]\r\nLanguage = 2\r\n");
    SplashWatch watch;
    // The view is a global pointer to a local object, so it is set back to null before the test
    // returns.
    rt::ui::setView(&watch);
    const double start = clk->monotonic();
    then([&] {
        EXPECT_EQ(watch.shownAt.size(), 1u);
        ASSERT_EQ(watch.hiddenAt.size(), 1u);
        EXPECT_DOUBLE_EQ(watch.hiddenAt[0] - watch.shownAt[0], 2.0) << "the splash stays 2 s (fake clock)";
        // Measured from before run(), so the splash is the only thing in start-up that uses up
        // fake time.
        EXPECT_DOUBLE_EQ(clk->monotonic() - start, 2.0);
        EXPECT_FALSE(ui.visible(AboutHandle));
        EXPECT_TRUE(watch.builtBehind) << "the main window is built while the splash shows, hidden";
        EXPECT_FALSE(watch.mainShownDuringSplash);

        EXPECT_TRUE(ui.visible(BkgndPanel));
        EXPECT_EQ(rt::ui::panel(BkgndPanel)->zoom, VAL_MAXIMIZE);
        EXPECT_EQ(ui.menuBarOn(BkgndPanel), menuHandle);
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->resourceId, MainMenuBar);
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "Bestand") << "Dutch menus";
        // Language 2 gives item 41 + 2 = 43. Comparing the whole list also shows that no other
        // language is checked.
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{43});
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(rt::ui::panel(MainPanel)->parent, BkgndPanel);
        EXPECT_EQ(GetActivePanel(), MainPanel);
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        EXPECT_TRUE(toolbarVisible(gToolbar));
        int p = 0, c = 0;
        // Items are found by their translated description, so a hit on the Dutch word shows that
        // the toolbar was built from the Dutch texts.
        EXPECT_EQ(Toolbar_GetCtrlFromDescription(gToolbar, "Afdrukken", &p, &c), 0) << "Dutch tool tips";
        EXPECT_EQ(rt::ui::panel(BkgndPanel)->callback, &PanelEvents);
        EXPECT_EQ(rt::ui::panel(MainPanel)->callback, &PanelEvents);
    });
    // Every return through ShowMainPanel (1) keeps the check mark on Dutch.
    then([&] {
        ShowMainPanel(1);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{43});
        // Done twice, because a second strip or a moved check mark might show only after a
        // repeated return.
        ShowMainPanel(1);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{43});
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
    });
    // A visit to the logger window (its own menu bar and toolbar) and back.
    then([&] {
        Toolbar_Discard(gToolbar);  // as the logger command does
        HidePanel(MainPanel);
        ASSERT_EQ(ShowPanel(PnlLogger), 1);
        EXPECT_EQ(logpanel, PnlLogger);
        // menuHandle and gToolbar are shared by the windows: after ShowPanel they stand for the
        // logger's menu bar and toolbar, and ShowMainPanel has to put the main window's back.
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->resourceId, LoggerMenuBar);
        int p = 0, c = 0;
        EXPECT_EQ(Toolbar_GetCtrlFromDescription(gToolbar, "Terug naar de configuratie", &p, &c), 0);
        EXPECT_EQ(Toolbar_GetNumItems(gToolbar), 14) << "seven buttons, each with its separator";
        EXPECT_EQ(rt::ui::panel(logdisp)->callback, &PanelEvents);
        DiscardPanel(logdisp);
        // The handle is a global and would otherwise still name the panel just discarded.
        logdisp = 0;
        ShowMainPanel(1);
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->resourceId, MainMenuBar);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{43});
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        EXPECT_TRUE(toolbarVisible(gToolbar));
        EXPECT_TRUE(ui.visible(MainPanel));
    });
    EXPECT_EQ(run(), 0);
    rt::ui::setView(nullptr);
    // The program clears the handle when it ends, so no dead toolbar handle is carried into the
    // next run.
    EXPECT_EQ(gToolbar, 0);
}

// No INI file is stored beforehand, so the language is the program's default, 1, with its check
// mark on item 41 + 1 = 42.
TEST_F(StartupTest, FirstStartIsInEnglishAndWritesTheSettings) {
    then([&] {
        EXPECT_EQ(Language, 1);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{42});
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "File");
    });
    EXPECT_EQ(run(), 0);
    // Looked up after run(), when the program has ended and the file must hold the default it
    // started with.
    EXPECT_NE(storedIni("Kolv.ini").find("Language = 1"), std::string::npos) << storedIni("Kolv.ini");
}

TEST_F(StartupTest, StartUpResetsTheWorkingStateAndTakesTheModulesFromTheirFile) {
    storeIni("Kolv.ini", "[Options]\r\nRatedI = 100\r\nDevType = 1\r\n");
    // The two modules differ in address, mask, DHCP and name, so values put in the wrong entry
    // would show. The second has an empty name, which must stay empty and not take over the first
    // one's.
    storeIni("KolvDEV.ini",
             "[Ostrabox]\r\nOstraIx = 0\r\n\r\n"
             "[Device0]\r\nMAC = \"00-1A-2B-3C-4D-5E\"\r\nIP = \"192.168.1.20\"\r\nGateway = \"192.168.1.1\"\r\n"
             "SubMask = \"255.255.255.0\"\r\nDHCP = \"00\"\r\nName = \"Hall 3\"\r\n\r\n"
             "[Device1]\r\nMAC = \"00-1A-2B-3C-4D-5F\"\r\nIP = \"192.168.1.21\"\r\nGateway = \"192.168.1.1\"\r\n"
             "SubMask = \"255.255.0.0\"\r\nDHCP = \"01\"\r\nName = \"\"\r\n");
    // Left over from before: start-up must clear it.
    std::strcpy(filename, "old.Ko0");
    std::strcpy(logfile, "old.KoD");
    Search_Result = 1;
    Last_Device = 247;
    TCP_Connection[7] = 1;
    ResetMinMaxSave[0] = ResetMinMaxSave[1] = ResetMinMaxSave[2] = 0x21;
    CommPortOpen = 1;
    then([&] {
        EXPECT_STREQ(filename, "");
        EXPECT_STREQ(logfile, "");
        EXPECT_EQ(Search_Result, 0);
        // The reset value is 32, not 0, unlike the other numbers checked here.
        EXPECT_EQ(Last_Device, 32);
        EXPECT_EQ(TCP_Connection[7], 0);
        // The OR of the three bytes is 0 only if each of them is 0.
        EXPECT_EQ(ResetMinMaxSave[0] | ResetMinMaxSave[1] | ResetMinMaxSave[2], 0);
        EXPECT_EQ(CommPortOpen, 0);
        // The new configuration takes model and rated current from the INI file.
        EXPECT_EQ(Konf.RatedI(), 100);
        EXPECT_EQ(Konf.DevType(), 1);
        // The stored INI file has no RatedU, so this is the value a new configuration starts with,
        // while RatedI and DevType come from the file.
        EXPECT_EQ(Konf.RatedU(), 500);
        // Fatal, so that the entries below are compared only when both sections were read.
        ASSERT_EQ(NumOstra, 2);
        EXPECT_STREQ(OstraDev[0].IP, "192.168.1.20");
        EXPECT_STREQ(OstraDev[0].MAC, "00-1A-2B-3C-4D-5E");
        EXPECT_STREQ(OstraDev[0].Name, "Hall 3");
        EXPECT_STREQ(OstraDev[0].SubMask, "255.255.255.0");
        EXPECT_STREQ(OstraDev[0].DHCP, "00");
        EXPECT_STREQ(OstraDev[0].Gateway, "") << "the gateway field is not copied";
        EXPECT_STREQ(OstraDev[1].IP, "192.168.1.21");
        EXPECT_STREQ(OstraDev[1].DHCP, "01");
        EXPECT_STREQ(OstraDev[1].Name, "");
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(StartupTest, TheLanguageCommandsRebuildTheInterfaceAndStoreTheLanguage) {
    // Kept outside the steps, because one step notes the handles and a later one checks that they
    // are dead.
    int oldBkgnd = 0, oldMain = 0;
    then([&] {
        oldBkgnd = BkgndPanel;
        oldMain = MainPanel;
        // Last in its step: the rebuild replaces the panels, so its results are checked in the
        // next step.
        ui.chooseMenuOn(BkgndPanel, 44);  // Français
    });
    then([&] {
        EXPECT_EQ(Language, 3);
        // The old panels must really be discarded and not just hidden, or each switch would leave
        // a set behind.
        EXPECT_FALSE(ui.exists(oldBkgnd));
        EXPECT_FALSE(ui.exists(oldMain));
        EXPECT_TRUE(ui.visible(BkgndPanel));
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "Fichier");
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{44});
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        int p = 0, c = 0;
        EXPECT_EQ(Toolbar_GetCtrlFromDescription(gToolbar, "Imprimer", &p, &c), 0);
        // Read while the program is still running, so the language is stored at the switch and not
        // only at the end.
        EXPECT_NE(storedIni("Kolv.ini").find("Language = 3"), std::string::npos);
        ui.chooseMenuOn(BkgndPanel, 41);  // Deutsch
    });
    then([&] {
        EXPECT_EQ(Language, 0);
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "Datei");
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{41});
        EXPECT_STREQ(LanguageFile, "lang\\kolvdeu.lwl");
    });
    EXPECT_EQ(run(), 0);
    // The last choice wins: German, 0, has replaced the 3 stored by the first switch.
    EXPECT_NE(storedIni("Kolv.ini").find("Language = 0"), std::string::npos);
}

TEST_F(StartupTest, ALanguageOutsideTheFourMeansEnglish) {
    // Unchecked, -1 would give item 41 - 1 = 40, which is not a language.
    storeIni("Kolv.ini", "[Options]\r\nLanguage = -1\r\n");
    then([&] {
        EXPECT_EQ(Language, 1) << "no check mark on item 40 (the Language menu itself)";
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{42});
        EXPECT_FALSE(ui.menuChecked(menuHandle, 40));
        // The valid numbers are 0 to 3, so 4 is the first one too high; 7 and -5 lie further out
        // on either side.
        for (int l : {7, 4, -5}) {
            // ChangeLanguage builds the windows anew, so the present ones are taken down first.
            // The toolbar and the main panel go before the background panel that is their parent.
            Toolbar_Discard(gToolbar);
            gToolbar = 0;
            DiscardPanel(MainPanel);
            DiscardPanel(BkgndPanel);
            ASSERT_EQ(ChangeLanguage(l), 1) << l;
            EXPECT_EQ(Language, 1) << l;
            EXPECT_STREQ(LanguageFile, "lang\\kolveng.lwl") << l;
        }
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(StartupTest, AMissingLanguageFileFallsBackToEnglish) {
    // The program reads this copy from here on, so removing a file leaves the source tree as it
    // was.
    const std::string dir = copyResources();
    std::filesystem::remove(dir + "/lang/kolvned.lwl");
    storeIni("Kolv.ini", "[Options]\r\nLanguage = 2\r\n");
    // Given the driver, so that the number of messages is noted when the splash goes.
    SplashWatch watch(&ui);
    rt::ui::setView(&watch);
    then([&] {
        rt::ui::setView(nullptr);
        // None by the time the splash was hidden and one in all, checked below, places the message
        // after the splash.
        EXPECT_EQ(watch.messagesBefore, 0u) << "the message came over the splash";
        EXPECT_FALSE(watch.mainShownDuringSplash);
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(Language, 1);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{42});
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "File");
        ASSERT_EQ(ui.messages().size(), 1u);
        // The message names the file that was asked for, not the English one used in its place.
        EXPECT_NE(ui.messages()[0].text.find("kolvned.lwl"), std::string::npos) << ui.messages()[0].text;
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(StartupTest, WithoutAnyLanguageFileTheResourcesOwnTextsServe) {
    const std::string dir = copyResources();
    for (const char* f : {"kolvdeu.lwl", "kolveng.lwl", "kolvned.lwl", "kolvfra.lwl"})
        std::filesystem::remove(dir + "/lang/" + f);
    storeIni("Kolv.ini", "[Options]\r\nLanguage = 0\r\n");
    then([&] {
        EXPECT_TRUE(ui.visible(MainPanel));
        // The language still counts as English although no file is loaded; the empty LanguageFile
        // is what marks that case.
        EXPECT_EQ(Language, 1);
        EXPECT_STREQ(LanguageFile, "");
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "File");
        // One message in all, not one for each of the files tried.
        EXPECT_EQ(ui.messages().size(), 1u);
        // Windows load with the same (empty) language file.
        HidePanel(MainPanel);
        Toolbar_Hide(gToolbar);
        // Opening another window uses the empty file name again and must succeed all the same.
        EXPECT_EQ(ShowPanel(PnlMeters), 1);
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(StartupTest, AnUnreadableLanguageFileStillGivesAWindow) {
    const std::string dir = copyResources();
    // Unlike a missing file, this one exists and fails only when it is parsed. Both windows must
    // still come up, with File in the menu where the French file would give Fichier.
    writeFile(dir + "/lang/kolvfra.lwl", "{ this is not JSON");
    storeIni("Kolv.ini", "[Options]\r\nLanguage = 3\r\n");
    then([&] {
        EXPECT_TRUE(ui.visible(BkgndPanel));
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "File");
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(StartupTest, WithoutTheRunTimeTheProgramEndsAtOnceWithMinusOne) {
    std::string argv0;
    // The hook stands in for starting the run-time; returning false makes that start fail.
    rt::ui::setInitHook([&](char** argv) {
        // Copied into a string, and a null vector or first entry is allowed for, so the check
        // after run() does not depend on the program's arguments.
        argv0 = argv && argv[0] ? argv[0] : "";
        return false;
    });
    EXPECT_EQ(run(), ExitNoRunTime);
    // The hook is global and holds a reference to the local argv0, so it is removed before the
    // test ends.
    rt::ui::setInitHook(nullptr);
    EXPECT_EQ(argv0, "kolvdesk") << "the run-time gets the argument vector";
    EXPECT_TRUE(rt::ui::panels().empty()) << "before any panel exists";
    // The program gives up before it writes its settings.
    EXPECT_FALSE(std::filesystem::exists(home.file("Kolv.ini")));
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(StartupTest, AMissingResourceEndsWithAMessageAndANonZeroResult) {
    useProject(scratch.path());  // no MainPan.uir here
    // A result of its own, and with a message, unlike the failed run-time start, which ends
    // without one.
    EXPECT_EQ(run(), ExitNoResources);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("MainPan.uir"), std::string::npos) << ui.messages()[0].text;
    EXPECT_TRUE(rt::ui::panels().empty()) << "no window is left";
    EXPECT_FALSE(std::filesystem::exists(home.file("Kolv.ini"))) << "nothing written";
}

TEST_F(StartupTest, ABrokenBackgroundPanelEndsWithAMessageInsteadOfAnEmptyProgram) {
    const std::string dir = copyResources();
    // Cut-off JSON in one panel only; the rest of the resource is intact, so loading gets further
    // than with no resource at all.
    writeFile(dir + "/panels/02-PnlBackground.json", "[1, 2");
    EXPECT_EQ(run(), ExitNoResources);
    // Other messages may come first, so only the last one has to name the resource.
    ASSERT_GE(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages().back().text.find("MainPan.uir"), std::string::npos) << ui.messages().back().text;
    // Panels may still exist at this point, so the check is that none of them is visible.
    for (int h : rt::ui::panels()) EXPECT_FALSE(ui.visible(h)) << "panel " << h;
    EXPECT_EQ(gToolbar, 0);
}

TEST_F(StartupTest, ALanguageSwitchThatCannotLoadEndsTheProgram) {
    std::string dir;
    then([&] {
        // Copied inside the step, so that start-up has already succeeded with good files and only
        // the rebuild after the language command meets the broken panel.
        dir = copyResources();  // the program now reads this folder
        writeFile(dir + "/panels/02-PnlBackground.json", "not a panel");
        ui.chooseMenuOn(BkgndPanel, 41);
    });
    // The old windows are not kept as a fallback: the failed rebuild ends the program with the
    // same result as a failed start.
    EXPECT_EQ(run(), ExitNoResources);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(gToolbar, 0);
}

}  // namespace
}  // namespace startup_test
