#pragma once
// The load-profile window for the module logger: one day of the shown
// sequence (LogSeq) placed on the day's time slots by the records' time
// stamps, with duplicates, gaps and local clock changes. The panel, its
// shared state and callbacks are those of DispProfile.h.

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "runtime/clock.h"

namespace kolv {

inline constexpr double OstraProfEmpty = 999999.9;  // a slot without a record

extern int32_t LSint;                   // recording interval of the sequence in seconds
extern rt::time1900_t startday;         // local midnight that starts the newest record's day
extern rt::time1900_t startday_save;    // startday before a clock-change re-base
extern int32_t daylight_saving_start;   // day at which a forward change was seen, -1 none
extern int64_t moffs;                   // the record being examined (newest first)

// Local time of a calendar time (the placement takes it as an argument, so
// clock changes can be tried without a panel or a time zone).
using LocalTimeOf = std::function<std::tm(rt::time1900_t)>;
std::tm SystemLocalTime(rt::time1900_t t);

// The day clock the placement reads and moves.
struct ProfileDayClock {
    rt::time1900_t startday = 0, startday_save = 0;
    int32_t daylight_saving_start = -1;
    int32_t day_nr = 0;
};

// Where the records of one day go.
struct DayPlacement {
    std::vector<int64_t> slot;     // per slot: the record (index, newest first) stored there, -1 none
    rt::time1900_t t0 = 0;         // the day's start
    int64_t lastPlaced = -1;       // the record stored last, -1 none
    bool older = false;            // records are left before the last one examined
    bool placed = false;           // the slot walk ran (a record lies in the day)
};

// Places the records (stamps newest first) of the day clock.day_nr on
// profpoints slots of interval seconds; step 1 walks back over days without
// records, -1 forward, 0 keeps the day. Moves clock as the drawing does.
DayPlacement PlaceOstraDay(const rt::time1900_t* stamps, uint32_t records, int64_t interval, int profpoints, int step,
                           ProfileDayClock& clock, const LocalTimeOf& local);

// False (and a message) when the shown sequence cannot be drawn over a day:
// no records, an interval of 0 or one longer than a day.
bool OstraProfileDrawable();
void InitProfileDisplayOstra();
void DisplayProfileOstra(int step);

}  // namespace kolv
