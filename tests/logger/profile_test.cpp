// The device logger's load-profile window over a record list filled by the
// test: which runs of which samples are drawn, in which styles, and the
// window's buttons, cursors and closing.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "logger/DispProfile.h"
#include "logger/Logger.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/logger/profile_fixture.h"
#include "tests/runtime/test_util.h"

namespace {

using namespace kolv;

// 2027-03-01 10:00:00 local time as a calendar time of the program.
rt::time1900_t Ten() {
    std::tm t{};
    t.tm_year = 127, t.tm_mon = 2, t.tm_mday = 1, t.tm_hour = 10, t.tm_isdst = -1;
    return rt::mktime(&t);
}

// Channel c of record j: 100 c + j % 50 (so record 0 reads 100 c).
double Value(int c, int j) { return 100.0 * c + j % 50; }

// Local time of the record at list index j.
std::tm SystemLocalTimeOfRecord(int j) {
    std::tm t{};
    rt::localtime(ref_time - static_cast<rt::time1900_t>(j) * timeoffset, t);
    return t;
}

class ProfileTest : public profile_test::ProfileWindow {
protected:
    void SetUp() override { OpenLogger(); }

    // A file of `records` records (list lines), `channels` channels, newest
    // at 10:00, `listed` of them in the list (all by default); `patch`
    // changes a line before it is listed.
    void Load(int records, int seconds, int channels = 6, int listed = -1,
              void (*patch)(int j, std::string& line) = nullptr) {
        File = LoggerHeader{};
        File.NumRecords = records;
        File.NumChannels = channels;
        for (int c = 0; c < channels; ++c) {
            File.ChanUnit[c] = "kW";
            File.MinVal[c] = Value(c, 0);
            File.MaxVal[c] = Value(c, 49);
        }
        Logsrc = &File;
        timeoffset = seconds;
        ref_time = newest ? newest : Ten();
        profpoints = ProfilePoints(seconds);
        ClearListCtrl(logdisp, LogRecordList);
        for (int j = 0; j < (listed < 0 ? records : listed); ++j) {
            std::string line;
            for (int c = 0; c < channels; ++c) {
                char col[16];
                std::snprintf(col, sizeof col, "%10.1f", Value(c, j));
                line += col;
            }
            if (patch) patch(j, line);
            InsertListItem(logdisp, LogRecordList, -1, line.c_str(), line);
        }
        ActivateLogMenu(0, 0, 1, 1, 1, 0);
    }
    rt::time1900_t newest = 0;  // of the next Load, 0: Ten()
};

using profile_test::Local;

TEST_F(ProfileTest, NewestDayIsDrawnUpToTheNewestRecord) {
    Load(50, 900);
    Open();
    EXPECT_TRUE(Plots().empty());  // nothing until a channel is ticked
    Tick(2);
    ASSERT_EQ(Plots().size(), 1u);
    const auto& p = Plots()[0];
    ASSERT_EQ(p.x.size(), 41u);  // samples 0-40; 41-96 lie after the newest record
    EXPECT_EQ(p.x.front(), 0.0);
    EXPECT_EQ(p.x.back(), 40.0);
    EXPECT_EQ(p.y.back(), Value(2, 0));   // 10:00 is the newest record
    EXPECT_EQ(p.y.front(), Value(2, 40));  // 00:00
    EXPECT_EQ(p.plotStyle, VAL_THIN_STEP);
    EXPECT_EQ(p.pointStyle, VAL_NO_POINT);
    int colour = 0;
    GetCtrlAttribute(loadprof, MG_ctrl[2], ATTR_CHECK_COLOR, &colour);
    EXPECT_EQ(p.color, colour);
    EXPECT_NE(line_color[2], line_color[3]);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "01.03.27");
    // Unticking the last channel clears the graph.
    Tick(2, 0);
    EXPECT_TRUE(Plots().empty());
}

TEST_F(ProfileTest, EarlierDaysStepBackToTheOldestRecord) {
    Load(150, 900);
    Open();
    EXPECT_EQ(lastday_nr, 2);
    EXPECT_FALSE(ui.ctrlDimmed(loadprof, ProfPrev));
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfNext));
    Tick(0);
    ui.commit(loadprof, ProfPrev);
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].x.size(), 97u);  // the whole day
    EXPECT_EQ(Plots()[0].y.back(), Value(0, 40));  // sample 96 is the 00:00 record of day 0
    EXPECT_EQ(Plots()[0].y.front(), Value(0, 136));
    EXPECT_EQ(ui.text(loadprof, ProfDate), "28.02.27");
    ui.commit(loadprof, ProfPrev);
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].x.front(), 83.0);  // empty up to the oldest record
    EXPECT_EQ(Plots()[0].y.front(), Value(0, 149));
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfPrev));
    ui.commit(loadprof, ProfNext);
    ui.commit(loadprof, ProfNext);
    EXPECT_EQ(day_nr, 0);
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfNext));
    EXPECT_EQ(Plots()[0].x.size(), 41u);
}

TEST_F(ProfileTest, EarlierDaysBeyondAClockChangeStartAtTheirOwnMidnight) {
    // Five days at 15 minutes, newest at 10:00 the day after an autumn or a
    // spring change; channel 0 holds the record's list index. Every sample
    // of the days before the change shows the record of its own time.
    struct Case { rt::time1900_t newest; const char* dates[2]; };
    const Case cases[] = {
        {Local(2027, 11, 1, 10), {"30.10.27", "29.10.27"}},
        {Local(2027, 3, 29, 10), {"27.03.27", "26.03.27"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates[0]);
        newest = c.newest;
        Load(500, 900, 2, -1, [](int j, std::string& line) {
            char col[16];
            std::snprintf(col, sizeof col, "%10d", j);
            line.replace(0, 10, col);
        });
        Open();
        Tick(0);
        ui.commit(loadprof, ProfPrev);  // the day of the change
        for (const char* date : c.dates) {
            ui.commit(loadprof, ProfPrev);
            EXPECT_EQ(ui.text(loadprof, ProfDate), date);
            ASSERT_EQ(Plots().size(), 1u);
            const auto& p = Plots()[0];
            ASSERT_EQ(p.x.size(), 97u);
            for (std::size_t i = 0; i < p.x.size(); i += 8) {
                const std::tm at = SystemLocalTimeOfRecord(static_cast<int>(p.y[i]));
                EXPECT_EQ(at.tm_hour * 3600 + at.tm_min * 60, static_cast<int>(p.x[i]) % 96 * 900) << "sample " << p.x[i];
            }
        }
        ui.commit(loadprof, ProfClose);
    }
}

TEST_F(ProfileTest, DayButtonsWithNothingTickedMoveTheDate) {
    Load(150, 900);
    Open();
    ui.commit(loadprof, ProfPrev);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "28.02.27");
    ui.commit(loadprof, ProfPrev);
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfPrev));
    EXPECT_EQ(ui.text(loadprof, ProfDate), "27.02.27");
    Tick(0);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "27.02.27");
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].y.front(), Value(0, 149));
}

TEST_F(ProfileTest, InvalidValuesAreDrawnAsZero) {
    Load(10, 900, 2, -1, [](int j, std::string& line) {
        if (j == 3) line.replace(10, 10, "       OVL");
        if (j == 4) line.replace(10, 10, "    inval.");
    });
    Open();
    Tick(1);
    ASSERT_EQ(Plots().size(), 1u);  // one run: marks are not gaps
    const auto& y = Plots()[0].y;
    ASSERT_EQ(y.size(), 10u);
    EXPECT_EQ(y[y.size() - 1 - 3], 0.0);
    EXPECT_EQ(y[y.size() - 1 - 4], 0.0);
    EXPECT_EQ(y[y.size() - 1 - 5], Value(1, 5));
}

TEST_F(ProfileTest, YRangeFromTheTickedChannelsExtremes) {
    struct Case { double lo0, hi0, lo1, hi1, wantLo, wantHi; };
    const Case cases[] = {
        {-5.2, 3.0, 1.0, 20.3, -5.2, 21.0},
        {0.0, 0.0, 0.0, 0.0, 0.0, 1.0},
        {2.0, 7.0, 3.0, 7.0, 0.0, 8.0},  // the zero line stays in view
    };
    for (const auto& c : cases) {
        Load(20, 900, 2);
        File.MinVal[0] = c.lo0, File.MaxVal[0] = c.hi0, File.MinVal[1] = c.lo1, File.MaxVal[1] = c.hi1;
        Open();
        Tick(0);
        Tick(1);
        EXPECT_EQ(YRange(), std::make_pair(c.wantLo, c.wantHi)) << c.lo0 << ".." << c.hi1;
        ui.commit(loadprof, ProfClose);
    }
}

TEST_F(ProfileTest, FirstChannelOnlyIsDrawnAsBars) {
    Load(20, 900);
    Open();
    Tick(3);
    Tick(5);
    EXPECT_EQ(Plots().size(), 2u);
    ui.commit(loadprof, ProfStyleFirst, 1);
    EXPECT_EQ(ui.intVal(loadprof, ProfStyleAll), 0);
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].plotStyle, VAL_BASE_ZERO_VERTICAL_BAR);
    EXPECT_EQ(Plots()[0].pointStyle, VAL_SOLID_SQUARE);
    EXPECT_EQ(Plots()[0].color, line_color[3]);
    EXPECT_EQ(Plots()[0].y.back(), Value(3, 0));
    ui.commit(loadprof, ProfStyleFirst, 0);  // unticking one box ticks the other
    EXPECT_EQ(ui.intVal(loadprof, ProfStyleAll), 1);
    EXPECT_EQ(Plots().size(), 2u);
}

TEST_F(ProfileTest, IntervalsAndShortListsDrawWithoutFault) {
    // interval, records, listed, slot of cursor 2, time shown there
    struct Case { int seconds, records, listed; double slot; const char* time; };
    const Case cases[] = {
        {900, 50, -1, 41.0, "10:15:00"},
        {10, 9000, -1, 360.0, "01:00:00"},    // 8641 samples a day
        {61 * 60, 30, -1, 3.0, "03:00:00"},
        {62 * 60, 30, -1, 3.0, "03:06:00"},   // fewer than one sample an hour
        {63 * 60, 30, -1, 20.0, "21:00:00"},
        {99 * 60, 30, -1, 2.0, "03:18:00"},
        {900, 150, 60, 10.0, "02:30:00"},     // the list holds fewer records than the header says
        {86400 * 2, 5, -1, 1.0, "00:00:00"},  // two samples a day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Load(c.records, c.seconds, 3, c.listed);
        Open();
        EXPECT_EQ(profx.size(), static_cast<std::size_t>(profpoints));
        Tick(0);
        ASSERT_FALSE(Plots().empty());
        for (const auto& p : Plots())
            for (double x : p.x) ASSERT_LT(x, profpoints);
        ui.moveCursor(loadprof, ProfGraph, 2, c.slot, 1.0);
        EXPECT_EQ(ui.text(loadprof, ProfCursorTime), c.time);
        for (int d = 0; d < lastday_nr + 1; ++d) ui.commit(loadprof, ProfPrev);
        ui.commit(loadprof, ProfClose);
    }
}

TEST_F(ProfileTest, IntervalOverTwoDaysIsRefused) {
    Load(5, 3 * 86400);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuGraphic));
    EXPECT_EQ(loadprof, 0);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_NE(ui.messages().back().text.find("interval"), std::string::npos);
    EXPECT_TRUE(ui.visible(logdisp));
}

TEST_F(ProfileTest, CursorReadsValuesAndZoomFollowsTheLevelCursors) {
    Load(50, 900);
    Open();
    Tick(1);
    ui.moveCursor(loadprof, ProfGraph, 2, 40.0, 3.0);
    EXPECT_EQ(ui.doubleVal(loadprof, MVAL_ctrl[1]), Value(1, 0));
    EXPECT_EQ(ui.text(loadprof, ProfCursorTime), "10:00:00");
    ui.moveCursor(loadprof, ProfGraph, 2, 60.0, 3.0);
    EXPECT_EQ(ui.doubleVal(loadprof, MVAL_ctrl[1]), 999999.9);  // after the newest record
    const auto full = YRange();
    // Both level cursors at one level: zoom changes nothing.
    ui.moveCursor(loadprof, ProfGraph, 1, 30.0, 50.0);
    ui.moveCursor(loadprof, ProfGraph, 3, 70.0, 50.0);
    ui.commit(loadprof, ProfZoom);
    EXPECT_EQ(YRange(), full);
    ui.moveCursor(loadprof, ProfGraph, 3, 70.0, 120.0);
    ui.commit(loadprof, ProfZoom);
    EXPECT_EQ(YRange(), std::make_pair(50.0, 120.0));
    double x = 0, y = 0;
    GetGraphCursor(loadprof, ProfGraph, 1, &x, &y);
    EXPECT_EQ(x, gxmin);  // the level cursors keep to the ends
    ui.commit(loadprof, ProfRestore);
    EXPECT_EQ(YRange(), full);
}

TEST_F(ProfileTest, CloseReturnsToTheLoggerWindow) {
    Load(50, 900);
    Open();
    EXPECT_FALSE(ui.visible(logdisp));
    ui.commit(loadprof, ProfClose);
    EXPECT_EQ(loadprof, 0);
    EXPECT_TRUE(ui.visible(logdisp));
    EXPECT_EQ(ui.menuBarOn(BkgndPanel), menuHandle);
}

}  // namespace
