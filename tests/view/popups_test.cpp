// Modal popups stack; only the top one takes input.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <vector>

#include "support.h"

namespace {

using viewtest::ViewTest;

// Panels whose button was committed, in the order the callbacks ran. It outlives a single test, so
// a test that reads it clears it first.
std::vector<int> gPanels;
int Record(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) gPanels.push_back(panel);
    return 0;
}

class Popups : public ViewTest {
protected:
    // Only builds the panel and its button; the caller shows it with DisplayPanel or InstallPopup.
    // The button's id comes back through btn.
    int make(int parent, const char* title, int* btn) {
        int h = NewPanel(parent, title, 100, 100, 150, 250);
        *btn = NewCtrl(h, CTRL_COMMAND_BUTTON, "OK", 40, 40);
        InstallCtrlCallback(h, *btn, Record, nullptr);
        return h;
    }
    // The callback has its turn in rt::dispatchPending(), which the tests call before they look at
    // gPanels. A failed ASSERT here leaves only this helper; the test itself runs on.
    void click(int panel, int btn) {
        auto* b = qobject_cast<QPushButton*>(rt::qt::controlWidget(panel, btn));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(Popups, OnlyTheTopPopupTakesInput) {
    gPanels.clear();
    int mainBtn = 0, aBtn = 0, bBtn = 0;
    int main = make(0, "Main", &mainBtn);
    DisplayPanel(main);
    int a = make(main, "Interface", &aBtn);   // loaded as a child of the active panel
    int b = make(a, "Busy", &bBtn);
    ASSERT_EQ(InstallPopup(a), 0);
    QWidget* aw = rt::qt::panelWidget(a);
    // The panel was made as a child of the main panel, yet as a popup it must be a window of its
    // own.
    EXPECT_TRUE(aw->isWindow());
    EXPECT_TRUE(aw->isVisible());
    EXPECT_EQ(aw->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), aw);

    // Input on the main panel goes nowhere, also when posted straight to the model.
    QTest::mouseClick(qobject_cast<QPushButton*>(rt::qt::controlWidget(main, mainBtn)), Qt::LeftButton);
    // Without this call the list would be empty merely because nothing had been dispatched yet.
    rt::dispatchPending();
    EXPECT_TRUE(gPanels.empty());

    ASSERT_EQ(InstallPopup(b), 0);
    QWidget* bw = rt::qt::panelWidget(b);
    EXPECT_EQ(QApplication::activeModalWidget(), bw);
    // The interface popup is itself a popup, but it now lies under the busy one and has to be as
    // deaf as the main panel.
    QTest::mouseClick(qobject_cast<QPushButton*>(rt::qt::controlWidget(a, aBtn)), Qt::LeftButton);
    rt::dispatchPending();
    EXPECT_TRUE(gPanels.empty());
    click(b, bBtn);
    rt::dispatchPending();
    // Just b: the two clicks made on blocked panels were dropped, not kept for later.
    ASSERT_EQ(gPanels, std::vector<int>{b});

    // The busy popup goes: the interface popup takes input again.
    ASSERT_EQ(RemovePopup(0), 0);
    EXPECT_FALSE(bw->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), aw);
    click(a, aBtn);
    rt::dispatchPending();
    ASSERT_EQ(gPanels, (std::vector<int>{b, a}));

    ASSERT_EQ(RemovePopup(0), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    click(main, mainBtn);
    rt::dispatchPending();
    ASSERT_EQ(gPanels, (std::vector<int>{b, a, main}));
}

// A question popup draws Yes as its default button; Escape on it is No,
// Enter is the button that has the keyboard, Enter in the text of a popup
// with a text field is OK.
TEST_F(Popups, EnterAndEscapeAnswerAndTheDefaultButtonLooksSo) {
    std::vector<int> commits;
    // The plus turns the lambda into a plain function pointer. It cannot capture anything for that
    // reason, so the list arrives through the callback data.
    auto recordCtrl = +[](int, int ctrl, int event, void* data, int, int) {
        if (event == EVENT_COMMIT) static_cast<std::vector<int>*>(data)->push_back(ctrl);
        return 0;
    };
    // committed lists the control ids in the order of their commits. In the password popup Enter
    // commits the field 4 first and then the button 2, whereas Escape commits button 3 alone,
    // although text was typed into the field.
    struct Case {
        const char* what;
        int resourceId;
        int focus;   // the control with the keyboard
        Qt::Key key;
        std::vector<int> committed;
    } cases[] = {
        {"Escape on Yes", 29, 4, Qt::Key_Escape, {5}},
        {"Enter on Yes", 29, 4, Qt::Key_Return, {4}},
        {"Enter on No", 29, 5, Qt::Key_Enter, {5}},
        {"Enter in the password", 23, 4, Qt::Key_Return, {4, 2}},
        {"Escape in the password", 23, 4, Qt::Key_Escape, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commits.clear();
        int h = LoadPanel(0, "MainPan.uir", c.resourceId);
        ASSERT_GT(h, 0);
        // Every control reports, not just the two buttons, so an unexpected commit shows up in the
        // list as well.
        for (const auto& ctrl : rt::ui::panel(h)->controls)
            InstallCtrlCallback(h, ctrl->id, recordCtrl, &commits);
        ASSERT_EQ(InstallPopup(h), 0);
        SetActiveCtrl(h, c.focus);
        rt::dispatchPending();
        const int yes = c.resourceId == 29 ? 4 : 2, no = c.resourceId == 29 ? 5 : 3;
        auto* yesButton = qobject_cast<QPushButton*>(rt::qt::controlWidget(h, yes));
        auto* noButton = qobject_cast<QPushButton*>(rt::qt::controlWidget(h, no));
        ASSERT_TRUE(yesButton && noButton);
        EXPECT_TRUE(yesButton->isDefault());
        EXPECT_FALSE(noButton->isDefault());
        QWidget* focus = rt::qt::controlWidget(h, c.focus);
        // A widget gets the keyboard only in the active window, so the window is activated before
        // setFocus().
        QApplication::setActiveWindow(rt::qt::panelWidget(h));
        focus->setFocus();
        if (c.resourceId == 23) QTest::keyClicks(focus, "tulka");
        QTest::keyClick(focus, c.key);
        rt::dispatchPending();
        EXPECT_EQ(commits, c.committed);
        RemovePopup(0);
        DiscardPanel(h);
    }
}

TEST_F(Popups, ShownPanelIsPaintedBeforeTheProgramGoesOn) {
    int btn = 0;
    int splash = make(0, "Splash", &btn);
    DisplayPanel(splash);
    // No event processing in between: the window is already there.
    QWidget* w = rt::qt::panelWidget(splash);
    // The handle is null as long as no native window exists, so this is checked before it is used.
    ASSERT_TRUE(w->windowHandle());
    EXPECT_TRUE(w->windowHandle()->isExposed());
    int msg = NewCtrl(splash, CTRL_TEXT_MSG, "", 10, 10);
    SetCtrlVal(splash, msg, "Reading device 3");
    EXPECT_EQ(qobject_cast<QLabel*>(rt::qt::controlWidget(splash, msg))->text(), "Reading device 3");
}

}  // namespace
