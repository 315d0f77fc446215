// The resource file, the language files and binding by name.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/clock.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/text.h"
#include "runtime/ui/userint.h"

namespace fs = std::filesystem;

namespace {

// Checks that the panel and menu resource, the language files and the callback names agree, both
// with each other and with what loading puts into the model. The Resources tests use the project's
// real files: some go through the load calls and read the model, one parses the JSON directly.
// OwnResource writes a small resource into a temporary folder and points KOLVDESK_PROJECT_DIR at
// it, for format details and failing loads. Every test gets a fake clock and a driver from the
// fixture, and callbacks registered during a test are dropped when it ends.
const char* kLanguages[] = {"lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl", "lang/kolvfra.lwl"};

// The panel table: id and name.
const std::map<int, std::string> kPanels = {
    {1, "PnlAbout"}, {2, "PnlBackground"}, {3, "PnlInterface"}, {4, "PnlMacEntry"}, {5, "PnlBrightness"},
    {6, "PnlDispMode"}, {7, "PnlError"}, {8, "PnlLogInterval"}, {9, "PnlVersion"}, {10, "PnlHarmonics"},
    {11, "PnlBusy"}, {12, "PnlMeanExt"}, {13, "PnlMeanBasic"}, {14, "PnlProfile"}, {15, "PnlLoggerWarn"},
    {16, "PnlLogger"}, {17, "PnlLoggerOstra"}, {18, "PnlMain"}, {19, "PnlMeas"}, {20, "PnlMeters"},
    {21, "PnlMinMax"}, {23, "PnlPassword"}, {25, "PnlLogMinMax"}, {26, "PnlSimulation"},
    {27, "PnlLastLogTime"}, {28, "PnlProgress"}, {29, "PnlWarning"},
};

// Controls the code uses on the panels built so far: panel, control, kind,
// at least this many items. Later areas check theirs with rt::test::checkControls.
struct CtrlUse { int panel; rt::test::ExpectedCtrl ctrl; };
// Entries without a third number leave the item count at its default, so just the kind is asked
// for. The counts are lower limits: a ring may gain items without breaking the test.
const CtrlUse kControls[] = {
    {2, {5, rt::ui::Kind::Ring, 16}},
    {7, {2, rt::ui::Kind::Ring, 21}},
    {7, {3, rt::ui::Kind::Ring, 15}},
    {7, {4, rt::ui::Kind::CommandButton}},
    {11, {2, rt::ui::Kind::TextMsg}},
    {15, {2, rt::ui::Kind::Ring, 1}},
    {15, {3, rt::ui::Kind::Ring, 1}},
    {15, {4, rt::ui::Kind::CommandButton}},
    {15, {5, rt::ui::Kind::CommandButton}},
    {15, {8, rt::ui::Kind::CheckBox}},
    {28, {2, rt::ui::Kind::Slider}},
    {29, {2, rt::ui::Kind::Ring, 8}},
    {29, {3, rt::ui::Kind::Ring, 8}},
    {29, {4, rt::ui::Kind::CommandButton}},
};

// Built from the KOLV_SOURCE_DIR macro and not from rt::projectDir(), so the folder stays the same
// when a fixture changes KOLVDESK_PROJECT_DIR.
std::string bindingsDir() { return std::string(KOLV_SOURCE_DIR) + "/tests/ui/bindings"; }

// A file that cannot be opened gives the parser empty input, so parse throws and the calling test
// fails; callers need no check of their own.
nlohmann::json readJson(const fs::path& p) {
    std::ifstream f(p);
    return nlohmann::json::parse(f);
}

// Every text must survive the trip into the model's Windows-1252.
void expectWindows1252(const nlohmann::json& j, const std::string& where) {
    // A character that Windows-1252 lacks becomes '?' on the way in, so the text that comes back
    // differs from the one that went in.
    if (j.is_string()) {
        auto t = j.get<std::string>();
        EXPECT_EQ(rt::ui::toUtf8(rt::ui::fromUtf8(t)), t) << where;
    } else if (j.is_structured()) {
        // Arrays and objects both land here. Iterating an object yields its values, so keys are
        // not checked, and numbers and booleans fall through both branches.
        for (auto& e : j) expectWindows1252(e, where);
    }
}

class Resources : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it, as OwnResource does, or its callbacks
    // stay registered for later tests in the same process.
    void TearDown() override { rt::clearCallbackRegistry(); }
    // Declared before the driver, so the fake clock is in place when the driver is constructed and
    // is destroyed after it.
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

TEST_F(Resources, EveryPanelLoadsInEveryLanguage) {
    auto idx = rt::readResourceIndex(rt::resourcePath("MainPan.uir"));
    ASSERT_TRUE(idx);
    std::map<int, std::string> found;
    // Comparing whole maps works both ways: a panel added to the resource fails the test just like
    // one that is gone or renamed.
    for (auto& e : idx->panels) found[e.id] = e.name;
    EXPECT_EQ(found, kPanels);
    // The two gaps in the panel table. They must be refused as unknown ids, not accepted or
    // reported as a file error.
    for (int unused : {22, 24}) EXPECT_EQ(LoadPanel(0, "MainPan.uir", unused), UIE_BAD_RESOURCE_ID);

    std::map<int, std::set<std::string>> titles;
    for (const char* lang : kLanguages) {
        int bg = 0;
        // Parent for everything loaded in this language. ASSERT, because the loads below would
        // otherwise all fail on a bad parent and hide the cause.
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 2, lang, &bg), 0) << lang;
        for (auto& [id, name] : kPanels) {
            int h = 0;
            // Panel 2 is loaded here a second time, as a child of itself loaded as the background;
            // the same resource panel may exist more than once.
            ASSERT_EQ(LoadLocalizedPanel(bg, "MainPan.uir", id, lang, &h), 0) << name << " " << lang;
            EXPECT_FALSE(ui.title(h).empty()) << name << " " << lang;
            titles[id].insert(ui.title(h));
            // The name identifies the panel and must stay the same in each language; only the
            // title is translated.
            EXPECT_EQ(rt::ui::panel(h)->name, name);
        }
        int mb = LoadLocalizedMenuBar(bg, "MainPan.uir", 2, lang);
        EXPECT_GT(mb, 0) << lang;
        EXPECT_GT(LoadLocalizedMenuBar(bg, "MainPan.uir", 1, lang), 0) << lang;
        // The panels above are children of bg and are not discarded one by one; bg is the one
        // handle released per language.
        DiscardPanel(bg);
    }
    // The set holds one title per language at most, so this asks for four different ones. A
    // language that fell back to the resource's own title, or repeated another's, would leave
    // three or fewer.
    EXPECT_GE(titles[7].size(), 4u);  // "Error" in four languages
    // The about panel loads without a language.
    int about = LoadPanel(0, "MainPan.uir", 1);
    EXPECT_GT(about, 0);
}

TEST_F(Resources, ControlsTheProgramUsesExistWithTheirKind) {
    // Each control is checked in a call of its own, and ADD_FAILURE goes on with the next, so one
    // run lists all the problems.
    for (auto& u : kControls)
        for (auto& problem : rt::test::checkControls(u.panel, {u.ctrl})) ADD_FAILURE() << problem;
    // The checker itself reports what is wrong.
    auto wrong = rt::test::checkControls(7, {{2, rt::ui::Kind::Numeric}, {99, rt::ui::Kind::Ring}, {3, rt::ui::Kind::Ring, 99}});
    // One problem for each entry: control 2 is a ring and not numeric, there is no control 99, and
    // ring 3 has fewer than 99 items. Without this, a checker that reported nothing would pass the
    // loop above.
    EXPECT_EQ(wrong.size(), 3u);
    int bg = LoadPanel(0, "MainPan.uir", 2);
    EXPECT_FALSE(ui.ctrlVisible(bg, 5));  // a text table, never shown
}

// Every name the resource binds is listed (in its form) in tests/ui/bindings;
// with the listed names registered (as stubs here) every binding resolves.
TEST_F(Resources, EveryBoundCallbackNameResolves) {
    // Collects the lines that could not be read, so that a typing error in a list shows up as
    // itself and not merely as a name that is missing.
    std::vector<std::string> errors;
    auto listed = rt::test::readBindingLists(bindingsDir(), &errors);
    for (auto& e : errors) ADD_FAILURE() << "malformed binding line " << e;
    // With nothing listed, each bound name would fail below; stopping here gives one failure that
    // points at the folder.
    ASSERT_FALSE(listed.empty());
    // The key is name and form together, so one name may be listed once for each form it is bound
    // in. Only the same pair twice is an error.
    std::set<std::pair<std::string, int>> known;
    for (auto& [name, form] : listed)
        EXPECT_TRUE(known.insert({name, static_cast<int>(form)}).second) << name << " listed twice";
    // Checks one direction: a bound name must be listed. A listed name that the resource does not
    // bind is not reported here.
    for (auto& [name, form] : rt::test::boundCallbackNames())
        EXPECT_TRUE(known.count({name, static_cast<int>(form)})) << name << " is bound but not listed";
    // Must run before the stubs are registered. It proves that the search does find unresolved
    // names, so that finding none afterwards means something.
    EXPECT_FALSE(rt::test::unboundCallbacks().empty());
    // The result holds the names this call really added. A name that already had a callback would
    // be left out and make the sizes below differ.
    auto stubbed = rt::test::registerStubs(listed);
    EXPECT_EQ(stubbed.size(), listed.size());  // nothing in runtime/ registers program callbacks
    for (auto& u : rt::test::unboundCallbacks()) ADD_FAILURE() << u.where << ": " << u.name;
    // A second pass finds every name taken and adds nothing, so registering stubs does not replace
    // what is already there.
    EXPECT_TRUE(rt::test::registerStubs(listed).empty());
}

// Every text of a language file belongs to a panel, control or item that
// exists, and every language names every panel and menu bar.
TEST_F(Resources, LanguageFilesMatchTheResource) {
    fs::path dir = rt::projectDir();
    auto uir = readJson(dir / "MainPan.uir");
    for (const char* lang : kLanguages) {
        fs::path lwl = dir / lang;
        auto idx = readJson(lwl);
        for (auto& pe : uir["panels"]) {
            // Ids are numbers in the resource but object keys, and so strings, in the language
            // index; 7 is looked up as "7".
            std::string id = std::to_string(pe["id"].get<int>());
            // Must stop the test here: operator[] on a missing key would insert a null, and
            // reading that as a string throws.
            ASSERT_TRUE(idx["panels"].contains(id)) << lang << " panel " << id;
            // Paths in a language index are relative to the folder of the .lwl file, while the
            // panel files further down are relative to the project folder.
            auto texts = readJson(lwl.parent_path() / idx["panels"][id].get<std::string>());
            // The text file names its panel too, which catches an index entry that points to the
            // file of another panel.
            EXPECT_EQ(texts["panel"].get<int>(), pe["id"].get<int>());
            expectWindows1252(texts, std::string(lang) + " panel " + id);
            auto panel = readJson(dir / pe["file"].get<std::string>());
            for (auto& [cid, ct] : texts["controls"].items()) {
                const nlohmann::json* ctrl = nullptr;
                // Control ids are compared as strings because the language file uses them as keys.
                // The pointer stays null when nothing matches.
                for (auto& c : panel["controls"])
                    if (std::to_string(c["id"].get<int>()) == cid) ctrl = &c;
                ASSERT_NE(ctrl, nullptr) << lang << " panel " << id << ": no control " << cid;
                if (ct.contains("items")) {
                    // The loader accepts a shorter list and shows the resource's text for the
                    // rest, so a missing translation would go unnoticed when loading. The
                    // project's own files are therefore held to full lists.
                    EXPECT_EQ(ct["items"].size(), (*ctrl)["items"].size()) << lang << " panel " << id << " ring " << cid;
                }
            }
        }
        for (auto& me : uir["menuBars"]) {
            std::string id = std::to_string(me["id"].get<int>());
            ASSERT_TRUE(idx["menuBars"].contains(id)) << lang << " menu bar " << id;
            auto texts = readJson(lwl.parent_path() / idx["menuBars"][id].get<std::string>());
            auto bar = readJson(dir / me["file"].get<std::string>());
            expectWindows1252(texts, std::string(lang) + " menu bar " + id);
            std::set<std::string> ids;
            // A std::function and not a plain lambda, because it calls itself by name for
            // submenus.
            std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& items) {
                for (auto& i : items) {
                    // Submenu items go into the same set as the top level, since the language file
                    // keys its menu texts by id without nesting.
                    ids.insert(std::to_string(i["id"].get<int>()));
                    if (i.contains("items")) walk(i["items"]);
                }
            };
            walk(bar["menus"]);
            // Fails for a text whose item is gone. An item without a text is not reported, as the
            // loop runs over the texts.
            for (auto& [iid, t] : texts["items"].items()) EXPECT_TRUE(ids.count(iid)) << lang << " menu item " << iid;
        }
    }
}

TEST_F(Resources, TextsFollowTheLanguage) {
    // The heading is the label of menu item 2, and the third member is the title of panel 7. The
    // last row repeats German with a backslash, so both spellings must lead to the same file.
    struct { const char* lang; const char* heading; const char* file; } cases[] = {
        {"lang/kolvdeu.lwl", "Datei", "Fehler"},
        {"lang/kolveng.lwl", "File", "Error"},
        {"lang/kolvned.lwl", "Bestand", "Fout"},
        {"lang/kolvfra.lwl", "Fichier", "Erreur"},
        {"lang\\kolvdeu.lwl", "Datei", "Fehler"},  // the program's own spelling of the path
    };
    int bg = NewPanel(0, "bg", 0, 0, 700, 1000);
    for (auto& c : cases) {
        int mb = LoadLocalizedMenuBar(bg, "MainPan.uir", 2, c.lang);
        ASSERT_GT(mb, 0) << c.lang;
        std::string text;
        GetMenuBarAttribute(mb, 2, ATTR_LABEL_TEXT, text);
        EXPECT_EQ(text, c.heading);
        int h = 0;
        ASSERT_EQ(LoadLocalizedPanel(bg, "MainPan.uir", 7, c.lang, &h), 0);
        EXPECT_EQ(ui.title(h), c.file);
        // Only the panel is released in each round. The menu bar stays on bg, because the checks
        // after the loop ask bg for it.
        DiscardPanel(h);
    }
    // Items 41..44 of the main menu carry the language callbacks.
    int mb = GetPanelMenuBar(bg);
    const rt::ui::MenuBar* m = rt::ui::menuBar(mb);
    ASSERT_NE(m, nullptr);
    const char* langCb[] = {"CmLangDeu", "CmLangEng", "CmLangNed", "CmLangFra"};
    // Item ids and names run in the same order: 41 is CmLangDeu and 44 is CmLangFra. A swap would
    // make a menu entry switch to the wrong language.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->find(41 + i)->callbackName, langCb[i]);
    // The logger menu bar's items.
    int lm = LoadLocalizedMenuBar(bg, "MainPan.uir", 1, "lang/kolveng.lwl");
    for (int item : {3, 5, 7, 9, 11, 13, 15, 17}) EXPECT_NE(rt::ui::menuBar(lm)->find(item), nullptr) << item;
}

// The display mode is one byte value on both editors: the main panel's ring 67
// and the page editor's ring 6 list the modes in value order, with one text each
// (mode 1 edits the user pages, mode 2 is the timed loop).
TEST_F(Resources, BothDisplayModeRingsListTheModesInValueOrder) {
    struct { const char* lang; const char* mode1; const char* mode2; } cases[] = {
        {"lang/kolvdeu.lwl", "Benutzerseiten", "Automatischer Umlauf"},
        {"lang/kolveng.lwl", "User pages", "Automatic loop"},
        {"lang/kolvned.lwl", "Gebruikerspagina's", "Automatische doorloop"},
        {"lang/kolvfra.lwl", "Pages utilisateur", "Boucle automatique"},
    };
    for (auto& c : cases) {
        int mainPanel = 0, editor = 0;
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 18, c.lang, &mainPanel), 0) << c.lang;
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 6, c.lang, &editor), 0) << c.lang;
        int count67 = 0, count6 = 0;
        GetNumListItems(mainPanel, 67, &count67);
        GetNumListItems(editor, 6, &count6);
        // The loop below reads indexes 0 to 3 from both rings, so both must have exactly four
        // items before it starts.
        ASSERT_EQ(count67, 4) << c.lang;
        ASSERT_EQ(count6, 4) << c.lang;
        for (int i = 0; i < 4; ++i) {
            // Starts at -1, which is no mode, so a read that leaves the variable untouched fails
            // even for index 0.
            int v67 = -1, v6 = -1;
            std::string l67, l6;
            GetValueFromIndex(mainPanel, 67, i, &v67);
            GetValueFromIndex(editor, 6, i, &v6);
            GetLabelFromIndex(mainPanel, 67, i, l67);
            GetLabelFromIndex(editor, 6, i, l6);
            EXPECT_EQ(v67, i) << c.lang << " item " << i;
            EXPECT_EQ(v6, i) << c.lang << " item " << i;
            // Modes 0 and 3 are only compared between the two rings; modes 1 and 2 are also held
            // to the wording in the table.
            EXPECT_EQ(l67, l6) << c.lang << " item " << i;
            if (i == 1) EXPECT_EQ(l67, c.mode1) << c.lang;
            if (i == 2) EXPECT_EQ(l67, c.mode2) << c.lang;
        }
        DiscardPanel(mainPanel);
        DiscardPanel(editor);
    }
}

// The model holds Windows-1252 like the program's files; the driver shows UTF-8.
TEST_F(Resources, TextsAreWindows1252InTheModel) {
    int h = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 18, "lang/kolvdeu.lwl", &h), 0);
    // The German title needs 19 bytes and the terminator; a longer expected title would need a
    // larger buffer.
    char title[64];
    GetPanelAttribute(h, ATTR_TITLE, title);
    EXPECT_STREQ(title, "Ger\xE4tekonfiguration");
    EXPECT_EQ(ui.title(h), "Gerätekonfiguration");
    int f = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 20, "lang/kolvfra.lwl", &f), 0);
    EXPECT_EQ(ui.title(f), "Compteurs d'énergie");
    // The euro sign, the long dash and the oe ligature lie in 0x80 to 0x9F, where Windows-1252
    // differs from Latin-1. The Japanese text has six UTF-8 bytes but two characters, and gives
    // one '?' for each character.
    struct { const char* utf8; const char* cp1252; } cases[] = {
        {"Gerät", "Ger\xE4t"}, {"€ 5", "\x80 5"}, {"naïve — œ", "na\xEFve \x97 \x9C"}, {"日本", "??"}, {"plain", "plain"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(rt::ui::fromUtf8(c.utf8), c.cp1252) << c.utf8;
        // A '?' stands for a character that was lost, so such a row cannot be turned back and is
        // tested in one direction only.
        if (std::string(c.cp1252).find('?') == std::string::npos) {
            EXPECT_EQ(rt::ui::toUtf8(c.cp1252), c.utf8);
        }
    }
    EXPECT_EQ(rt::ui::fromUtf8("\xC3"), "?");        // cut sequence
    // The literal is split because b is a hex digit: written in one piece, the escape would read
    // on as \xFFb.
    EXPECT_EQ(rt::ui::fromUtf8("a\xFF" "b"), "a?b");    // not UTF-8 at all
    // What the user types arrives in the model's encoding.
    int p = NewPanel(0, "p", 0, 0, 100, 100);
    DisplayPanel(p);
    int s = NewCtrl(p, CTRL_STRING, "s", 0, 0);
    ui.commit(p, s, "Zähler");
    // Read through the API and not the driver, because the driver converts to UTF-8 and would hide
    // the stored bytes. The umlaut must be the single byte E4.
    std::string raw;
    GetCtrlVal(p, s, raw);
    EXPECT_EQ(raw, "Z\xE4hler");
    EXPECT_EQ(ui.text(p, s), "Zähler");
}

// A folder with a resource of our own, for the format's corners.
class OwnResource : public Resources {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("kolv-ui-" + std::to_string(::getpid()));
        fs::create_directories(dir / "panels");
        fs::create_directories(dir / "lang" / "eng");
        // Panel 4 is listed although its file is not written, to tell a missing file apart from an
        // unknown id. Panels 2, 3, 5 and 6 each have a different fault in their file.
        write("MainPan.uir", R"({"format": "kolvdesk-uir 1",
            "panels": [{"id": 1, "name": "PnlTest", "file": "panels/01.json"},
                       {"id": 2, "name": "PnlBroken", "file": "panels/02.json"},
                       {"id": 3, "name": "PnlBadKind", "file": "panels/03.json"},
                       {"id": 4, "name": "PnlMissing", "file": "panels/04.json"},
                       {"id": 5, "name": "PnlBadAxis", "file": "panels/05.json"},
                       {"id": 6, "name": "PnlEmptyAxis", "file": "panels/06.json"}],
            "menuBars": []})");
        // The values are chosen to show a rule each: 70 lies above the maximum of 63, index 1
        // selects the value 20, the table lists four headings for 15 columns, and control 9 gives
        // bare strings that serve as label and value.
        write("panels/01.json", R"({"id": 1, "name": "PnlTest", "title": "Own title",
            "controls": [
              {"id": 2, "kind": "ring", "label": "Ring", "items": [{"label": "a", "value": 10}, {"label": "b", "value": 20}], "index": 1},
              {"id": 3, "kind": "numeric", "dataType": "int", "min": 0, "max": 63, "value": 70},
              {"id": 4, "kind": "timer", "interval": 2.0, "enabled": true, "callback": "OwnTick"},
              {"id": 5, "kind": "textmsg", "value": "own text", "attrs": {"686": 9, "682": "NIDialog"}},
              {"id": 6, "kind": "table", "rows": 6, "cols": 15, "cellType": "numeric", "columns": ["2", "3", "", "5"]},
              {"id": 8, "kind": "graph", "xAxis": {"mode": "manual", "min": 1.5, "max": 15.5,
                                                   "items": [{"label": "2", "value": 2}, {"label": "15", "value": 15}]},
                                         "yAxis": {"mode": "autoscale"}},
              {"id": 7, "kind": "listbox", "items": ["line 1", "line 2"], "attrs": {"821": 10}},
              {"id": 9, "kind": "ring", "dataType": "string", "items": ["auto", "off"]}
            ]})");
        write("panels/02.json", R"({"id": 2, "controls": [ {"id": 2, "kind": "ring" )");
        write("panels/03.json", R"({"id": 3, "controls": [{"id": 2, "kind": "hologram"}]})");
        write("panels/05.json", R"({"id": 5, "controls": [{"id": 2, "kind": "graph", "yAxis": {"mode": "log"}}]})");
        // Minimum and maximum are both 3, which leaves a manual axis no length.
        write("panels/06.json",
              R"({"id": 6, "controls": [{"id": 2, "kind": "graph", "xAxis": {"mode": "manual", "min": 3, "max": 3}}]})");
        write("lang/own.lwl", R"({"format": "kolvdesk-lwl 1", "panels": {"1": "eng/01.json"}, "menuBars": {}})");
        // Translates only part of the panel, so that each gap must be filled from the resource.
        // The key "3" under columns counts from zero and means the fourth heading, "5" in the
        // resource.
        write("lang/eng/01.json", R"({"panel": 1, "title": "Translated",
            "controls": {"2": {"items": ["A"]}, "5": {"value": "translated text"}, "6": {"columns": {"3": "V"}},
                         "9": {"items": ["automatisch"]}}})");
        // Set once all files are written; from here on the load calls look in this folder.
        setenv("KOLVDESK_PROJECT_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KOLVDESK_PROJECT_DIR");
        // Later tests use the same file names, and in one process the same folder, so nothing read
        // here may be left over for them.
        rt::clearResourceCache();
        fs::remove_all(dir);
        Resources::TearDown();
    }
    void write(const std::string& rel, const std::string& text) {
        // The stream closes when the function returns, so the file is complete before the next
        // step reads it. Its folder must exist already.
        std::ofstream f(dir / rel);
        f << text;
    }
    fs::path dir;
};

// Global because the callback is a plain function pointer and cannot capture; the test resets it
// before use.
int ownTicks = 0;

TEST_F(OwnResource, ProjectDirAndTheFormat) {
    EXPECT_EQ(rt::projectDir(), dir.string());
    ownTicks = 0;
    // Registered before the panel is loaded, so that the name in the resource finds it. The plus
    // sign turns the lambda into a function pointer.
    rt::registerCallback("OwnTick", +[](int, int, int event, void*, int, int) {
        if (event == EVENT_TIMER_TICK) ++ownTicks;
        return 0;
    });
    int h = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 1, "lang/own.lwl", &h), 0);
    EXPECT_EQ(ui.title(h), "Translated");
    EXPECT_EQ(ui.itemLabels(h, 2), (std::vector<std::string>{"A", "b"}));  // item 1 falls back
    // The translation changes the labels only: index 1 from the resource still selects the second
    // item, whose value is 20.
    EXPECT_EQ(ui.intVal(h, 2), 20);
    EXPECT_EQ(ui.intVal(h, 3), 63);                  // coerced into its range
    EXPECT_EQ(ui.intAttr(h, 3, ATTR_MAX_VALUE), 63);
    EXPECT_EQ(ui.text(h, 5), "translated text");
    // The keys under attrs are attribute numbers: "686" arrives as the point size and "682" as the
    // font.
    EXPECT_EQ(ui.intAttr(h, 5, ATTR_TEXT_POINT_SIZE), 9);
    EXPECT_EQ(ui.textAttr(h, 5, ATTR_TEXT_FONT), "NIDialog");
    int rows = 0, cols = 0;
    GetNumTableRows(h, 6, &rows);
    GetNumTableColumns(h, 6, &cols);
    // Both counts in one number: 6 rows and 15 columns give 6 * 100 + 15 = 615.
    EXPECT_EQ(rows * 100 + cols, 615);
    // Column headings: the resource's, one replaced from the language; the
    // columns past the list (and an empty heading) show their number.
    EXPECT_EQ(rt::ui::control(h, 6)->columnLabels, (std::vector<std::string>{"2", "3", "", "V"}));
    // Axes as the resource sets them.
    int mode = -1;
    double lo = 0, hi = 0;
    GetAxisScalingMode(h, 8, VAL_XAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 1.5);
    EXPECT_EQ(hi, 15.5);
    EXPECT_EQ(rt::ui::control(h, 8)->xAxis.items.size(), 2u);
    GetAxisScalingMode(h, 8, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    EXPECT_GT(ui.intAttr(h, 7, ATTR_HEIGHT), 100);
    EXPECT_EQ(ui.text(h, 7), "line 1");
    // A text ring's values are the resource's texts, whatever the language shows.
    EXPECT_EQ(ui.itemLabels(h, 9), (std::vector<std::string>{"automatisch", "off"}));
    char value[32] = "";
    ASSERT_EQ(GetValueFromIndex(h, 9, 0, value), 0);
    EXPECT_STREQ(value, "auto");
    ASSERT_EQ(GetValueFromIndex(h, 9, 1, value), 0);
    EXPECT_STREQ(value, "off");
    // A timer the resource loads enabled ticks.
    ui.advance(4.5);
    // With an interval of 2.0 seconds, ticks fall at 2.0 and 4.0 within the 4.5 advanced; the
    // third would come at 6.0.
    EXPECT_EQ(ownTicks, 2);
    // Without the language: the resource's own texts.
    int plain = LoadPanel(0, "MainPan.uir", 1);
    // The translated copy is still loaded, so this also shows that a translation does not change
    // the resource texts that later loads start from.
    EXPECT_EQ(ui.title(plain), "Own title");
    EXPECT_EQ(ui.text(plain, 5), "own text");
}

TEST_F(OwnResource, BadFilesGiveClearErrors) {
    int h = 0;
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 2), UIE_BAD_FORMAT);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 3), UIE_BAD_FORMAT);
    // The error text is read directly after the load it belongs to, before another load can
    // replace it. It must name the offending word from the file.
    EXPECT_NE(rt::lastResourceError().find("hologram"), std::string::npos);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 5), UIE_BAD_FORMAT);
    EXPECT_NE(rt::lastResourceError().find("log"), std::string::npos);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 6), UIE_BAD_FORMAT);
    EXPECT_NE(rt::lastResourceError().find("maximum"), std::string::npos);
    // Panel 4 is in the index but its file is missing; panel 9 below is not in the index at all.
    // The two get different codes.
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 4), UIE_FILE);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 9), UIE_BAD_RESOURCE_ID);
    EXPECT_EQ(LoadPanel(0, "NoSuch.uir", 1), UIE_FILE);
    // A missing language file fails the whole load; it does not fall back to the resource's own
    // texts.
    EXPECT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 1, "lang/none.lwl", &h), UIE_FILE);
    EXPECT_EQ(LoadPanel(12345, "MainPan.uir", 1), UIE_BAD_PANEL);
    // A load that fails halfway must not leave a panel behind, whichever step it failed in.
    EXPECT_TRUE(rt::ui::panels().empty());
}

}  // namespace
