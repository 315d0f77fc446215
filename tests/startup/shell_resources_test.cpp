// What the shell needs of the resource: its panels and controls, the main
// menu's items with their callback names, the tool-tip texts in every
// language, the toolbar pictures, and every name the shell binds registered.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Kolv.h"
#include "app/Language.h"
#include "runtime/files/files.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/model.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"

namespace {

using namespace kolv;

// Compares the user-interface resource with what the shell code expects of it. Panels and menu
// bars are loaded directly from UirFile, some once and some for each language file, and their
// controls, texts and callback names are checked against fixed lists. ResetProgramState runs
// before each test, and the project folder points at the resources in the source tree, so the real
// files are read and not a copy.
class ShellResources : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    // Declared before the driver, so the folder is set before the driver is constructed and stays
    // set until the driver is gone.
    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources"};
    rt::test::Driver ui;
};

TEST_F(ShellResources, ThePanelsHaveTheControlsTheShellUses) {
    for (const auto& problem : rt::test::checkControls(PnlMain, {{MainTimeText, rt::ui::Kind::TextMsg},
                                                                 {MainDateText, rt::ui::Kind::TextMsg}}))
        ADD_FAILURE() << problem;
    // The 16 agrees with the number of item labels that the language test expects of this ring,
    // control 5.
    for (const auto& problem : rt::test::checkControls(PnlBackground, {{5, rt::ui::Kind::Ring, 16}}))
        ADD_FAILURE() << problem;
    int main = LoadPanel(0, UirFile, PnlMain);
    EXPECT_FALSE(ui.ctrlVisible(main, MainTimeText)) << "shown only while printing";
    EXPECT_FALSE(ui.ctrlVisible(main, MainDateText));
    int about = LoadPanel(0, UirFile, PnlAbout);
    ASSERT_GT(about, 0);
    // The resource holds only the name; the last test checks that the shell registers a function
    // under it.
    EXPECT_EQ(rt::ui::panel(about)->callbackName, "CloseAboutDialog");
    EXPECT_FALSE(rt::ui::panel(about)->closeBox);
}

TEST_F(ShellResources, EveryLanguageNamesTheToolbarItemsAndTheMenuItems) {
    // Takes one label from each language. A set drops duplicates, so it ends with four entries
    // only if all four texts differ.
    std::set<std::string> printLabels;
    for (const char* lang : LanguageFiles) {
        SCOPED_TRACE(lang);
        int bg = 0;
        ASSERT_EQ(LoadLocalizedPanel(0, UirFile, PnlBackground, lang, &bg), 0);
        auto labels = ui.itemLabels(bg, 5);
        // Stops the test on a shorter list, because labels[5] is read below.
        ASSERT_EQ(labels.size(), 16u);
        for (const auto& l : labels) EXPECT_FALSE(l.empty());
        // Two equal labels would collapse into one entry, giving for example 15 against 16.
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size())
            << "descriptions find toolbar items, so they differ";
        printLabels.insert(labels[5]);

        const int mb = LoadLocalizedMenuBar(bg, UirFile, MainMenuBar, lang);
        ASSERT_GT(mb, 0);
        const rt::ui::MenuBar* m = rt::ui::menuBar(mb);
        // Items 41 to 44 follow the language numbers 0 to 3, so a language's item is 41 plus its
        // number.
        const struct { int item; const char* callback; } items[] = {
            {3, "CmFileNew"}, {4, "CmFileOpen"},      {6, "CmSaveToFile"}, {8, "CmSendConfig"},
            {10, "CmRecFromDev"}, {12, "CmPrint"},     {14, "ExitProgram"}, {41, "CmLangDeu"},
            {42, "CmLangEng"}, {43, "CmLangNed"},      {44, "CmLangFra"},   {48, "ShowAboutDialog"},
        };
        for (auto it : items) {
            const rt::ui::MenuItem* mi = m->find(it.item);
            // Fatal, because mi is dereferenced in the checks that follow.
            ASSERT_NE(mi, nullptr) << it.item;
            EXPECT_EQ(mi->callbackName, it.callback) << it.item;
            EXPECT_FALSE(mi->isMenu || mi->separator) << it.item;
            EXPECT_FALSE(mi->text.empty()) << it.item;
        }
        const int lmb = LoadLocalizedMenuBar(bg, UirFile, LoggerMenuBar, lang);
        ASSERT_GT(lmb, 0);
        for (int item : {3, 5, 7, 9, 11, 13, 15}) EXPECT_NE(rt::ui::menuBar(lmb)->find(item), nullptr) << item;
        // Each language loads its own background panel, so this one goes before the next round.
        DiscardPanel(bg);
    }
    EXPECT_EQ(printLabels.size(), 4u) << "each language its own text";
}

TEST_F(ShellResources, EveryToolbarPictureIsThere) {
    for (const char* name : {"new", "open", "save", "download", "upload", "print", "return", "graphic", "excel", "find"}) {
        // The escaped separator is a single backslash, as in bmp\new.bmp; resourcePath has to turn
        // it into a path that opens on the platform the test runs on.
        std::string bmp = "bmp\\" + std::string(name) + ".bmp";
        int bitmap = 0;
        EXPECT_EQ(GetBitmapFromFile(rt::resourcePath(bmp).c_str(), &bitmap), 0) << bmp;
        long size = 0;
        EXPECT_EQ(GetFileInfo(rt::resourcePath(bmp).c_str(), &size), 1) << bmp;
        // A BMP file has a 14-byte file header and usually a 40-byte info header, so a file of 54
        // bytes would hold no picture data.
        EXPECT_GT(size, 54) << bmp;
        DiscardBitmap(bitmap);
    }
}

TEST_F(ShellResources, TheShellRegistersEveryNameItBinds) {
    // Must come before unboundCallbacks is asked, or the shell's names would have no function
    // behind them.
    RegisterCallbacks();
    const std::set<std::string> shell = {"ExitProgram", "CmPrint",   "ShowAboutDialog", "CloseAboutDialog",
                                         "CmLangDeu",   "CmLangEng", "CmLangNed",       "CmLangFra",
                                         "CmFileNew",   "CmFileOpen", "CmSaveToFile",   "CmSendConfig",
                                         "CmRecFromDev"};
    std::set<std::string> bound;
    // The form is ignored here: a name bound in several forms counts once.
    for (const auto& [name, form] : rt::test::boundCallbackNames()) bound.insert(name);
    for (const auto& name : shell) EXPECT_TRUE(bound.count(name)) << name << " is not bound by the resource";
    // The list may also hold names that are not the shell's; only those in the shell set count as
    // failures.
    for (const auto& u : rt::test::unboundCallbacks())
        EXPECT_FALSE(shell.count(u.name)) << u.where << ": " << u.name << " is not registered in its form";
}

}  // namespace
