// Texts as a person reads them: the labels of text messages, and long texts
// of indicator rings and sized text messages wrapped inside the control.

#include <QLabel>
#include <QWidget>

#include <string>

#include "runtime/ui/resources.h"
#include "support.h"

namespace {

using viewtest::ViewTest;

class Texts : public ViewTest {};

// The shown label of a control: a visible QLabel of the panel with that text.
QLabel* shownLabel(int panel, const QString& text) {
    QWidget* w = rt::qt::panelWidget(panel);
    if (!w) return nullptr;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w) && l->text() == text && l != nullptr) return l;
    return nullptr;
}

TEST_F(Texts, TextMessageShowsItsLabelAboveIt) {
    int h = NewPanel(0, "Version", 50, 50, 190, 360);
    int msg = NewCtrl(h, CTRL_TEXT_MSG, "Firmware version", 70, 180);
    SetCtrlVal(h, msg, "2.14");
    DisplayPanel(h);
    QLabel* l = shownLabel(h, "Firmware version");
    ASSERT_NE(l, nullptr) << "the label is not drawn";
    QWidget* body = rt::qt::controlWidget(h, msg);
    ASSERT_NE(body, nullptr);
    EXPECT_LE(l->geometry().bottom(), body->geometry().top());
    EXPECT_EQ(l->x(), body->x());
    // The program changes it (the measurements window's U / U1N), or empties it.
    SetCtrlAttribute(h, msg, ATTR_LABEL_TEXT, "U1N");
    EXPECT_NE(shownLabel(h, "U1N"), nullptr);
    SetCtrlAttribute(h, msg, ATTR_LABEL_TEXT, "");
    EXPECT_EQ(shownLabel(h, ""), nullptr);
    EXPECT_EQ(shownLabel(h, "U1N"), nullptr);
}

// The version popup and the measurements window show every label their text
// messages have.
TEST_F(Texts, ResourceTextMessagesShowTheirLabels) {
    for (int id : {9, 19}) {
        SCOPED_TRACE("panel " + std::to_string(id));
        int h = LoadPanel(0, "MainPan.uir", id);
        ASSERT_GT(h, 0) << rt::lastResourceError();
        DisplayPanel(h);
        int labelled = 0;
        for (const auto& c : rt::ui::panel(h)->controls) {
            if (c->kind != rt::ui::Kind::TextMsg || c->label.empty() || !c->visible) continue;
            ++labelled;
            EXPECT_NE(shownLabel(h, QString::fromStdString(c->label)), nullptr) << "control " << c->id;
        }
        EXPECT_GE(labelled, 3);
        DiscardPanel(h);
    }
}

}  // namespace
