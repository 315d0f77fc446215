// The message and progress panels, driven headless like a user: answers by
// button, check box and close box, stacked popups, the progress popup's life,
// the fixed box for a panel that cannot be loaded, and the message texts of
// every language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Kolv.h"
#include "link/Messages.h"
#include "runtime/clock.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/messages.h"

namespace {

using kolv::test::MessageCall;

// The order matters to EveryPairHasItsTextInEveryLanguage: its results follow this list, and it
// takes index 1 as the English text to compare the others with.
const char* const kLanguages[] = {"lang\\kolvdeu.lwl", "lang\\kolveng.lwl", "lang\\kolvned.lwl", "lang\\kolvfra.lwl"};

// Every (heading, text) pair the program shows with Error and with Warnung.
const std::vector<std::pair<int, int>> kErrorPairs = {
    {0, 0}, {0, 1},  {0, 2},  {0, 4},  {2, 5},  {3, 6},  {4, 7},   {4, 8},   {7, 8},   {7, 10},
    {8, 2}, {8, 11}, {8, 13}, {8, 14}, {9, 16}, {10, 2}, {11, 17}, {12, 18}, {13, 19}, {14, 20}};
const std::vector<std::pair<int, int>> kWarningPairs = {{0, 0}, {1, 1}, {2, 2}, {3, 3},
                                                        {4, 4}, {5, 5}, {6, 6}, {7, 7}};

// Gives 0 for a handle that has no panel, so comparing the result with 7, 15, 28 or 29 just fails
// when no popup is up.
int resourceIdOf(int panel) {
    const rt::ui::Panel* p = rt::ui::panel(panel);
    return p ? p->resourceId : 0;
}

// Members are built in this order and destroyed in reverse: the fake clock is in place before the
// driver exists, and the log, which is given the driver, goes before it does.
class Messages : public ::testing::Test {
public:
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    kolv::test::MessageLog log{ui};
    int mainPanel = 0;

    void SetUp() override {
        kolv::ResetProgramState();
        kolv::test::messageLog().clear();
        // TransferWindow keeps its open panel in this global between calls, so a handle from an
        // earlier test must not reach the next one.
        kolv::pHandle = 0;
        kolv::MessageLanguageFile = "lang\\kolveng.lwl";
        // The tests expect message popups to have this panel as parent, so it is created and
        // displayed before any message is asked for.
        mainPanel = NewPanel(0, "Main", 0, 0, 600, 800);
        ASSERT_GT(mainPanel, 0);
        ASSERT_EQ(DisplayPanel(mainPanel), 0);
    }
    void TearDown() override {
        EXPECT_EQ(ui.pendingSteps(), 0u) << "an answer was queued but never asked for";
        // Some tests switch the language; this puts English back for whatever runs next in the
        // same process.
        kolv::MessageLanguageFile = "lang\\kolveng.lwl";
    }

    // Queues a look at the popup of that resource id once it is up.
    void whenUp(int resourceId, std::function<void(int popup)> look) {
        // The popup does not exist yet when the step is queued, so its handle is looked up when
        // the step runs. The second function holds the step back until a panel of that resource id
        // is on top. Both capture by value because they run after whenUp has returned.
        ui.then([look] { look(rt::ui::topPopup()); },
                [resourceId] { return resourceIdOf(rt::ui::topPopup()) == resourceId; });
    }
    void closeBoxOf(int resourceId) {
        whenUp(resourceId, [this](int p) { ui.closeBox(p); });
    }
    // No message panel is left behind: only the main panel (and a progress panel when open).
    void expectNoMessagePanels() {
        // 7 is the panel of Error, 15 that of Logger_Warnung and 29 that of Warnung. The progress
        // panel, 28, is left out on purpose because it may legitimately be open.
        for (int p : rt::ui::panels()) {
            int id = resourceIdOf(p);
            EXPECT_TRUE(id != 7 && id != 15 && id != 29) << "panel " << id << " left loaded";
        }
    }
};

// ---- Warnung ---------------------------------------------------------------

TEST_F(Messages, WarnungIsYesOnlyForButton4) {
    const struct {
        const char* how;
        std::function<void(Messages&)> answer;
        int result;
    } cases[] = {
        {"button 4 (yes)", [](Messages& t) { t.ui.answerPanel(29, 4); }, 1},
        {"button 5 (no)", [](Messages& t) { t.ui.answerPanel(29, 5); }, 0},
        {"close box", [](Messages& t) { t.closeBoxOf(29); }, 0},
        {"Enter", [](Messages& t) { t.whenUp(29, [&t](int p) { t.ui.key(p, 0, VAL_ENTER_VKEY); }); }, 1},
        {"Escape", [](Messages& t) { t.whenUp(29, [&t](int p) { t.ui.key(p, 0, VAL_ESC_VKEY); }); }, 0},
    };
    for (const auto& c : cases) {
        kolv::test::messageLog().clear();
        // The answer has to be queued first: Warnung returns only once its popup has been
        // answered, so nothing after the call could supply it.
        c.answer(*this);
        EXPECT_EQ(kolv::Warnung(3, 3), c.result) << c.how;
        EXPECT_EQ(ui.topPopup(), 0) << c.how;
        expectNoMessagePanels();
        EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Warnung", 3, 3, 0.0}})) << c.how;
    }
}

TEST_F(Messages, WarnungShowsItsPairModalOverTheActivePanel) {
    whenUp(29, [this](int p) {
        EXPECT_EQ(ui.shown(p, 3), "Firmware version");
        EXPECT_NE(ui.shown(p, 2).find("firmware 3.00"), std::string::npos) << ui.shown(p, 2);
        EXPECT_EQ(GetActiveCtrl(p), 4);
        // Starts at -1 so that a failed read of the attribute cannot pass for the expected 0.
        int style = -1;
        GetPanelAttribute(p, ATTR_POPUP_STYLE, &style);
        EXPECT_EQ(style, 0);
        EXPECT_EQ(rt::ui::panel(p)->parent, mainPanel);
        EXPECT_FALSE(rt::ui::acceptsInput(mainPanel));
        // The step must end with an answer of its own, or Warnung would go on waiting after the
        // checks.
        ui.commit(p, 4);
    });
    EXPECT_EQ(kolv::Warnung(5, 5), 1);
}

// ---- Error -------------------------------------------------------------------

TEST_F(Messages, ErrorIsAnsweredByOkTheCloseBoxOrEscape) {
    // Error has just one result: OK, the close box and Escape all give 1, so the three rounds
    // differ only in how the popup is left.
    ui.answerPanel(7, 4);
    EXPECT_EQ(kolv::Error(8, 11), 1);
    closeBoxOf(7);
    EXPECT_EQ(kolv::Error(0, 2), 1);
    whenUp(7, [this](int p) { ui.key(p, 0, VAL_ESC_VKEY); });
    EXPECT_EQ(kolv::Error(8, 11), 1);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{
                                            {"Error", 8, 11, 0.0}, {"Error", 0, 2, 0.0}, {"Error", 8, 11, 0.0}}));
    EXPECT_EQ(ui.topPopup(), 0);
    expectNoMessagePanels();
}

TEST_F(Messages, ErrorStacksOverTheProgressPopupAndLeavesIt) {
    // The first argument picks the action: 0 opens the progress popup, 2 sets its value and 1
    // closes it. Opening returns with the popup still up, so Error then has something to stack on.
    kolv::TransferWindow(0, 0, 0.0);
    int progress = kolv::pHandle;
    ASSERT_GT(progress, 0);
    whenUp(7, [this, progress](int p) {
        // The list runs from the bottom popup to the top one, so the error box must come last.
        EXPECT_EQ(ui.popups(), (std::vector<int>{progress, p}));
        // Not a child of the small progress panel: it would be cut off and go with it.
        EXPECT_EQ(rt::ui::panel(p)->parent, mainPanel);
        ui.commit(p, 4);
    });
    EXPECT_EQ(kolv::Error(0, 4), 1);
    EXPECT_EQ(ui.popups(), (std::vector<int>{progress}));
    kolv::TransferWindow(1, 0, 0.0);
    EXPECT_EQ(ui.topPopup(), 0);
}

// A timer keeps ticking under the error popup; a question it asks stacks on
// top, and each wait takes only the answers of its own popup.
int nestedAnswer = -1;
int askFromTimer(int panel, int ctrl, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    // Warnung waits inside this callback and events go on being handled meanwhile. Without
    // switching the timer off first, a further tick could ask the question again on top of itself.
    SetCtrlAttribute(panel, ctrl, ATTR_ENABLED, 0);
    nestedAnswer = kolv::Warnung(1, 1);
    return 0;
}

// Three steps run in turn while Error waits: the first starts the timer, the second answers the
// question the tick brings up, and the third confirms the error once panel 7 is on top again.
TEST_F(Messages, NestedQuestionTakesOnlyItsOwnAnswers) {
    nestedAnswer = -1;
    int timer = NewCtrl(mainPanel, CTRL_TIMER, "", 0, 0);
    ASSERT_GT(timer, 0);
    InstallCtrlCallback(mainPanel, timer, askFromTimer, nullptr);
    SetCtrlAttribute(mainPanel, timer, ATTR_INTERVAL, 1.0);
    // The steps capture this by reference, which works because they run inside the Error call
    // below, while this frame is still alive.
    int errorPopup = 0;
    whenUp(7, [this, timer, &errorPopup](int p) {
        errorPopup = p;
        SetCtrlAttribute(mainPanel, timer, ATTR_ENABLED, 1);  // the question comes in a second
    });
    whenUp(29, [this, &errorPopup](int p) {
        EXPECT_EQ(ui.popups(), (std::vector<int>{errorPopup, p}));
        // The error popup below is shut out; its OK answers neither wait.
        EXPECT_FALSE(rt::ui::acceptsInput(errorPopup));
        // This commit goes to the blocked popup. If it were taken as an answer, Error would end
        // early and the answer queued for panel 7 would be left over, which TearDown reports.
        ui.commit(errorPopup, 4);
        ui.commit(p, 4);
    });
    ui.answerPanel(7, 4);
    EXPECT_EQ(kolv::Error(2, 5), 1);
    EXPECT_EQ(nestedAnswer, 1);
    // Error comes first although it is answered last, so the log follows the order of the calls
    // and not that of the answers.
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 2, 5, 0.0}, {"Warnung", 1, 1, 0.0}}));
    EXPECT_EQ(ui.topPopup(), 0);
    expectNoMessagePanels();
}

// ---- Logger_Warnung ----------------------------------------------------------------

TEST_F(Messages, LoggerWarnungAnswers) {
    // The tick counts only together with OK, where it turns Keep into Reset. Cancel and the close
    // box give Cancel even with the box ticked.
    const struct {
        const char* how;
        bool tick;     // tick box 8 (by a commit on it) before answering
        int answer;    // control committed, 0 = close box
        int result;
    } cases[] = {
        {"OK", false, 4, kolv::LoggerWarnKeep},
        {"OK with the box ticked", true, 4, kolv::LoggerWarnReset},
        {"cancel", false, 5, kolv::LoggerWarnCancel},
        {"cancel with the box ticked", true, 5, kolv::LoggerWarnCancel},
        {"close box with the box ticked", true, 0, kolv::LoggerWarnCancel},
    };
    for (const auto& c : cases) {
        whenUp(15, [this, c](int p) {
            EXPECT_EQ(GetActiveCtrl(p), 4);
            EXPECT_FALSE(ui.shown(p, 3).empty());
            EXPECT_FALSE(ui.shown(p, 2).empty());
            // A commit of the check box is no answer: the wait goes on.
            if (c.tick) ui.commit(p, 8, 1);
            // With answer 0 there is no control to commit, and the close box is used instead.
            if (c.answer)
                ui.commit(p, c.answer);
            else
                ui.closeBox(p);
        });
        EXPECT_EQ(kolv::Logger_Warnung(), c.result) << c.how;
        EXPECT_EQ(ui.topPopup(), 0) << c.how;
        expectNoMessagePanels();
    }
}

// ---- TransferWindow ------------------------------------------------------------

TEST_F(Messages, ProgressOpenSetCloseOpenLeavesOneFreshPanel) {
    kolv::TransferWindow(0, 0, 0.0);
    // The handle is saved because closing sets pHandle back to 0, and the checks below still need
    // to ask about the old panel.
    int first = kolv::pHandle;
    ASSERT_GT(first, 0);
    EXPECT_EQ(ui.topPopup(), first);
    EXPECT_EQ(rt::ui::panel(first)->parent, mainPanel);
    kolv::TransferWindow(2, 60, 0.0);
    EXPECT_EQ(ui.intVal(first, 2), 60);
    kolv::TransferWindow(1, 0, 0.0);
    EXPECT_EQ(kolv::pHandle, 0);
    EXPECT_FALSE(ui.exists(first));
    EXPECT_EQ(ui.topPopup(), 0);
    kolv::TransferWindow(0, 0, 0.0);
    int second = kolv::pHandle;
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    // The first panel stood at 60 when it was closed; the new one has to begin at 0 again.
    EXPECT_EQ(ui.intVal(second, 2), 0);
    EXPECT_EQ(ui.popups(), (std::vector<int>{second}));
    int progressPanels = 0;
    // The comparison adds 1 for a progress panel and 0 for any other, so the sum is the number of
    // panels with resource id 28 still loaded.
    for (int p : rt::ui::panels()) progressPanels += resourceIdOf(p) == 28;
    EXPECT_EQ(progressPanels, 1);
    kolv::TransferWindow(1, 0, 0.0);
    // The value set lands in the last field, not the third: TransferWindow(2, 60, 0.0) is logged
    // as 2, 0, 60.0.
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"TransferWindow", 0, 0, 0.0},
                                                     {"TransferWindow", 2, 0, 60.0},
                                                     {"TransferWindow", 1, 0, 0.0},
                                                     {"TransferWindow", 0, 0, 0.0},
                                                     {"TransferWindow", 1, 0, 0.0}}));
}

TEST_F(Messages, ProgressOpenTwiceReusesAndCloseWithNoneOpenDoesNothing) {
    // Closing with none open leaves other popups alone.
    int other = NewPanel(mainPanel, "other", 0, 0, 100, 100);
    // Another popup is put on top so that a close or a set with no progress panel open would show
    // if it touched whatever popup happens to be there.
    InstallPopup(other);
    kolv::TransferWindow(1, 0, 0.0);
    kolv::TransferWindow(2, 50, 0.0);
    EXPECT_EQ(ui.popups(), (std::vector<int>{other}));
    // Takes the popup off the stack but leaves its panel loaded, which the last check of this test
    // relies on.
    RemovePopup(0);

    kolv::TransferWindow(0, 0, 0.0);
    int h = kolv::pHandle;
    kolv::TransferWindow(2, 100, 0.0);
    // Opening while already open keeps the same handle and sets the value from 100 back to 0.
    kolv::TransferWindow(0, 0, 0.0);
    EXPECT_EQ(kolv::pHandle, h);
    EXPECT_EQ(ui.intVal(h, 2), 0);
    EXPECT_EQ(ui.popups(), (std::vector<int>{h}));
    kolv::TransferWindow(1, 0, 0.0);
    kolv::TransferWindow(1, 0, 0.0);
    EXPECT_EQ(ui.popups(), std::vector<int>{});
    EXPECT_TRUE(ui.exists(other));
}

TEST_F(Messages, ProgressWaitsItsDelayOnTheClock) {
    // Time is read from the fixture's fake clock, so the delay of 1.5 seconds is measured without
    // the test really waiting for it.
    double t0 = rt::clock().monotonic();
    kolv::TransferWindow(0, 0, 1.5);
    EXPECT_NEAR(rt::clock().monotonic() - t0, 1.5, 1e-6);
    kolv::TransferWindow(1, 0, 0.0);
}

// ---- panels that cannot be shown ------------------------------------------------

TEST_F(Messages, UnloadablePanelGivesAFixedBoxThatAnswersNo) {
    // A program folder without the resource file.
    testutil::TempDir empty;
    setenv("KOLVDESK_PROJECT_DIR", empty.path().c_str(), 1);
    // Unsets the variable on every way out, including the early return of a failed ASSERT, so
    // later tests find their resource file again.
    struct Restore { ~Restore() { unsetenv("KOLVDESK_PROJECT_DIR"); } } restore;
    // Nothing waits for a commit (the driver would throw Stuck), so no commit
    // of another panel can be taken for the answer.
    int yes = NewCtrl(mainPanel, CTRL_COMMAND_BUTTON, "Yes", 0, 0);
    // One confirmation for each of the three calls below, as each falls back to its own fixed box.
    ui.answerMessage();
    ui.answerMessage();
    ui.answerMessage();
    // With no panel to ask on, a question counts as declined and the logger warning as cancelled,
    // while Error still returns its usual 1.
    EXPECT_EQ(kolv::Warnung(0, 0), 0);
    EXPECT_EQ(kolv::Logger_Warnung(), kolv::LoggerWarnCancel);
    EXPECT_EQ(kolv::Error(0, 2), 1);
    ASSERT_EQ(ui.messages().size(), 3u);
    // The fixed box names the message by its heading and text numbers, here 0/0, since the real
    // text could not be loaded.
    EXPECT_NE(ui.messages()[0].text.find("0/0"), std::string::npos) << ui.messages()[0].text;
    EXPECT_NE(ui.messages()[0].text.find("No"), std::string::npos) << ui.messages()[0].text;
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
    EXPECT_EQ(ui.topPopup(), 0);
    expectNoMessagePanels();
    EXPECT_TRUE(ui.commit(mainPanel, yes));  // the main panel takes input again

    // The progress popup is simply left out.
    kolv::TransferWindow(0, 0, 0.0);
    // A failed open leaves the handle at 0, so the set and the close that follow find no panel and
    // do nothing.
    EXPECT_EQ(kolv::pHandle, 0);
    kolv::TransferWindow(2, 50, 0.0);
    kolv::TransferWindow(1, 0, 0.0);
    EXPECT_EQ(ui.topPopup(), 0);
}

TEST_F(Messages, MissingLanguageFileShowsTheEnglishTexts) {
    kolv::MessageLanguageFile = "lang\\missing.lwl";
    whenUp(29, [this](int p) {
        EXPECT_EQ(ui.shown(p, 3), "Data logger");
        ui.commit(p, 4);
    });
    EXPECT_EQ(kolv::Warnung(3, 3), 1);
    // An empty list means the normal panel was used: a missing language file costs the translation
    // but does not lead to the fixed box.
    EXPECT_TRUE(ui.messages().empty());
}

// Covers both ends, a text number far too high and a negative heading. The results match those for
// a panel that cannot be loaded: 0 for the question, 1 for the error.
TEST_F(Messages, IndexOutsideTheRingGivesTheFixedBox) {
    ui.answerMessage();
    ui.answerMessage();
    EXPECT_EQ(kolv::Warnung(3, 99), 0);
    EXPECT_EQ(kolv::Error(-1, 0), 1);
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_NE(ui.messages()[0].text.find("3/99"), std::string::npos);
    EXPECT_EQ(ui.topPopup(), 0);
    expectNoMessagePanels();
}

// ---- the texts ------------------------------------------------------------------

struct Shown { std::string heading, text; };

// Shows one message and returns what its panel displayed. The queued step runs inside the blocking
// call further down, so it can fill the local result by reference before the function returns it.
Shown showPair(rt::test::Driver& ui, int panelId, int heading, int text) {
    Shown s;
    ui.then(
        [&] {
            int p = rt::ui::topPopup();
            // Read before the commit, because the panel is gone once the message has been
            // answered.
            s = {ui.shown(p, 3), ui.shown(p, 2)};
            ui.commit(p, 4);
        },
        [panelId] { return resourceIdOf(rt::ui::topPopup()) == panelId; });
    // Any panel id other than 7 and 29 ends up at Logger_Warnung, which takes no numbers, so
    // heading and text are ignored there.
    if (panelId == 7) kolv::Error(heading, text);
    else if (panelId == 29) kolv::Warnung(heading, text);
    else kolv::Logger_Warnung();
    return s;
}

TEST_F(Messages, EveryPairHasItsTextInEveryLanguage) {
    // Logger_Warnung has no pairs of its own; the single 0, 0 entry only makes the loop run once
    // for it.
    const struct { int panel; std::vector<std::pair<int, int>> pairs; } sets[] = {
        {7, kErrorPairs}, {29, kWarningPairs}, {15, {{0, 0}}}};
    for (const auto& set : sets) {
        for (auto [heading, text] : set.pairs) {
            std::vector<Shown> byLanguage;
            for (const char* lang : kLanguages) {
                // Switching the global is enough, since the next message shown already uses the
                // new file.
                kolv::MessageLanguageFile = lang;
                Shown s = showPair(ui, set.panel, heading, text);
                EXPECT_FALSE(s.heading.empty()) << lang << " panel " << set.panel << " " << heading << "," << text;
                // More than 10 bytes are asked for, so a stub or a stray label does not pass as a
                // message text.
                EXPECT_GT(s.text.size(), 10u) << lang << " panel " << set.panel << " " << heading << "," << text;
                byLanguage.push_back(s);
            }
            // Translated: the German, Dutch and French texts are not the English one.
            for (size_t i : {0u, 2u, 3u})
                EXPECT_NE(byLanguage[i].text, byLanguage[1].text)
                    << kLanguages[i] << " panel " << set.panel << " " << heading << "," << text;
        }
    }
    // A fixed box would have been recorded here, so the empty list shows that the texts above came
    // from the real panels.
    EXPECT_EQ(ui.messages().size(), 0u) << "every panel loaded in every language";
}

TEST_F(Messages, TheLanguageChangesTheTextWithoutAnyOtherChange) {
    kolv::MessageLanguageFile = "lang\\kolvdeu.lwl";
    Shown de = showPair(ui, 7, 0, 2);
    kolv::MessageLanguageFile = "lang\\kolvfra.lwl";
    Shown fr = showPair(ui, 7, 0, 2);
    EXPECT_EQ(de.heading, "Serielle Schnittstelle");
    EXPECT_EQ(fr.heading, "Interface série");
    EXPECT_NE(de.text, fr.text);
}

// ---- the answers of the test support ----------------------------------------------

// What the link tests rely on: the message panels are shown and answered as a
// user who confirms every error and declines every question, and each is
// logged with the message it showed.
TEST(MessagesAnsweredByDefault, ErrorsConfirmedQuestionsDeclined) {
    // Built by hand instead of with the fixture, whose log is created without AnswerByDefault.
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    kolv::test::MessageLog log{ui, kolv::test::AnswerByDefault};
    kolv::ResetProgramState();
    kolv::MessageLanguageFile = "lang\\kolveng.lwl";
    const int main = NewPanel(0, "Main", 0, 0, 600, 800);
    DisplayPanel(main);
    // No step is queued for these three calls; the answers come from the log object, which
    // confirms the error and declines both questions.
    EXPECT_EQ(kolv::Error(0, 2), 1);
    EXPECT_EQ(kolv::Warnung(4, 4), 0);
    EXPECT_EQ(kolv::Logger_Warnung(), kolv::LoggerWarnCancel);
    EXPECT_EQ(rt::ui::topPopup(), 0);
    for (int p : rt::ui::panels()) EXPECT_EQ(p, main) << "a message panel was left loaded";
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{
                                {"Error", 0, 2, 0.0}, {"Warnung", 4, 4, 0.0}, {"Logger_Warnung", 0, 0, 0.0}}));
    EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
