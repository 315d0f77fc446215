#pragma once
// The description of one set of device-logger data (LoggerHeader) with its
// two instances, Dev (read from the device) and File (a "*.KoD" file opened
// by the user), the pointer Logsrc to the one the logger window shows, the
// time globals that date the records, and the rules every reader of them
// shares: the channel set of a device configuration, the capacity and block
// size for a channel count, the value texts of a record and the dating of a
// record by its list index.

#include <cstdint>
#include <ctime>
#include <string>

#include "runtime/clock.h"

namespace kolv {

struct DeviceConfig;

inline constexpr int MaxLogChannels = 14;
inline constexpr int LogValueArea = 16000;  // floats the device's value area holds
inline constexpr int NoGap = 99999;         // FirstGap: no interruption record

// Field limits (texts longer than these are cut when they are stored).
inline constexpr int AddrTextMax = 3;
inline constexpr int DescrMax = 47;
inline constexpr int ModeTextMax = 19;
inline constexpr int IntervalTextMax = 5;
inline constexpr int ChanNameMax = 19;
inline constexpr int ChanUnitMax = 9;
inline constexpr int HeadLineMax = 199;

struct LoggerHeader {
    std::string AddrText;      // "--", the bus address or the unit id
    std::string Descr;         // description (may hold line feeds)
    std::string ModeText;      // label 1 or 2 of main-panel ring 98; empty for a file
    std::string IntervalText;  // "mm:00" or "mm:ss"
    float IntervalMin = 0.0f;
    int32_t IntervalAsked = 0;
    int32_t IntervalSec = 0;  // the interval in whole seconds (IntervalMin is its float form)
    int32_t NumRecords = 0;
    int32_t NumChannels = 0;
    std::string HeadLine1;  // channel names, one 10-character column each
    std::string HeadLine2;  // units
    std::string FileLine1, FileLine2, FileLine3;
    std::string ChanName[MaxLogChannels];
    std::string ChanUnit[MaxLogChannels];
    int32_t ChanGroup[MaxLogChannels] = {};
    double MinVal[MaxLogChannels] = {};
    double MaxVal[MaxLogChannels] = {};
    int32_t MinRec[MaxLogChannels] = {};
    int32_t MaxRec[MaxLogChannels] = {};
    int32_t FirstGap = NoGap;
    int32_t Decimals[MaxLogChannels] = {};

    // The extremes emptied (MinVal 1e100, MaxVal -1e100, FirstGap none).
    void ResetExtremes();
    // A text cut to at most max characters.
    static std::string Cut(const std::string& s, std::size_t max) { return s.size() > max ? s.substr(0, max) : s; }
};

extern LoggerHeader Dev;
extern LoggerHeader File;
extern LoggerHeader* Logsrc;

// 1 = the quantity of the channel is not available in the device's wiring.
extern uint8_t Inv_Mgr[MaxLogChannels];

// Time globals shared by the logger window, its files and the load profile.
extern int timeoffset;              // logging interval in seconds
extern rt::time1900_t ref_time;     // calendar time of the record at list index 0
extern rt::time1900_t act_seconds;  // scratch time
extern int profpoints;              // samples per day of the profile graph
extern std::tm ymd;                 // broken-down time
extern char timeinfo[32];           // "dd.mm.yy\thh:mm:ss" of the record being written
extern char ixdate[16];             // date of a chosen record
extern char ixtime[16];             // time of a chosen record
extern int dayoffs;                 // that record's sample index within its day

// ---- rules -----------------------------------------------------------------

// Values the device holds at most for n channels: the largest multiple of n
// not above 16000 (0 for n < 1).
int LogCapacity(int n);
// Registers of one block read for n channels: the largest multiple of 2n
// not above 120, so a block holds whole records (0 for n < 1).
int LogBlockRegs(int n);
// profpoints for an interval of seconds (> 0).
int ProfilePoints(int seconds);
// The logging interval in whole seconds of an interval entered as minutes
// and seconds.
inline int IntervalSeconds(int minutes, int seconds) { return minutes * 60 + seconds; }
// "%02u:%02u" of minutes and seconds.
std::string IntervalTextOf(unsigned minutes, unsigned seconds);

// One channel of the logger.
struct LogChannel {
    std::string name, unit;
    int group = 0;
    bool unavailable = false;  // Inv_Mgr
};
// The channel set of the device configuration record, in record order
// (names from ring 6 of the background panel, units from Einh, so after
// InitAnzeige). At most 14 channels; returns the count.
int BuildChannelSet(const DeviceConfig& record, LogChannel out[MaxLogChannels]);

// The list column of one value (10 characters) and its file field: for a
// valid value "   " + "%7.Nf" in the list and the "%7.Nf" text in the
// file; for an invalid one its 10-character mark and the mark without
// spaces. valid reports whether the value counts for the extremes; shown
// is the value in display units.
struct LogValueText {
    std::string list, file;
    bool valid = false;
    double shown = 0.0;
};
LogValueText FormatLogValue(float v, int group, bool unavailable, float divisor, int decimals);

// A file field as a 10-character list column: right-aligned, a field
// longer than 9 characters cut to 8 first.
std::string ListColumn(const std::string& field);

// Puts text right-aligned so that it ends at the end of 10-character column
// col of line (a longer text reaches into the column before).
void PutColumn(std::string& line, int col, const std::string& text);

// Date and time of the record at list index n into ixdate and ixtime;
// returns its sample index within its day (also in dayoffs).
int GetLoggerTimeDate(int n);

}  // namespace kolv
