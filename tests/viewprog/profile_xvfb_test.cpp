// Under Xvfb (ctest viewprog_xvfb_profile): the load-profile window of the
// device logger after a read of the demonstration meter, and of the module
// logger over a sequence of 23 channels, as a person sees them in each
// language: every text whole, inside the window and apart from the others;
// the reading cursor dragged with the mouse shows the time and values at
// it. The screenshots are left as tests/viewprog/xvfb-profile-<logger>-<language>.png.

#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Kolv.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "logger/DispProfile.h"
#include "logger/Logger.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "panel_texts.h"
#include "program.h"
#include "link/Telegrams.h"
#include "runtime/qt/controls.h"
#include "tests/logger/lfx_store.h"
#include "tests/support/peer.h"
#include "xvfb_shot.h"

using namespace kolv;

namespace {

float Level(int j, int i) { return 100.0f + 10.0f * j + 0.5f * (i % 40); }

class XvfbProfile : public viewprog::ViewProgram, public ::testing::WithParamInterface<viewprog::Language> {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_profile)";
        ViewProgram::SetUp();
        startFrozenDemo(GetParam().index);
    }
    void TearDown() override { CloseTCPConnection(AllTCPSlots); }
    // Ticks the first `channels` boxes, drags the reading cursor from noon
    // to 06:00 with the mouse, checks the texts and leaves a screenshot.
    void ShowDay(int channels, const std::string& logger) {
        for (int c = 0; c < channels; ++c) ui.commit(loadprof, MG_ctrl[c], 1);
        rt::ui::flushView();
        QWidget* g = rt::qt::controlWidget(loadprof, ProfGraph);
        ASSERT_NE(g, nullptr);
        const rt::ui::Control* model = rt::ui::control(loadprof, ProfGraph);
        const QRectF pa = rt::qt::internal::graphPlotArea(g->rect(), *model);
        const QPoint noon(static_cast<int>(pa.center().x()), static_cast<int>(pa.center().y()));
        const QPoint six(static_cast<int>(pa.left() + pa.width() / 4), noon.y());
        QTest::mousePress(g, Qt::LeftButton, {}, noon);
        QMouseEvent move(QEvent::MouseMove, QPointF(six), g->mapToGlobal(QPointF(six)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(g, &move);
        QTest::mouseRelease(g, Qt::LeftButton, {}, six);
        ProcessSystemEvents();
        rt::ui::flushView();
        EXPECT_EQ(rt::ui::displayText(loadprof, ProfCursorTime).substr(0, 2), "06") << logger;
        EXPECT_NE(rt::ui::displayText(loadprof, MVAL_ctrl[0]).substr(0, 6), "999999") << logger;
        viewprog::ExpectAllTextsWholeAndApart(loadprof, logger + " profile, " + GetParam().name, 2 * channels);
        viewprog::SaveWindowShot(loadprof, "profile-" + logger + "-" + GetParam().name);
        ++shown;
    }
    int shown = 0;
};

TEST_P(XvfbProfile, WindowsShowTheirTextsWholeAndTheCursorReads) {
    auto idle = [] { return !RequestPending(); };
    then([&] { ui.chooseMenuOn(BkgndPanel, MenuLoggerWithDevice); });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, LogMenuRead); }, [&] { return logdisp > 0 && idle(); });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, LogMenuGraphic); },
            [&] {
                int rows = 0;
                GetNumListItems(logdisp, LogRecordList, &rows);
                return rows == 96 && idle();
            });
    ui.then(
        [&] {
            ui.commit(loadprof, ProfPrev);  // the day before the read: whole
            ShowDay(Logsrc->NumChannels, "device");
            ui.commit(loadprof, ProfClose);
        },
        [] { return loadprof > 0; });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, LogMenuBack); }, [&] { return loadprof == 0 && idle(); });
    // The module logger's window over a sequence taken as from a file.
    ui.then(
        [&] {
            CommType = LinkOstrabox;
            ui.chooseMenuOn(BkgndPanel, MenuLoggerFileOnly);
        },
        [&] { return logdisp == 0 && idle(); });
    ui.then(
        [&] {
            std::vector<int> codes;
            for (int c = 1; c <= ProfRows; ++c) codes.push_back(c);
            std::tm t{};
            t.tm_year = 127, t.tm_mon = 2, t.tm_mday = 1, t.tm_hour = 20, t.tm_isdst = -1;
            TakeLoggerOstra(lfx_store::Store({lfx_store::Day(codes, 15, rt::mktime(&t), 150, Level)}), "test.lfx");
            ui.chooseMenuOn(BkgndPanel, LogMenuGraphic);
        },
        [] { return logdisp > 0 && logpanel == PnlLoggerOstra; });
    ui.then(
        [&] {
            ShowDay(ProfRows, "module");
            ui.commit(loadprof, ProfClose);
        },
        [] { return loadprof > 0; });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown, 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, XvfbProfile, ::testing::ValuesIn(viewprog::kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
