// Under Xvfb (ctest viewprog_xvfb_logger): the device logger window after a
// read of the demonstration meter and the popup of its extremes, as a
// person sees them in each language: every label and text shown whole, none
// lying on another, the record lines whole in their list, the popup's edge
// drawn over the window under it. The screenshots
// are left as tests/viewprog/xvfb-logger-<what>-<language>.png.

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/WindowCmds.h"
#include "link/Telegrams.h"
#include "logger/Logger.h"
#include "program.h"
#include "runtime/qt/list.h"
#include "tests/support/layout.h"
#include "tests/support/peer.h"

using namespace kolv;

namespace {

struct LoggerLanguage {
    int index;
    const char* name;
};
const LoggerLanguage kLoggerLanguages[] = {{0, "deu"}, {1, "eng"}, {2, "ned"}, {3, "fra"}};

// The visible texts of a panel's own labels (control texts and labels).
std::vector<std::pair<QString, QRect>> LabelTexts(int panel) {
    std::vector<std::pair<QString, QRect>> out;
    QWidget* pw = rt::qt::panelWidget(panel);
    for (QLabel* l : pw->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(pw) || l->text().isEmpty() || l->window() != pw->window()) continue;
        if (rt::qt::panelWidget(panel) != pw) continue;
        QRect r = kolv::test::contentRect(l);
        r.moveTopLeft(l->parentWidget()->mapTo(pw, r.topLeft()));
        out.emplace_back(l->text(), r);
    }
    return out;
}

void ExpectTextsWholeAndApart(int panel, const std::string& where) {
    QWidget* pw = rt::qt::panelWidget(panel);
    const auto texts = LabelTexts(panel);
    EXPECT_GT(texts.size(), 5u) << where;
    for (QLabel* l : pw->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(pw) || l->text().isEmpty()) continue;
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width() + 1)
            << where << ": \"" << l->text().toStdString() << "\" is cut";
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
                << where << ": \"" << texts[i].first.toStdString() << "\" lies on \"" << texts[j].first.toStdString()
                << "\"";
}

// The popup on the screen: a window over the logger window with its edge
// drawn all round (no window manager frames it under Xvfb), so the window
// under it does not run into it, and inside that edge its own picture alone.
void ExpectPopupOnScreen(int panel, const std::string& where) {
    QCoreApplication::processEvents();
    QWidget* w = rt::qt::panelWidget(panel);
    ASSERT_TRUE(w && w->isWindow()) << where;
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(r).convertToFormat(QImage::Format_RGB32);
    const QRgb edge = w->palette().color(QPalette::Shadow).rgb();
    int off = 0;
    for (int x = 0; x < screen.width(); ++x)
        off += (screen.pixel(x, 0) != edge) + (screen.pixel(x, screen.height() - 1) != edge);
    for (int y = 0; y < screen.height(); ++y)
        off += (screen.pixel(0, y) != edge) + (screen.pixel(screen.width() - 1, y) != edge);
    EXPECT_EQ(off, 0) << where << ": pixels of the popup's edge not drawn";
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screen == own) << where << ": the screen shows something else inside the popup";
}

class XvfbLogger : public viewprog::ViewProgram, public ::testing::WithParamInterface<LoggerLanguage> {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_logger)";
        ViewProgram::SetUp();
        startFrozenDemo(GetParam().index);
    }
    void Shot(int panel, const std::string& what) {
        QCoreApplication::processEvents();
        QWidget* w = rt::qt::panelWidget(panel);
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(r).save(
            QString(KOLV_BINARY_DIR) +
            QString::fromStdString("/tests/viewprog/xvfb-logger-" + what + "-" + GetParam().name + ".png"));
    }
};

TEST_P(XvfbLogger, WindowAfterAReadAndItsExtremesShowTheirTextsWhole) {
    const std::string lang = GetParam().name;
    bool windowChecked = false, popupChecked = false;
    auto idle = [] { return !RequestPending(); };
    then([&] { ui.chooseMenuOn(BkgndPanel, MenuLoggerWithDevice); });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, LogMenuRead); }, [&] { return logdisp > 0 && !RequestPending(); });
    ui.then(
        [&] {
            int rows = 0;
            GetNumListItems(logdisp, LogRecordList, &rows);
            EXPECT_EQ(rows, 96);
            ExpectTextsWholeAndApart(logdisp, "logger window, " + lang);
            // The record lines are whole in their list (no horizontal scrolling needed).
            auto* list = dynamic_cast<rt::qt::ListBox*>(rt::qt::controlWidget(logdisp, LogRecordList));
            ASSERT_TRUE(list);
            const int need = list->fontMetrics().horizontalAdvance(list->rowText(0));
            EXPECT_LT(need + 40, list->viewport()->width()) << lang;
            Shot(logdisp, "window");
            windowChecked = true;
            ui.chooseMenuOn(BkgndPanel, LogMenuFind);
        },
        [&] {
            int rows = 0;
            GetNumListItems(logdisp, LogRecordList, &rows);
            return rows == 96 && idle();
        });
    ui.then(
        [&] {
            const int p = rt::ui::topPopup();
            ExpectTextsWholeAndApart(p, "extremes popup, " + lang);
            ExpectPopupOnScreen(p, "extremes popup, " + lang);
            Shot(p, "extremes");
            popupChecked = true;
            ui.commit(p, 2);
        },
        [] { return rt::ui::topPopup() != 0; });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, LogMenuBack); }, idle);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(windowChecked);
    EXPECT_TRUE(popupChecked);
}

INSTANTIATE_TEST_SUITE_P(Languages, XvfbLogger, ::testing::ValuesIn(kLoggerLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
