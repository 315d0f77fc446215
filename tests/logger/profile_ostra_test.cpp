// The module logger's load profile: the placement of a sequence's records
// on a day's slots (duplicates, gaps, clock changes under Europe/Berlin),
// and the window over a module logger window filled by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "logger/DispProfile.h"
#include "logger/DispProfileOstra.h"
#include "logger/Logger.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerOstra.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/logger/lfx_store.h"
#include "tests/logger/profile_fixture.h"
#include "tests/runtime/test_util.h"

namespace {

using namespace kolv;
using lfx_store::Day;
using lfx_store::Seq;
using lfx_store::Store;

using profile_test::Local;

// "hh:mm" of a calendar time in local time.
std::string Clock(rt::time1900_t t) {
    const std::tm l = SystemLocalTime(t);
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", l.tm_hour, l.tm_min);
    return b;
}

// Stamps every `step` seconds from `from` up to `to`, newest first.
std::vector<rt::time1900_t> Every(rt::time1900_t from, rt::time1900_t to, int step = 900) {
    std::vector<rt::time1900_t> s;
    for (rt::time1900_t t = to; t >= from; t -= step) s.push_back(t);
    return s;
}

int TimeOfDayOf(const std::tm& t) { return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec; }

// The day clock InitProfileDisplayOstra starts from for these stamps.
ProfileDayClock StartClock(const std::vector<rt::time1900_t>& stamps) {
    std::tm t = SystemLocalTime(stamps[0]);
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    ProfileDayClock c;
    c.startday = c.startday_save = rt::mktime(&t);
    return c;
}

// For each filled slot "hh:mm" of the record there; "" for an empty one.
std::vector<std::string> Slots(const DayPlacement& d, const std::vector<rt::time1900_t>& stamps) {
    std::vector<std::string> out;
    for (int64_t r : d.slot) out.push_back(r < 0 ? "" : Clock(stamps[static_cast<std::size_t>(r)]));
    return out;
}

TEST(OstraPlacement, DuplicatesAndGapsAtFifteenMinutes) {
    const rt::time1900_t ten = Local(2027, 3, 1, 10);
    // 10:00, a stamp 9 s older (the same record again), 905 s older than
    // 10:00, then 1800 s older than that.
    const std::vector<rt::time1900_t> s = {ten, ten - 9, ten - 905, ten - 905 - 1800, ten - 905 - 2700};
    ProfileDayClock c = StartClock(s);
    const DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 0, c, SystemLocalTime);
    ASSERT_EQ(d.slot.size(), 97u);
    EXPECT_EQ(d.slot[40], 0);
    EXPECT_EQ(d.slot[39], 2);   // the duplicate is passed
    EXPECT_EQ(d.slot[38], -1);  // one slot left empty
    EXPECT_EQ(d.slot[37], 3);
    EXPECT_EQ(d.slot[36], 4);
    EXPECT_EQ(d.slot[41], -1);
    EXPECT_FALSE(d.older);  // the oldest record was reached
    EXPECT_EQ(d.lastPlaced, 4);
}

TEST(OstraPlacement, SpringChangeLeavesTheSkippedHourEmpty) {
    // 2027-03-28: 02:00 CET becomes 03:00 CEST. Records every 15 minutes
    // from the day before to 06:00 CEST, or to the next morning.
    for (const bool newestAfterTheDay : {false, true}) {
        SCOPED_TRACE(newestAfterTheDay);
        const auto s = Every(Local(2027, 3, 27, 0), newestAfterTheDay ? Local(2027, 3, 29, 6) : Local(2027, 3, 28, 6));
        ProfileDayClock c = StartClock(s);
        const int change = newestAfterTheDay ? 1 : 0;
        if (newestAfterTheDay) {
            c.day_nr = 1;
            PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 0, c, SystemLocalTime);
        }
        DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 0, c, SystemLocalTime);
        auto slots = Slots(d, s);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(slots[k], Clock(Local(2027, 3, 28, 0) + 900 * k)) << k;
        for (int k = 8; k < 12; ++k) EXPECT_EQ(slots[k], "") << k;
        EXPECT_EQ(slots[12], "03:00");
        EXPECT_EQ(slots[24], "06:00");
        EXPECT_EQ(c.daylight_saving_start, change);
        // The day before starts at its own midnight.
        c.day_nr += 1;
        d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 1, c, SystemLocalTime);
        slots = Slots(d, s);
        EXPECT_EQ(s[static_cast<std::size_t>(d.slot[0])], Local(2027, 3, 27, 0));
        EXPECT_EQ(s[static_cast<std::size_t>(d.slot[96])], Local(2027, 3, 28, 0));
        EXPECT_EQ(slots[95], "23:45");
        // Back on the day of the change the re-base is dropped.
        c.day_nr = change;
        d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, -1, c, SystemLocalTime);
        EXPECT_EQ(Slots(d, s)[12], "03:00");
        EXPECT_EQ(Slots(d, s)[7], "01:45");
    }
}

TEST(OstraPlacement, AutumnChangeOlderRecordsOverwriteTheDoubledHour) {
    // 2027-10-31: 03:00 CEST becomes 02:00 CET.
    const auto s = Every(Local(2027, 10, 31, 0), Local(2027, 10, 31, 6));
    ProfileDayClock c = StartClock(s);
    const DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 0, c, SystemLocalTime);
    const auto slots = Slots(d, s);
    EXPECT_EQ(slots[0], "00:00");
    EXPECT_EQ(slots[7], "01:45");
    EXPECT_EQ(slots[12], "03:00");
    EXPECT_EQ(slots[24], "06:00");
    for (int k = 8; k < 12; ++k) {
        const rt::time1900_t t = s[static_cast<std::size_t>(d.slot[static_cast<std::size_t>(k)])];
        EXPECT_EQ(SystemLocalTime(t).tm_isdst, 1) << k;  // the older, summer-time record
        EXPECT_EQ(Clock(t), Clock(Local(2027, 10, 31, 2) + 900 * (k - 8)));
    }
    EXPECT_EQ(c.daylight_saving_start, -1);
}

TEST(OstraPlacement, EveryDayAcrossBothClockChangesShowsItsOwnHours) {
    // Records from before the spring change to after the autumn change,
    // the days stepped back one by one from the newest as the day button
    // does: every record shown lies in the slot of its own local time.
    for (const int interval : {900, 3600}) {
        SCOPED_TRACE(interval);
        const auto s = Every(Local(2027, 3, 26, 0), Local(2027, 11, 2, 10), interval);
        const int points = 86400 / interval + 1;
        ProfileDayClock c = StartClock(s);
        int days = 0, wrong = 0;
        for (;; ++days) {
            if (days > 0) c.day_nr += 1;
            const DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), interval, points,
                                                 days > 0 ? 1 : 0, c, SystemLocalTime);
            ASSERT_EQ(c.day_nr, days);
            // The day's date: days back from 2 November.
            std::tm date{};
            date.tm_year = 2027 - 1900, date.tm_mon = 10, date.tm_mday = 2 - days, date.tm_hour = 12, date.tm_isdst = -1;
            rt::mktime(&date);
            for (int k = 0; k < points; ++k) {
                const int64_t r = d.slot[static_cast<std::size_t>(k)];
                if (r < 0) continue;
                const std::tm at = SystemLocalTime(s[static_cast<std::size_t>(r)]);
                const bool nextMidnight = k == points - 1;
                const int dayOff = (at.tm_year * 400 + at.tm_yday) - (date.tm_year * 400 + date.tm_yday);
                const bool ok = TimeOfDayOf(at) == (nextMidnight ? 0 : k * interval) && dayOff == (nextMidnight ? 1 : 0);
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << "day " << days << " slot " << k << " holds " << at.tm_mday << "." << at.tm_mon + 1
                                  << " " << Clock(s[static_cast<std::size_t>(r)]);
            }
            if (!d.older) break;
        }
        EXPECT_EQ(days, 221);  // 26 March is the oldest day
        EXPECT_EQ(wrong, 0);
    }
}

TEST(OstraPlacement, DayButtonsWalkOverDaysWithoutRecords) {
    // Records on 10 March (from 00:15) and on 6 March only.
    auto s = Every(Local(2027, 3, 10, 0, 15), Local(2027, 3, 10, 12));
    const auto older = Every(Local(2027, 3, 6, 8), Local(2027, 3, 6, 20));
    s.insert(s.end(), older.begin(), older.end());
    ProfileDayClock c = StartClock(s);
    c.day_nr = 1;
    DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 1, c, SystemLocalTime);
    EXPECT_EQ(c.day_nr, 4);
    EXPECT_EQ(Slots(d, s)[80], "20:00");
    EXPECT_FALSE(d.older);
    c.day_nr = 3;
    d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, -1, c, SystemLocalTime);
    EXPECT_EQ(c.day_nr, 0);
    EXPECT_EQ(Slots(d, s)[48], "12:00");
    EXPECT_TRUE(d.older);
    // Step 0 on a day without records draws it empty, without walking.
    c.day_nr = 2;
    d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, 0, c, SystemLocalTime);
    EXPECT_EQ(c.day_nr, 2);
    EXPECT_FALSE(d.placed);
}

TEST(OstraPlacement, OutOfOrderStampsStayInTheDay) {
    const rt::time1900_t ten = Local(2027, 3, 1, 10);
    // A clock set back by almost a day, stamps after the newest one, a
    // stamp just before midnight: every store stays within the 97 slots.
    const std::vector<std::vector<rt::time1900_t>> cases = {
        {ten, ten - 900, ten + 13 * 3600, ten - 1800},
        {ten, ten + 600, ten + 1200, ten - 900},
        {Local(2027, 3, 1, 0, 10), Local(2027, 3, 1, 0) - 100, Local(2027, 2, 28, 23, 50)},
        {ten, ten - 7 * 86400},
    };
    for (const auto& s : cases) {
        ProfileDayClock c = StartClock(s);
        for (int step : {0, 1, -1}) {
            const DayPlacement d = PlaceOstraDay(s.data(), static_cast<uint32_t>(s.size()), 900, 97, step, c,
                                                 SystemLocalTime);
            EXPECT_EQ(d.slot.size(), 97u);
            for (int64_t r : d.slot) EXPECT_LT(r, static_cast<int64_t>(s.size()));
        }
    }
}

// ---- the window --------------------------------------------------------------

class OstraProfileTest : public profile_test::ProfileWindow {
protected:
    void SetUp() override {
        OpenLogger(LinkOstrabox);
        ASSERT_EQ(logpanel, PnlLoggerOstra);
    }
    void Show(const std::vector<Seq>& seqs) { TakeLoggerOstra(Store(seqs), "test.lfx"); }
};

float Volts(int j, int i) { return 230.0f + j + 0.25f * (i % 8); }

TEST_F(OstraProfileTest, DayOfTheSequenceIsDrawnOnItsSlots) {
    // 41 records of U1N, I1, P (in W: shown in kW) up to 10:00.
    Show({Day({2, 9, 13}, 15, Local(2027, 3, 1, 10), 41, [](int j, int i) {
        return j == 2 ? 4000.0f + 10.0f * i : Volts(j, i);
    })});
    Open();
    EXPECT_EQ(profpoints, 97);
    EXPECT_EQ(ui.textAttr(loadprof, MG_ctrl[0], ATTR_LABEL_TEXT), "U1N");
    EXPECT_EQ(ui.textAttr(loadprof, MVAL_ctrl[2], ATTR_LABEL_TEXT), "[kW]");
    EXPECT_FALSE(ui.ctrlVisible(loadprof, MG_ctrl[3]));
    EXPECT_TRUE(Plots().empty());
    Tick(2);
    ASSERT_EQ(Plots().size(), 1u);
    const auto& p = Plots()[0];
    ASSERT_EQ(p.x.size(), 41u);
    EXPECT_EQ(p.x.front(), 0.0);
    EXPECT_EQ(p.x.back(), 40.0);
    EXPECT_DOUBLE_EQ(p.y.back(), 4.4);   // 4400 W at 10:00
    EXPECT_DOUBLE_EQ(p.y.front(), 4.0);  // 00:00
    EXPECT_EQ(p.plotStyle, VAL_THIN_STEP);
    EXPECT_EQ(p.pointStyle, VAL_NO_POINT);
    EXPECT_EQ(p.color, line_color[2]);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "01.03.27");
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfPrev));  // the oldest record is in this day
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfNext));
    // The cursor on an empty slot, and on 10:00.
    ui.moveCursor(loadprof, ProfGraph, 2, 60.0, 1.0);
    EXPECT_EQ(ui.doubleVal(loadprof, MVAL_ctrl[2]), 999999.9);
    EXPECT_EQ(ui.text(loadprof, ProfCursorTime), "15:00:00");
    ui.moveCursor(loadprof, ProfGraph, 2, 40.0, 1.0);
    EXPECT_DOUBLE_EQ(ui.doubleVal(loadprof, MVAL_ctrl[2]), 4.4);
    // Style 0 with channels 0 and 2: channel 0 as bars.
    Tick(0);
    EXPECT_EQ(Plots().size(), 2u);
    ui.commit(loadprof, ProfStyleFirst, 1);
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].plotStyle, VAL_BASE_ZERO_VERTICAL_BAR);
    EXPECT_EQ(Plots()[0].color, line_color[0]);
    // Nothing ticked: no curves.
    Tick(0, 0);
    Tick(2, 0);
    EXPECT_TRUE(Plots().empty());
}

TEST_F(OstraProfileTest, HourLabelsAndYBounds) {
    struct Case { float lo, hi; double wantLo, wantHi; };
    const Case cases[] = {
        {100.0f, 400.0f, 0.0, 401.0},
        {-3.5f, 20.0f, -3.5, 21.0},
        {0.0f, 0.00005f, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        static Case now;
        now = c;
        Show({Day({48}, 15, Local(2027, 3, 1, 10), 20, [](int, int i) { return i == 3 ? now.lo : i == 5 ? now.hi : now.lo; })});
        Open();
        Tick(0);
        EXPECT_EQ(YRange(), std::make_pair(c.wantLo, c.wantHi)) << c.hi;
        ui.commit(loadprof, ProfClose);
    }
    Open();
    const rt::ui::Control* g = rt::ui::control(loadprof, ProfGraph);
    ASSERT_NE(g, nullptr);
    std::vector<double> at;
    for (const auto& it : g->xAxis.items) at.push_back(it.value);
    EXPECT_EQ(at, (std::vector<double>{0, 16, 32, 48, 64, 80, 96}));
}

TEST_F(OstraProfileTest, IntervalsDrawOrAreRefused) {
    // interval (minutes), records, whether it draws, cursor slot, time there
    struct Case { int minutes, records; bool draws; double slot; const char* time; };
    const Case cases[] = {
        {0, 1, false, 0, ""},
        {1, 1500, true, 90.0, "01:30:00"},
        {62, 30, true, 3.0, "03:06:00"},
        {120, 30, true, 5.0, "10:00:00"},
        {255, 12, true, 2.0, "08:30:00"},
        {1093, 3, true, 1.0, "18:13:00"},  // wraps 16 bits as seconds
        {1441, 3, false, 0, ""},           // over a day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        Show({Day({2}, c.minutes, Local(2027, 3, 1, 23, 59), c.records, Volts)});
        const std::size_t before = ui.messages().size();
        ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuGraphic));
        if (!c.draws) {
            EXPECT_EQ(loadprof, 0);
            EXPECT_EQ(ui.messages().size(), before + 1);
            EXPECT_TRUE(ui.visible(logdisp));
            continue;
        }
        ASSERT_GT(loadprof, 0);
        Tick(0);
        ASSERT_FALSE(Plots().empty());
        for (const auto& p : Plots())
            for (double x : p.x) ASSERT_LT(x, profpoints);
        ui.moveCursor(loadprof, ProfGraph, 2, c.slot, 1.0);
        EXPECT_EQ(ui.text(loadprof, ProfCursorTime), c.time);
        for (int d = 0; d < 4; ++d) ui.commit(loadprof, ProfPrev);
        ui.commit(loadprof, ProfClose);
    }
}

TEST_F(OstraProfileTest, DayButtonsWithNothingTickedStopAtTheOldestDay) {
    // Three days of records; the day buttons pressed before any channel is ticked.
    Show({Day({2}, 15, Local(2027, 3, 2, 6), 150, Volts)});
    Open();
    for (int i = 0; i < 6; ++i) ui.commit(loadprof, ProfPrev);
    EXPECT_EQ(day_nr, 2);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "28.02.27");
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfPrev));
    EXPECT_TRUE(Plots().empty());
    Tick(0);  // the oldest day's records are drawn
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].x.back(), 96.0);
    Tick(0, 0);
    ui.commit(loadprof, ProfNext);
    EXPECT_EQ(day_nr, 1);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "01.03.27");
    EXPECT_FALSE(ui.ctrlDimmed(loadprof, ProfPrev));
}

TEST_F(OstraProfileTest, DaysStepBackAndCloseReturnsToTheLogger) {
    Show({Day({2}, 15, Local(2027, 3, 2, 6), 150, Volts)});
    Open();
    EXPECT_FALSE(ui.visible(logdisp));
    Tick(0);
    EXPECT_FALSE(ui.ctrlDimmed(loadprof, ProfPrev));
    ui.commit(loadprof, ProfPrev);
    EXPECT_EQ(day_nr, 1);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "01.03.27");
    ASSERT_EQ(Plots().size(), 1u);
    EXPECT_EQ(Plots()[0].x.size(), 97u);  // the whole day, its 00:00 of the next day included
    EXPECT_FALSE(ui.ctrlDimmed(loadprof, ProfNext));
    ui.commit(loadprof, ProfPrev);
    EXPECT_EQ(ui.text(loadprof, ProfDate), "28.02.27");
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfPrev));
    ui.commit(loadprof, ProfNext);
    ui.commit(loadprof, ProfNext);
    EXPECT_EQ(day_nr, 0);
    EXPECT_TRUE(ui.ctrlDimmed(loadprof, ProfNext));
    ui.commit(loadprof, ProfClose);
    EXPECT_EQ(loadprof, 0);
    EXPECT_TRUE(ui.visible(logdisp));
    EXPECT_EQ(ui.menuBarOn(BkgndPanel), menuHandle);
}

}  // namespace
