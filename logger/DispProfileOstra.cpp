// The load-profile window for the module logger (see DispProfileOstra.h).

#include "logger/DispProfileOstra.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Shell.h"
#include "logger/DispProfile.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerOstra.h"
#include "runtime/ui/userint.h"

namespace kolv {

int32_t LSint = 900;
rt::time1900_t startday = 0;
rt::time1900_t startday_save = 0;
int32_t daylight_saving_start = -1;
int64_t moffs = 0;

namespace {

constexpr int64_t DaySeconds = 86400;
constexpr int64_t Tolerance = 10;  // seconds within which two stamps are one time

bool SameDate(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

int64_t TimeOfDay(const std::tm& t) { return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec; }

void DateText(const std::tm& t) {
    std::snprintf(ixdate, sizeof ixdate, "%02u.%02u.%02u", static_cast<unsigned>(t.tm_mday) % 100u,
                  static_cast<unsigned>(t.tm_mon + 1) % 100u, static_cast<unsigned>(t.tm_year + 1900 - 2000) % 100u);
}

const LogSequence* ShownSequence() {
    if (LogSeq < 1 || LogSeq > OstraLog.NumLogSeq) return nullptr;
    return &OstraLog.LS[static_cast<std::size_t>(LogSeq - 1)];
}

// A slot counts as empty for drawing: the empty mark, or a value the module
// logged as invalid (9e30 and above, not a number).
bool OstraSlotEmpty(double v) { return v == OstraProfEmpty || std::isnan(v) || v >= 8.9999e30; }

}  // namespace

std::tm SystemLocalTime(rt::time1900_t t) {
    std::tm out{};
    rt::localtime(t, out);
    return out;
}

DayPlacement PlaceOstraDay(const rt::time1900_t* stamps, uint32_t records, int64_t interval, int points, int step,
                           ProfileDayClock& clk, const LocalTimeOf& local) {
    DayPlacement out;
    const int64_t last = points - 1;
    out.slot.assign(static_cast<std::size_t>(std::max(points, 0)), -1);
    const int64_t R = records;
    if (interval <= 0 || points < 2) return out;
    // 4. The re-base is dropped when the day of the change or a newer one is drawn.
    if (clk.daylight_saving_start >= 0 && clk.day_nr <= clk.daylight_saving_start) {
        clk.startday = clk.startday_save;
        clk.daylight_saving_start = -1;
    }
    // 5. An earlier day ends at the local midnight nearest to where the
    // newest day's start puts it, so it starts at its own midnight whatever
    // clock changes lie between (a forward re-base moves that point by the
    // size of the change only, and the midnight found stays the same).
    auto dayStart = [&]() -> int64_t {
        if (clk.day_nr <= 0) return clk.startday;
        const int64_t end = clk.startday - DaySeconds * (clk.day_nr - 1);
        const int64_t into = TimeOfDay(local(end));
        return (into < DaySeconds / 2 ? end - into : end + DaySeconds - into) - DaySeconds;
    };
    int64_t t0 = dayStart();
    // 6. The first record at or before the day's last slot.
    auto skip = [&](int64_t from) {
        int64_t m = from;
        while (m < R && stamps[m] > t0 + last * interval) ++m;
        return m;
    };
    int64_t m = skip(0);
    // 10. Records before the day: step 1 walks back, -1 forward; a walk
    // ends after the span of the sequence (step 0 does not walk).
    int64_t lo = stamps[0], hi = stamps[0];
    for (int64_t i = 1; i < R; ++i) lo = std::min<int64_t>(lo, stamps[i]), hi = std::max<int64_t>(hi, stamps[i]);
    int64_t walk = R > 0 ? (hi - lo) / DaySeconds + 3 : 0;
    while (m < R && stamps[m] < t0 && walk-- > 0) {
        if (step > 0) {
            clk.day_nr += 1;
            t0 = dayStart();
            m = skip(m);  // a record in the slotless end of the new day goes
        } else if (step < 0 && clk.day_nr > 0) {
            clk.day_nr -= 1;
            t0 = dayStart();
            m = skip(0);
        } else {
            break;
        }
    }
    out.t0 = t0;
    // 8.
    if (m >= R || stamps[m] < t0) {
        out.older = m < R;
        moffs = m;
        return out;
    }
    // 9. The slot of the record: within the day, 0..last.
    int64_t k = (stamps[m] - t0) / interval;
    // 11.
    out.placed = true;
    int64_t tn = stamps[m] + interval;
    auto store = [&](int64_t slot, int64_t record) {
        if (slot < 0 || slot > last) return;
        out.slot[static_cast<std::size_t>(slot)] = record;
        out.lastPlaced = record;
    };
    while (k >= 0 && m < R) {
        const int64_t t = stamps[m];
        // 11.1 A duplicate of the record placed last.
        if (std::llabs(t - tn) < Tolerance) {
            ++m;
            continue;
        }
        const std::tm lt = local(t), ln = local(tn);
        const bool sameDate = SameDate(lt, ln);
        // 11.2 The clock was set back between them: the older record shows
        // a later time, or the same one when the interval is the size of
        // the change.
        if (sameDate && TimeOfDay(lt) >= TimeOfDay(ln)) {
            const int64_t d = TimeOfDay(lt) - TimeOfDay(ln);
            k = k + d / interval + 1;
            store(k, m);
            k -= 1;
            tn = t;
            continue;
        }
        // 11.3 A gap: this slot stays empty.
        if (std::llabs(tn - t - interval) > Tolerance) {
            k -= 1;
            tn -= interval;
            continue;
        }
        // 11.4 One interval before: the clock may have been set forward.
        const int64_t d2 = TimeOfDay(ln) - TimeOfDay(lt);
        if (sameDate && d2 > interval) {
            k -= d2 / interval - 1;
            if (clk.daylight_saving_start == -1) {
                clk.startday = clk.startday_save + (d2 - interval);
                clk.daylight_saving_start = clk.day_nr;
            }
        }
        store(k, m);
        k -= 1;
        ++m;
        tn = t;
    }
    moffs = m;
    out.older = m < R;
    return out;
}

bool OstraProfileDrawable() {
    const LogSequence* q = ShownSequence();
    const int64_t interval = q ? 60 * static_cast<int64_t>(q->Interval) : 0;
    if (q && q->Records > 0 && interval > 0 && interval <= DaySeconds) return true;
    MessagePopup("Load profile",
                 "The load profile cannot draw this sequence: its logging interval is 0 or longer than a day.");
    return false;
}

void InitProfileDisplayOstra() {
    const LogSequence* q = ShownSequence();
    if (!q || q->Records == 0) return;
    const rt::time1900_t* stamps = OstraLog.LogStamp.data() + q->FirstStamp;
    // 1.
    std::tm t = SystemLocalTime(stamps[0]);
    LSint = 60 * static_cast<int32_t>(q->Interval);
    // 2. Midnight in the newest record's offset from UTC: on the day of a
    // forward change the slots after it then show their local times, and
    // the placement shifts the slots before it (and re-bases older days).
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    startday = startday_save = rt::mktime(&t);
    daylight_saving_start = -1;
    day_nr = 0;
    // 3.
    profpoints = ProfilePoints(LSint);
    SizeProfileArrays();
    SetCtrlAttribute(loadprof, ProfPrev, ATTR_DIMMED, 0);
    SetCtrlAttribute(loadprof, ProfNext, ATTR_DIMMED, 1);
    // 4.-7.
    SetUpProfileGraph();
    // 8.
    const int channels = static_cast<int>(std::min<uint32_t>(q->Channels, ProfRows));
    for (int r = 0; r < ProfRows; ++r) {
        if (r < channels) ShowChannelRow(r, q->ChanName[r], q->ChanUnit[r]);
        else HideChannelRow(r);
    }
    // 9.
    Disp_Style = 1;
}

void DisplayProfileOstra(int step) {
    const LogSequence* q = ShownSequence();
    const int channels = q ? static_cast<int>(std::min<uint32_t>(q->Channels, ProfRows)) : 0;
    // 1. With no channel ticked the day buttons still move the day (its
    // date and the buttons follow); only the curves are left out.
    const int first = TickedChannels(channels);
    if (!q || q->Records == 0) {
        DeleteGraphPlot(loadprof, ProfGraph, -1, VAL_IMMEDIATE_DRAW);
        return;
    }
    if (first >= 0) {
        gymin = 9e30;
        gymax = -9e30;
        for (int j = 0; j < channels; ++j) {
            if (!sel_ix[j]) continue;
            gymin = std::min(gymin, q->MinVal[j] / q->Divisor[j]);
            gymax = std::max(gymax, q->MaxVal[j] / q->Divisor[j]);
        }
        // 2.
        SetProfileYAxis();
    }
    // 3.
    for (auto& row : profy) row.assign(static_cast<std::size_t>(profpoints), OstraProfEmpty);
    // 4.-11.
    const rt::time1900_t* stamps = OstraLog.LogStamp.data() + q->FirstStamp;
    ProfileDayClock clk{startday, startday_save, daylight_saving_start, day_nr};
    const DayPlacement day = PlaceOstraDay(stamps, q->Records, LSint, profpoints, step, clk, SystemLocalTime);
    startday = clk.startday;
    startday_save = clk.startday_save;
    daylight_saving_start = clk.daylight_saving_start;
    day_nr = clk.day_nr;
    PlaceLevelCursors();
    const float* values = OstraLog.LogVal.data() + q->FirstValue;
    for (std::size_t k = 0; k < day.slot.size(); ++k) {
        const int64_t r = day.slot[k];
        if (r < 0) continue;
        for (int j = 0; j < channels; ++j)
            if (sel_ix[j])
                profy[j][k] = values[static_cast<std::size_t>(r) * q->Channels + static_cast<std::size_t>(j)] /
                              q->Divisor[j];
    }
    // 12. The date of the day drawn: of the last record placed, else of the day's start.
    DateText(SystemLocalTime(day.lastPlaced >= 0 ? stamps[day.lastPlaced] : day.t0));
    SetCtrlAttribute(loadprof, ProfPrev, ATTR_DIMMED, day.placed && !day.older ? 1 : 0);
    SetCtrlAttribute(loadprof, ProfNext, ATTR_DIMMED, day_nr <= 0 ? 1 : 0);
    SetCtrlVal(loadprof, ProfDate, ixdate);
    // 13.
    DeleteGraphPlot(loadprof, ProfGraph, -1, first < 0 ? VAL_IMMEDIATE_DRAW : VAL_DELAYED_DRAW);
    if (first >= 0) PlotProfile(channels, first, OstraSlotEmpty);
}

}  // namespace kolv
