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
#include "runtime/ui/userint.h"

namespace fs = std::filesystem;
using rt::CallbackForm;

namespace {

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

// Controls the program uses: panel, control, kind, at least this many items.
struct CtrlUse { int panel, ctrl; rt::ui::Kind kind; int minItems; };
const CtrlUse kControls[] = {
    {2, 5, rt::ui::Kind::Ring, 16},
    {7, 2, rt::ui::Kind::Ring, 21},
    {7, 3, rt::ui::Kind::Ring, 15},
    {7, 4, rt::ui::Kind::CommandButton, 0},
    {11, 2, rt::ui::Kind::TextMsg, 0},
    {15, 2, rt::ui::Kind::Ring, 1},
    {15, 3, rt::ui::Kind::Ring, 1},
    {15, 4, rt::ui::Kind::CommandButton, 0},
    {15, 5, rt::ui::Kind::CommandButton, 0},
    {15, 8, rt::ui::Kind::CheckBox, 0},
    {28, 2, rt::ui::Kind::Slider, 0},
    {29, 2, rt::ui::Kind::Ring, 8},
    {29, 3, rt::ui::Kind::Ring, 8},
    {29, 4, rt::ui::Kind::CommandButton, 0},
    // main panel: the hidden item stores and what the code fills or reads
    {18, 5, rt::ui::Kind::Ring, 7},
    {18, 95, rt::ui::Kind::Ring, 4},
    {18, 96, rt::ui::Kind::Ring, 3},
    {18, 98, rt::ui::Kind::Ring, 3},
    {18, 99, rt::ui::Kind::Ring, 3},
    {18, 100, rt::ui::Kind::Ring, 8},
    {18, 101, rt::ui::Kind::Ring, 43},
    {18, 102, rt::ui::Kind::Ring, 55},
    {18, 103, rt::ui::Kind::Ring, 53},
    {18, 110, rt::ui::Kind::Ring, 3},
    {18, 6, rt::ui::Kind::Ring, 0},
    {18, 7, rt::ui::Kind::Numeric, 0},
    {18, 23, rt::ui::Kind::Numeric, 0},
    {18, 49, rt::ui::Kind::Numeric, 0},
    {18, 91, rt::ui::Kind::TextBox, 0},
    {18, 113, rt::ui::Kind::TextMsg, 0},
    {18, 154, rt::ui::Kind::TextMsg, 0},
    {5, 2, rt::ui::Kind::Slider, 0},
    {5, 4, rt::ui::Kind::Led, 0},
    {9, 2, rt::ui::Kind::CommandButton, 0},
    {9, 5, rt::ui::Kind::TextMsg, 0},
};

// Every callback name the resource binds. Until the code that owns a
// callback registers it, the test registers a stub under its name: the
// `stub` column shows which are still stubs. A name the resource binds that
// is missing here, or listed in the wrong form, fails the test.
struct Binding { const char* name; CallbackForm form; bool stub; };
const Binding kBindings[] = {
    {"CloseAboutDialog", CallbackForm::Panel, true},
    {"CmFileNew", CallbackForm::Menu, true},        {"CmFileOpen", CallbackForm::Menu, true},
    {"CmSaveToFile", CallbackForm::Menu, true},     {"CmSendConfig", CallbackForm::Menu, true},
    {"CmRecFromDev", CallbackForm::Menu, true},     {"CmPrint", CallbackForm::Menu, true},
    {"ExitProgram", CallbackForm::Menu, true},      {"CmMeasDisplay", CallbackForm::Menu, true},
    {"CmMinMaxDisplay", CallbackForm::Menu, true},  {"CmMeanValueDisplay", CallbackForm::Menu, true},
    {"CmMetersDisplay", CallbackForm::Menu, true},  {"CmSimulation", CallbackForm::Menu, true},
    {"CmLoggerAcquisition", CallbackForm::Menu, true}, {"CmHarmonicsDisp", CallbackForm::Menu, true},
    {"CmSelInterface", CallbackForm::Menu, true},   {"CmDisplay", CallbackForm::Menu, true},
    {"CmGetVersionInfo", CallbackForm::Menu, true}, {"CmLangDeu", CallbackForm::Menu, true},
    {"CmLangEng", CallbackForm::Menu, true},        {"CmLangNed", CallbackForm::Menu, true},
    {"CmLangFra", CallbackForm::Menu, true},        {"CmHelpContents", CallbackForm::Menu, true},
    {"ShowAboutDialog", CallbackForm::Menu, true},
    {"CmOpenLoggerFile", CallbackForm::Menu, true}, {"CmStoreLoggerFile", CallbackForm::Menu, true},
    {"CmCloseLogDisplay", CallbackForm::Menu, true}, {"CmReadLoggerData", CallbackForm::Menu, true},
    {"CmExcelExport", CallbackForm::Menu, true},    {"CmDispLogData", CallbackForm::Menu, true},
    {"CmShowMinMax", CallbackForm::Menu, true},     {"CmLoggerReset", CallbackForm::Menu, true},
    // measurements window
    {"CmReadMeas", CallbackForm::Control, true},    {"CmPrintMeasData", CallbackForm::Control, true},
    {"CmCloseAcquisition", CallbackForm::Control, true},
    // main panel: its own editors, the digital outputs, the popups
    {"CmSelSystem", CallbackForm::Control, true},   {"CmCosPhiCorr", CallbackForm::Control, true},
    {"CmSelQMode", CallbackForm::Control, true},    {"CmUrPrim", CallbackForm::Control, true},
    {"CmUrSec", CallbackForm::Control, true},       {"CmIrPrim", CallbackForm::Control, true},
    {"CmIrSec", CallbackForm::Control, true},       {"CmReadDescr", CallbackForm::Control, true},
    {"CmSelDevBaudrate", CallbackForm::Control, true}, {"CmSelDevParity", CallbackForm::Control, true},
    {"CmSelDeviceAddr", CallbackForm::Control, true}, {"CmSelFreq", CallbackForm::Control, true},
    {"CmLockFreq", CallbackForm::Control, true},    {"CmSelDigOut", CallbackForm::Control, true},
    {"CmDigOutMeas", CallbackForm::Control, true},  {"CmDigOutLimit", CallbackForm::Control, true},
    {"CmDigOutPuls", CallbackForm::Control, true},  {"CmSelPulsUnit", CallbackForm::Control, true},
    {"CmSelBright", CallbackForm::Control, true},   {"CmDisplayDone", CallbackForm::Control, true},
    // main panel: model and modules, display and sync, mean values, logger
    {"CmSelI", CallbackForm::Control, true},        {"CmSelDeviceType", CallbackForm::Control, true},
    {"CmSelModuleType", CallbackForm::Control, true}, {"CmSelDispMode", CallbackForm::Control, true},
    {"CmLockDispMode", CallbackForm::Control, true}, {"CmSelRefreshTime", CallbackForm::Control, true},
    {"CmSelSyncMode", CallbackForm::Control, true}, {"CmSetSyncIntervall", CallbackForm::Control, true},
    {"CmSelHighLow", CallbackForm::Control, true},  {"CmDispMode", CallbackForm::Control, true},
    {"CmRestartInterval", CallbackForm::Control, true}, {"CmSelMean", CallbackForm::Control, true},
    {"CmSelLoggerMode", CallbackForm::Control, true}, {"CmSelLoggerMeas", CallbackForm::Control, true},
    {"CmSelMeanLogMeas", CallbackForm::Control, true}, {"CmSelMM", CallbackForm::Control, true},
    {"ResetLoggerKonf", CallbackForm::Control, true},
};

int stubCtrl(int, int, int, void*, int, int) { return 0; }
int stubPanel(int, int, void*, int, int) { return 0; }
void stubMenu(int, int, void*, int) {}

void registerStubs() {
    for (auto& b : kBindings) {
        if (!b.stub) continue;
        switch (b.form) {
        case CallbackForm::Control: rt::registerCallback(b.name, stubCtrl); break;
        case CallbackForm::Panel: rt::registerCallback(b.name, stubPanel); break;
        case CallbackForm::Menu: rt::registerCallback(b.name, stubMenu); break;
        }
    }
}

nlohmann::json readJson(const fs::path& p) {
    std::ifstream f(p);
    return nlohmann::json::parse(f);
}

class Resources : public ::testing::Test {
protected:
    void TearDown() override { rt::clearCallbackRegistry(); }
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

TEST_F(Resources, EveryPanelLoadsInEveryLanguage) {
    auto idx = rt::readResourceIndex(rt::resourcePath("MainPan.uir"));
    ASSERT_TRUE(idx);
    std::map<int, std::string> found;
    for (auto& e : idx->panels) found[e.id] = e.name;
    EXPECT_EQ(found, kPanels);
    for (int unused : {22, 24}) EXPECT_EQ(LoadPanel(0, "MainPan.uir", unused), UIE_BAD_RESOURCE_ID);

    std::map<int, std::set<std::string>> titles;
    for (const char* lang : kLanguages) {
        int bg = 0;
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 2, lang, &bg), 0) << lang;
        for (auto& [id, name] : kPanels) {
            int h = 0;
            ASSERT_EQ(LoadLocalizedPanel(bg, "MainPan.uir", id, lang, &h), 0) << name << " " << lang;
            EXPECT_FALSE(ui.title(h).empty()) << name << " " << lang;
            titles[id].insert(ui.title(h));
            EXPECT_EQ(rt::ui::panel(h)->name, name);
        }
        int mb = LoadLocalizedMenuBar(bg, "MainPan.uir", 2, lang);
        EXPECT_GT(mb, 0) << lang;
        EXPECT_GT(LoadLocalizedMenuBar(bg, "MainPan.uir", 1, lang), 0) << lang;
        DiscardPanel(bg);
    }
    EXPECT_GE(titles[7].size(), 4u);  // "Error" in four languages
    // The about panel loads without a language.
    int about = LoadPanel(0, "MainPan.uir", 1);
    EXPECT_GT(about, 0);
}

TEST_F(Resources, ControlsTheProgramUsesExistWithTheirKind) {
    for (auto& u : kControls) {
        int h = LoadPanel(0, "MainPan.uir", u.panel);
        ASSERT_GT(h, 0);
        const rt::ui::Control* c = rt::ui::control(h, u.ctrl);
        ASSERT_NE(c, nullptr) << "panel " << u.panel << " control " << u.ctrl;
        EXPECT_EQ(c->kind, u.kind) << "panel " << u.panel << " control " << u.ctrl;
        EXPECT_GE(static_cast<int>(c->items.size()), u.minItems) << "panel " << u.panel << " control " << u.ctrl;
        DiscardPanel(h);
    }
    int bg = LoadPanel(0, "MainPan.uir", 2);
    EXPECT_FALSE(ui.ctrlVisible(bg, 5));  // a text table, never shown
}

TEST_F(Resources, EveryBoundCallbackNameResolves) {
    registerStubs();
    auto unbound = rt::test::unboundCallbacks();
    for (auto& u : unbound) ADD_FAILURE() << u.where << ": " << u.name;
    std::set<std::pair<std::string, int>> listed;
    for (auto& b : kBindings) listed.insert({b.name, static_cast<int>(b.form)});
    for (auto& [name, form] : rt::test::boundCallbackNames())
        EXPECT_TRUE(listed.count({name, static_cast<int>(form)})) << name << " is bound but not listed";
    // Without the registrations every name is reported.
    rt::clearCallbackRegistry();
    EXPECT_GE(rt::test::unboundCallbacks().size(), std::size(kBindings));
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
            std::string id = std::to_string(pe["id"].get<int>());
            ASSERT_TRUE(idx["panels"].contains(id)) << lang << " panel " << id;
            auto texts = readJson(lwl.parent_path() / idx["panels"][id].get<std::string>());
            EXPECT_EQ(texts["panel"].get<int>(), pe["id"].get<int>());
            auto panel = readJson(dir / pe["file"].get<std::string>());
            for (auto& [cid, ct] : texts["controls"].items()) {
                const nlohmann::json* ctrl = nullptr;
                for (auto& c : panel["controls"])
                    if (std::to_string(c["id"].get<int>()) == cid) ctrl = &c;
                ASSERT_NE(ctrl, nullptr) << lang << " panel " << id << ": no control " << cid;
                if (ct.contains("items")) {
                    EXPECT_EQ(ct["items"].size(), (*ctrl)["items"].size()) << lang << " panel " << id << " ring " << cid;
                }
            }
        }
        for (auto& me : uir["menuBars"]) {
            std::string id = std::to_string(me["id"].get<int>());
            ASSERT_TRUE(idx["menuBars"].contains(id)) << lang << " menu bar " << id;
            auto texts = readJson(lwl.parent_path() / idx["menuBars"][id].get<std::string>());
            auto bar = readJson(dir / me["file"].get<std::string>());
            std::set<std::string> ids;
            std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& items) {
                for (auto& i : items) {
                    ids.insert(std::to_string(i["id"].get<int>()));
                    if (i.contains("items")) walk(i["items"]);
                }
            };
            walk(bar["menus"]);
            for (auto& [iid, t] : texts["items"].items()) EXPECT_TRUE(ids.count(iid)) << lang << " menu item " << iid;
        }
    }
}

TEST_F(Resources, TextsFollowTheLanguage) {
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
        DiscardPanel(h);
    }
    // Items 41..44 of the main menu carry the language callbacks.
    int mb = GetPanelMenuBar(bg);
    const rt::ui::MenuBar* m = rt::ui::menuBar(mb);
    ASSERT_NE(m, nullptr);
    const char* langCb[] = {"CmLangDeu", "CmLangEng", "CmLangNed", "CmLangFra"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->find(41 + i)->callbackName, langCb[i]);
    // The logger menu bar's items.
    int lm = LoadLocalizedMenuBar(bg, "MainPan.uir", 1, "lang/kolveng.lwl");
    for (int item : {3, 5, 7, 9, 11, 13, 15, 17}) EXPECT_NE(rt::ui::menuBar(lm)->find(item), nullptr) << item;
}

// A folder with a resource of our own, for the format's corners.
class OwnResource : public Resources {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kolv-ui-" + std::to_string(::getpid()));
        fs::create_directories(dir / "panels");
        fs::create_directories(dir / "lang" / "eng");
        write("MainPan.uir", R"({"format": "kolvdesk-uir 1",
            "panels": [{"id": 1, "name": "PnlTest", "file": "panels/01.json"},
                       {"id": 2, "name": "PnlBroken", "file": "panels/02.json"},
                       {"id": 3, "name": "PnlBadKind", "file": "panels/03.json"},
                       {"id": 4, "name": "PnlMissing", "file": "panels/04.json"}],
            "menuBars": []})");
        write("panels/01.json", R"({"id": 1, "name": "PnlTest", "title": "Own title",
            "controls": [
              {"id": 2, "kind": "ring", "label": "Ring", "items": [{"label": "a", "value": 10}, {"label": "b", "value": 20}], "index": 1},
              {"id": 3, "kind": "numeric", "dataType": "int", "min": 0, "max": 63, "value": 70},
              {"id": 4, "kind": "timer", "interval": 2.0, "enabled": true, "callback": "OwnTick"},
              {"id": 5, "kind": "textmsg", "value": "own text", "attrs": {"686": 9, "682": "NIDialog"}},
              {"id": 6, "kind": "table", "rows": 6, "cols": 15, "cellType": "numeric"},
              {"id": 7, "kind": "listbox", "items": ["line 1", "line 2"], "attrs": {"821": 10}}
            ]})");
        write("panels/02.json", R"({"id": 2, "controls": [ {"id": 2, "kind": "ring" )");
        write("panels/03.json", R"({"id": 3, "controls": [{"id": 2, "kind": "hologram"}]})");
        write("lang/own.lwl", R"({"format": "kolvdesk-lwl 1", "panels": {"1": "eng/01.json"}, "menuBars": {}})");
        write("lang/eng/01.json", R"({"panel": 1, "title": "Translated",
            "controls": {"2": {"items": ["A"]}, "5": {"value": "translated text"}}})");
        setenv("KOLVDESK_PROJECT_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KOLVDESK_PROJECT_DIR");
        rt::clearResourceCache();
        fs::remove_all(dir);
        Resources::TearDown();
    }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream f(dir / rel);
        f << text;
    }
    fs::path dir;
};

int ownTicks = 0;

TEST_F(OwnResource, ProjectDirAndTheFormat) {
    EXPECT_EQ(rt::projectDir(), dir.string());
    ownTicks = 0;
    rt::registerCallback("OwnTick", +[](int, int, int event, void*, int, int) {
        if (event == EVENT_TIMER_TICK) ++ownTicks;
        return 0;
    });
    int h = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 1, "lang/own.lwl", &h), 0);
    EXPECT_EQ(ui.title(h), "Translated");
    EXPECT_EQ(ui.itemLabels(h, 2), (std::vector<std::string>{"A", "b"}));  // item 1 falls back
    EXPECT_EQ(ui.intVal(h, 2), 20);
    EXPECT_EQ(ui.intVal(h, 3), 63);                  // coerced into its range
    EXPECT_EQ(ui.intAttr(h, 3, ATTR_MAX_VALUE), 63);
    EXPECT_EQ(ui.text(h, 5), "translated text");
    EXPECT_EQ(ui.intAttr(h, 5, ATTR_TEXT_POINT_SIZE), 9);
    EXPECT_EQ(ui.textAttr(h, 5, ATTR_TEXT_FONT), "NIDialog");
    int rows = 0, cols = 0;
    GetNumTableRows(h, 6, &rows);
    GetNumTableColumns(h, 6, &cols);
    EXPECT_EQ(rows * 100 + cols, 615);
    EXPECT_GT(ui.intAttr(h, 7, ATTR_HEIGHT), 100);
    EXPECT_EQ(ui.text(h, 7), "line 1");
    // A timer the resource loads enabled ticks.
    ui.advance(4.5);
    EXPECT_EQ(ownTicks, 2);
    // Without the language: the resource's own texts.
    int plain = LoadPanel(0, "MainPan.uir", 1);
    EXPECT_EQ(ui.title(plain), "Own title");
    EXPECT_EQ(ui.text(plain, 5), "own text");
}

TEST_F(OwnResource, BadFilesGiveClearErrors) {
    int h = 0;
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 2), UIE_BAD_FORMAT);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 3), UIE_BAD_FORMAT);
    EXPECT_NE(rt::lastResourceError().find("hologram"), std::string::npos);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 4), UIE_FILE);
    EXPECT_EQ(LoadPanel(0, "MainPan.uir", 9), UIE_BAD_RESOURCE_ID);
    EXPECT_EQ(LoadPanel(0, "NoSuch.uir", 1), UIE_FILE);
    EXPECT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 1, "lang/none.lwl", &h), UIE_FILE);
    EXPECT_EQ(LoadPanel(12345, "MainPan.uir", 1), UIE_BAD_PANEL);
    EXPECT_TRUE(rt::ui::panels().empty());
}

}  // namespace
