// Menu bars: the model's items as menus; a chosen item runs its callback.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "support.h"

namespace {

std::vector<int> gItems;
void OnMenu(int, int item, void*, int) { gItems.push_back(item); }

QAction* findAction(QWidget* panel, const QString& text) {
    for (QAction* a : panel->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

class Menus : public viewtest::ViewTest {};

TEST_F(Menus, ChosenItemRunsItsCallbackChecksAndDimsFollow) {
    gItems.clear();
    int h = NewPanel(0, "Main", 40, 40, 300, 600);
    int mb = LoadLocalizedMenuBar(h, "MainPan.uir", 2, "lang\\kolveng.lwl");
    ASSERT_GT(mb, 0);
    DisplayPanel(h);
    const rt::ui::MenuBar* m = rt::ui::menuBar(mb);
    const rt::ui::MenuItem* cmd = nullptr;
    for (const auto& it : m->items)
        if (!it.isMenu && !it.separator && it.menu && !it.dimmed && !cmd) cmd = &it;
    ASSERT_NE(cmd, nullptr);
    int id = cmd->id;
    QString text = QString::fromStdString(rt::cp1252ToUtf8(cmd->text)).replace("&", "&&").replace("__", "&");
    ASSERT_EQ(InstallMenuCallback(mb, id, OnMenu, nullptr), 0);
    QWidget* w = rt::qt::panelWidget(h);
    QAction* a = findAction(w, text);
    ASSERT_NE(a, nullptr) << text.toStdString();

    // Set by code: shown, no callback.
    SetMenuBarAttribute(mb, id, ATTR_CHECKED, 1);
    a = findAction(w, text);
    EXPECT_TRUE(a->isChecked());
    rt::dispatchPending();
    EXPECT_TRUE(gItems.empty());

    // Chosen by the user.
    a->trigger();
    rt::dispatchPending();
    ASSERT_EQ(gItems, std::vector<int>{id});

    // A dimmed item cannot be chosen.
    SetMenuBarAttribute(mb, id, ATTR_DIMMED, 1);
    a = findAction(w, text);
    EXPECT_FALSE(a->isEnabled());
    a->trigger();
    rt::dispatchPending();
    EXPECT_EQ(gItems.size(), 1u);

    // Discarded with the panel.
    DiscardPanel(h);
    EXPECT_EQ(rt::qt::panelWidget(h), nullptr);
}

// F10, and Alt pressed and released alone, open the first menu from
// wherever the keyboard is in the window; not while a popup shuts the window
// out, and not for Alt held with another key.
TEST_F(Menus, F10AndAltAloneOpenTheMenuBar) {
    int h = NewPanel(0, "Main", 40, 40, 300, 600);
    ASSERT_GT(LoadLocalizedMenuBar(h, "MainPan.uir", 2, "lang\\kolveng.lwl"), 0);
    int field = NewCtrl(h, CTRL_STRING, "Name", 60, 20);
    DisplayPanel(h);
    rt::dispatchPending();
    QWidget* w = rt::qt::panelWidget(h);
    QMenuBar* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QWidget* edit = rt::qt::controlWidget(h, field);
    QApplication::setActiveWindow(w);
    struct Step {
        const char* what;
        void (*press)(QWidget*);
        bool opens;
    };
    const Step steps[] = {
        {"F10", [](QWidget* e) { QTest::keyClick(e, Qt::Key_F10); }, true},
        {"Alt alone", [](QWidget* e) {
             QTest::keyPress(e, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(e, Qt::Key_Alt);
         }, true},
        {"Alt with a letter", [](QWidget* e) {
             QTest::keyPress(e, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyClick(e, Qt::Key_Q, Qt::AltModifier);
             QTest::keyRelease(e, Qt::Key_Alt);
         }, false},
        {"Shift+F10", [](QWidget* e) { QTest::keyClick(e, Qt::Key_F10, Qt::ShiftModifier); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        edit->setFocus();
        s.press(edit);
        EXPECT_EQ(bar->activeAction() != nullptr, s.opens);
        if (bar->activeAction()) {
            EXPECT_EQ(bar->activeAction(), bar->actions().first());
        }
        bar->setActiveAction(nullptr);
        for (QMenu* m : bar->findChildren<QMenu*>()) m->hide();
    }

    // A popup over the window: its menu bar takes no input.
    int pop = NewPanel(0, "Popup", 80, 80, 100, 200);
    InstallPopup(pop);
    rt::dispatchPending();
    QApplication::setActiveWindow(w);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), nullptr);
    RemovePopup(0);
    DiscardPanel(pop);
    DiscardPanel(h);
}

}  // namespace
