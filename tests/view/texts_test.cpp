// Texts as a person reads them: the labels of text messages, and long texts
// of indicator rings and sized text messages wrapped inside the control.

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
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

// Rows of the image with text on them (dark pixels): first and last.
std::pair<int, int> inkRows(const QImage& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128 && qGray(img.pixel(x, y)) < 110) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The message popups' text ring (400 x 80) shows a long error text on as many
// lines as it needs, not one line cut at the right edge.
TEST_F(Texts, IndicatorRingWrapsALongTextWithinTheControl) {
    for (int id : {7, 15, 29}) {
        SCOPED_TRACE("panel " + std::to_string(id));
        int h = LoadPanel(0, "MainPan.uir", id);
        ASSERT_GT(h, 0) << rt::lastResourceError();
        DisplayPanel(h);
        const int text = 2;
        auto* ring = qobject_cast<QComboBox*>(rt::qt::controlWidget(h, text));
        ASSERT_NE(ring, nullptr);
        QFontMetrics fm(ring->font());
        int n = 0;
        GetNumListItems(h, text, &n);
        int longest = -1, widest = 0;
        for (int i = 0; i < n; ++i) {
            int w = fm.horizontalAdvance(ring->itemText(i));
            if (w > widest) widest = w, longest = i;
        }
        ASSERT_GE(longest, 0);
        SetCtrlIndex(h, text, longest);
        QImage img = ring->grab().toImage();
        if (const char* dir = std::getenv("KOLVDESK_GALLERY_DIR"))
            img.save(QString("%1/ring-%2.png").arg(dir).arg(id));
        auto [first, last] = inkRows(img);
        ASSERT_GE(first, 0) << "no text drawn";
        // Every line the text needs within the width is drawn, inside the height.
        QRect need = fm.boundingRect(QRect(0, 0, ring->width() - 4, 1000), Qt::TextWordWrap, ring->currentText());
        EXPECT_LE(need.height(), ring->height()) << ring->currentText().toStdString();
        if (widest > ring->width()) {
            EXPECT_GE(last - first + 1, need.height() - fm.lineSpacing()) << "the text is on one line";
        }
        DiscardPanel(h);
    }
}

}  // namespace
