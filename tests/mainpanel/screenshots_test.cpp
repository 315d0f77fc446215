// The main panel as the Qt view draws it: for the basic and the extended
// model, every wiring class, German and English, no text is cut and no two
// shown texts or fields overlap. Under Xvfb (ctest mainpanel_xvfb_screenshots)
// each configuration is also saved as a screenshot in the build tree.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/Pulsausgang.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "measure/MeasDisp.h"
#include "panel_fixture.h"
#include "runtime/qt/view.h"
#include "tests/support/layout.h"
#include "tests/support/meter_record.h"
#include "runtime/ui/loop.h"

namespace {

using namespace kolv;

struct Shown { int id; QRect r; std::string what; };

using kolv::test::contentRect;

// Every shown text or field lies inside the panel, none on another, no
// button text or ring item is cut, and a control that reaches into a group
// box lies wholly inside its frame.
void CheckLayout(QWidget* panel, const std::string& where) {
    std::vector<Shown> shown;
    for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()) continue;
        const QRect r = contentRect(w);
        if (r.isEmpty()) continue;
        std::string what = w->metaObject()->className();
        if (auto* l = qobject_cast<QLabel*>(w)) what += " \"" + l->text().toStdString() + "\"";
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            what += " \"" + b->text().toStdString() + "\"";
            EXPECT_LE(b->sizeHint().width(), b->width()) << where << ": cut " << what;
        }
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                EXPECT_LE(QFontMetrics(c->font()).horizontalAdvance(c->itemText(i)) + 24, c->width())
                    << where << ": cut item \"" << c->itemText(i).toStdString() << "\"";
        }
        EXPECT_TRUE(panel->rect().contains(r)) << where << ": outside " << what;
        shown.push_back({0, r, what});
    }
    // A control that reaches into a group box lies wholly inside
    // its frame (the output measurand rings sat on its border).
    for (QWidget* box : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* frame = qobject_cast<QLabel*>(box);
        if (!box->isVisible() || !frame || !(frame->frameShape() & QFrame::Box)) continue;
        const int fw = frame->frameWidth();
        const QRect inner = box->geometry().adjusted(fw, fw, -fw, -fw);
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* other = qobject_cast<QLabel*>(w);
            if (w == box || !w->isVisible() || (other && other->frameShape() & QFrame::Box)) continue;
            const QRect r = other ? contentRect(w) : w->geometry();
            if (r.isEmpty() || !r.intersects(box->geometry())) continue;
            std::string what = w->metaObject()->className();
            if (other) what += " \"" + other->text().toStdString() + "\"";
            what += " at (" + std::to_string(r.left()) + "," + std::to_string(r.top()) + ")-(" +
                    std::to_string(r.right()) + "," + std::to_string(r.bottom()) + ")";
            EXPECT_TRUE(inner.contains(r)) << where << ": " << what << " sticks out of the group box \""
                                           << frame->text().toStdString() << "\"";
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].r.intersects(shown[j].r))
                << where << ": " << shown[i].what << " and " << shown[j].what;
}

class MainPanelView : public ::testing::Test {
protected:
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    int p = 0;
    void SetUp() override {
        rt::ui::resetAll();
        rt::clearCallbackRegistry();
        static char name[] = "mainpanel_view";
        static char* argv[] = {name, nullptr};
        ASSERT_EQ(InitCVIRTEEx(0, argv, 0), 1);
        ResetProgramState();
        RegisterMainPanelCallbacks();
    }
    void TearDown() override {
        for (int h : rt::ui::panels()) DiscardPanel(h);
        rt::ui::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        MainPanel = 0;
    }
};

TEST_F(MainPanelView, NoTextIsCutAndNothingOverlaps) {
    const bool xvfb = std::getenv("KOLVDESK_XVFB_TEST") != nullptr;
    for (const char* lang : {"lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl", "lang/kolvfra.lwl"}) {
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 18, lang, &p), 0) << rt::lastResourceError();
        MainPanel = p;
        DisplayPanel(p);
        for (int devType : {0, 1})
            for (int type : {0, 3, 4}) {
                kolv::test::StartWith({.link = devType ? LinkOstrabox : LinkRS232});
                kolvtest::SetKonf(type, devType, 1);
                Konf.setDigout(0, 0x41);
                Konf.setDigout(1, 0);
                Konf.setLogger(0x0C00);
                ActivateObjects();
                ShowAll();
                QCoreApplication::processEvents();
                QWidget* panel = rt::qt::panelWidget(p);
                ASSERT_NE(panel, nullptr);
                const std::string where = std::string(lang) + " model " + std::to_string(devType) + " type " +
                                          std::to_string(type);
                CheckLayout(panel, where);
                if (xvfb && (std::string(lang).find("deu") != std::string::npos ||
                             std::string(lang).find("eng") != std::string::npos)) {
                    QScreen* screen = QGuiApplication::primaryScreen();
                    ASSERT_NE(screen, nullptr);
                    const QRect r(panel->mapToGlobal(QPoint(0, 0)), panel->size());
                    const QImage shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
                    const std::string file = std::string(KOLV_BINARY_DIR) + "/tests/mainpanel/main-" +
                                             std::string(lang).substr(9, 3) + "-" +
                                             (devType ? "extended" : "basic") + "-" + std::to_string(type) + ".png";
                    EXPECT_TRUE(shot.save(QString::fromStdString(file))) << file;
                }
            }
        DiscardPanel(p);
    }
}

// The brightness popup in every language: its LED label ("Schreiben",
// "Schrijven", "Écriture") fits beside the LED.
TEST_F(MainPanelView, BrightnessPopupFitsInEveryLanguage) {
    for (const char* lang : {"lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl", "lang/kolvfra.lwl"}) {
        int popup = 0;
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 5, lang, &popup), 0) << rt::lastResourceError();
        DisplayPanel(popup);
        QCoreApplication::processEvents();
        QWidget* panel = rt::qt::panelWidget(popup);
        ASSERT_NE(panel, nullptr);
        CheckLayout(panel, std::string(lang) + " brightness");
        DiscardPanel(popup);
    }
}

// The measurements window for every wiring and both models: in a column of
// values where one row has its label on the left, the next rows have (no label
// above the first value, as "U1N" and "I1" were), and on the basic model no
// separator line closes off an empty space: below each shown line of a
// column, before the next one, some text is shown.
TEST_F(MainPanelView, MeasurementLabelsStandLeftAndNoFrameIsEmpty) {
    for (const char* lang : {"lang/kolvdeu.lwl", "lang/kolveng.lwl"})
        for (int devType : {0, 1})
            for (int type : {0, 3, 4}) {
                kolv::test::StartWith({.link = LinkOstrabox});
                Lese = test::MeterRecord(type, devType, 2);
                ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 19, lang, &measdisp), 0) << rt::lastResourceError();
                DisplayPanel(measdisp);
                InitMeasDisp();
                QCoreApplication::processEvents();
                QWidget* panel = rt::qt::panelWidget(measdisp);
                ASSERT_NE(panel, nullptr);
                const std::string where = std::string(lang) + " model " + std::to_string(devType) + " type " +
                                          std::to_string(type);
                CheckLayout(panel, where + " measurements");
                std::vector<QLabel*> texts, lines;
                for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    auto* l = qobject_cast<QLabel*>(w);
                    if (!l || !l->isVisible()) continue;
                    (l->height() <= 3 && l->text().isEmpty() ? lines : texts).push_back(l);
                }
                // The text just left of a value on its row, if any.
                const auto leftOf = [&](QLabel* v) {
                    QLabel* best = nullptr;
                    for (QLabel* o : texts)
                        if (o != v && std::abs(o->y() - v->y()) < 4 && o->geometry().right() < v->x() &&
                            (!best || o->x() > best->x()))
                            best = o;
                    return best;
                };
                const auto rowLabelled = [&](QLabel* v) {
                    QLabel* l = leftOf(v);
                    return l && !l->text().isEmpty();
                };
                // Values (empty until the first refresh) in a column where
                // one row has its label on the left have theirs there too.
                for (QLabel* v : texts) {
                    if (!v->text().isEmpty() || !rowLabelled(v)) continue;
                    for (QLabel* o : texts)
                        if (o->text().isEmpty() && o->x() == v->x() && o->height() == v->height() &&
                            std::abs(o->y() - v->y()) <= 50)   // the next rows of the column
                            EXPECT_TRUE(rowLabelled(o)) << where << ": the value at (" << o->x() << "," << o->y()
                                                        << ") has no row label like the one at (" << v->x() << ","
                                                        << v->y() << ")";
                }
                for (QLabel* line : lines) {
                    const QRect g = line->geometry();
                    int next = panel->height();
                    for (QLabel* o : lines)
                        if (o != line && o->y() > g.y() && o->x() < g.right() && o->geometry().right() > g.x())
                            next = std::min(next, o->y());
                    if (devType != 0 || next == panel->height() || next - g.y() <= 6) continue;   // an end line, a double line
                    const bool filled = std::any_of(texts.begin(), texts.end(), [&](QLabel* t) {
                        return t->y() > g.y() && t->y() < next && t->x() >= g.x() && t->x() < g.right();
                    });
                    EXPECT_TRUE(filled) << where << ": nothing between the line at (" << g.x() << "," << g.y()
                                        << ") and the next one at " << next;
                }
                DiscardPanel(measdisp);
                measdisp = 0;
            }
}

}  // namespace
