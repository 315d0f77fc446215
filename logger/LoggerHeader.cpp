// The logger header, its time globals and the rules of channels, blocks,
// value texts and dating (see LoggerHeader.h).

#include "logger/LoggerHeader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/DeviceConfig.h"
#include "app/Shell.h"
#include "measure/MeanVal.h"
#include "measure/Scaling.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Keeps the two data sets a logger window can show, Dev and File, with Logsrc naming the current
// one, and the rules that turn settings and raw values into columns, texts and dates.
// BuildChannelSet derives the channels from a device configuration; FormatLogValue makes a value's
// file and list texts, and ListColumn and PutColumn keep list and heading to the same columns of
// 10 characters. GetLoggerTimeDate dates a record by counting back from ref_time in steps of
// timeoffset, so both must be set before it is called.
LoggerHeader Dev;
LoggerHeader File;
LoggerHeader* Logsrc = &File;
// 1 for a channel that is logged but unavailable; BuildChannelSet clears and refills it on each
// call.
uint8_t Inv_Mgr[MaxLogChannels];

int timeoffset = 900;
rt::time1900_t ref_time = 0;
rt::time1900_t act_seconds = 0;
// Matches the default interval: 86400 / 900 = 96 steps, plus one for the closing point. Change it
// together with timeoffset.
int profpoints = 97;
std::tm ymd{};
char timeinfo[32];
char ixdate[16];
char ixtime[16];
int dayoffs = 0;

void LoggerHeader::ResetExtremes() {
    // The starting values lie outside the range of a float, so the first logged number replaces
    // both.
    for (int j = 0; j < MaxLogChannels; ++j) {
        MinVal[j] = 1e100;
        MaxVal[j] = -1e100;
        MinRec[j] = MaxRec[j] = 0;
    }
    FirstGap = NoGap;
}

int LogCapacity(int n) { return n < 1 ? 0 : (LogValueArea / n) * n; }

// The largest block of at most 120 registers that holds whole records, at 2 registers a value. For
// 7 channels a record takes 14, 120 / 14 gives 8 records, so 112 registers.
int LogBlockRegs(int n) { return n < 1 ? 0 : (120 / (2 * n)) * (2 * n); }

// Rounds to the nearest step count for intervals that do not divide a day: 7 s gives 12342.86, so
// 12343 steps and 12344 points. seconds must not be 0.
int ProfilePoints(int seconds) { return static_cast<int>(86400.0 / seconds + 0.5) + 1; }

std::string IntervalTextOf(unsigned minutes, unsigned seconds) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u:%02u", minutes % 100u, seconds % 100u);
    return t;
}

namespace {

// Ring 6 of the background panel holds the names of the power intervals
// (by index) and of the per-phase mean powers (by value).
constexpr int BkgndNameRing = 6;

std::string RingLabelAt(int index) {
    std::string s;
    if (GetLabelFromIndex(BkgndPanel, BkgndNameRing, index, s) < 0) return "";
    return s;
}

std::string RingLabelOfValue(int value) {
    // The ring is searched by value here, while RingLabelAt takes a position; the two numberings
    // are not interchangeable.
    int index = -1;
    if (GetIndexFromValue(BkgndPanel, BkgndNameRing, &index, value) < 0) return "";
    return RingLabelAt(index);
}

// The label of value v with its second character replaced by the phase digit.
std::string PhaseName(int value, int phase) {
    // With phase 2 a label "P1" would become "P2"; a label shorter than two characters is returned
    // unchanged.
    std::string s = RingLabelOfValue(value);
    if (s.size() >= 2) s[1] = static_cast<char>('0' + phase);
    return s;
}

// Power-interval channels of the extended model: logger bit, ring index,
// ring index in the inc/out form, scale group (lintunit).
struct IntervalChannel {
    unsigned bit;
    int index, inOutIndex;
    int group;
};
// The order of the rows is the order of the channels, and it does not follow the bit values.
// Sorting the table would put names over the wrong columns.
constexpr IntervalChannel kIntervalChannels[5] = {
    {0x800, 5, 5, 2}, {0x400, 7, 9, 3}, {0x2000, 6, 6, 2}, {0x1000, 8, 10, 3}, {0x4000, 11, 11, 4},
};

std::string Unit(int group) { return Einh[group]; }

}  // namespace

// Fills out from the front and returns the count; entries beyond it are left as they were. Device
// type 0 has at most two channels. Others give up to five interval channels, then up to nine mean
// values in slot order.
int BuildChannelSet(const DeviceConfig& rec, LogChannel out[MaxLogChannels]) {
    for (auto& m : Inv_Mgr) m = 0;
    int n = 0;
    auto add = [&](std::string name, int group, std::string unit, bool unavailable = false) {
        if (n >= MaxLogChannels) return;
        out[n].name = LoggerHeader::Cut(name, ChanNameMax);
        out[n].unit = LoggerHeader::Cut(unit, ChanUnitMax);
        out[n].group = group;
        out[n].unavailable = unavailable;
        Inv_Mgr[n] = unavailable ? 1 : 0;
        ++n;
    };
    const unsigned word = rec.Logger();
    if (rec.DevType() == 0) {
        if (word & 0x800) add("Pinc-Pout", ScaleActivePower, Unit(ScaleActivePower));
        if (word & 0x400) add("Qind+Qcap", ScaleReactivePower, Unit(ScaleReactivePower));
        return n;
    }
    const bool inOut = (rec.DispMode() & 0x80) != 0;
    for (const auto& c : kIntervalChannels)
        if (word & c.bit) add(RingLabelAt(inOut ? c.inOutIndex : c.index), c.group, Unit(c.group));

    const int w = Netzart(rec);
    for (int k = 0; k < 9; ++k) {
        const int m = rec.MeanMeas()[k];
        // 255 marks an unused slot. Such a slot, or one whose log bit is clear, takes no column at
        // all, unlike an unavailable quantity, which keeps an empty-named one so that later
        // channels stay in place.
        if (m == 255 || !(rec.Mean_Log() & (1u << k))) continue;
        // A code beyond the tables names no quantity this device measures.
        if (m >= MeanCodeCount || !pmgr[w][m]) {
            add("", 0, "", true);
        } else if (m >= 50 && m <= 52) {
            // The code carries the phase: 50, 51 and 52 give phases 1, 2 and 3, all built on the
            // label of value 50.
            add(PhaseName(50, m - 49), ScaleActivePower, Unit(ScaleActivePower));
        } else if (m >= 54 && m <= 56) {
            add(PhaseName(54, m - 53), ScaleActivePower, Unit(ScaleActivePower));
        } else if (m >= 58 && m <= 60) {
            add(PhaseName(inOut ? 59 : 58, m - 57), ScaleReactivePower, Unit(ScaleReactivePower));
        } else if (m >= 62 && m <= 64) {
            add(PhaseName(inOut ? 63 : 62, m - 61), ScaleReactivePower, Unit(ScaleReactivePower));
        } else if (m >= MeanNameRows) {
            add("", 0, "", true);
        } else {
            const int g = mt1[m].group;
            std::string name = (w == WiringFourWire && (rec.Freq() & 0x40) && m == 12) ? "Unb.I" : mt1[m].name[w];
            add(name, g, (g == 4 || g == 6) ? Unit(g) : "[" + Unit(g) + "]");
        }
    }
    return n;
}

// The first matching mark wins, so the range checks on power factor and frequency come before
// "inval." and "OVL". They look at the raw value, before the divisor. NaN fails both comparisons
// and ends up as "OVL" unless the channel is unavailable.
LogValueText FormatLogValue(float v, int group, bool unavailable, float divisor, int decimals) {
    LogValueText t;
    const char* mark = nullptr;
    if (group == ScalePowerFactor && (v < -1.001f || v > 1.001f))
        mark = "---";
    else if (group == ScaleFrequency && v < 45.0f)
        mark = "<45";
    else if (group == ScaleFrequency && v > 65.0f)
        mark = ">65";
    else if (unavailable)
        mark = "inval.";
    else if (!std::isfinite(v) || std::fabs(v) > 9e30f)
        mark = "OVL";
    if (!mark) {
        const float d = v / divisor;
        // "%7.*f", without printf's cost for each of a read's 16000 values.
        char text[64];
        // Only 2 to 4 decimals are taken as given; any other number means 1.
        const int places = (decimals >= 2 && decimals <= 4) ? decimals : 1;
        const auto [end, ec] =
            std::to_chars(text, text + sizeof text, static_cast<double>(d), std::chars_format::fixed, places);
        std::string s(text, ec == std::errc() ? end : text);
        // Fills up to the file's 7 characters, then to 10 for the list: 230.14 with one decimal is
        // "230.1", two blanks more in the file and five in the list. Nine characters is the limit,
        // so a blank always separates columns.
        if (s.size() < 7) s.insert(0, 7 - s.size(), ' ');
        if (ec == std::errc() && s.size() <= 9 && std::isfinite(d)) {
            t.list = std::string(10 - s.size(), ' ') + s;
            t.file = s;
            t.valid = true;
            t.shown = d;
            return t;
        }
        // A column of the list is 10 characters wide: a longer text would
        // shift every column after it.
        mark = "OVL";
    }
    t.file = mark;
    t.list = std::string(10 - t.file.size(), ' ') + t.file;
    return t;
}

std::string ListColumn(const std::string& field) {
    // A field of 10 or more characters is cut to 8, while one of exactly 9 still fits whole with
    // one blank before it.
    std::string f = field.size() > 9 ? field.substr(0, 8) : field;
    return std::string(10 - f.size(), ' ') + f;
}

void PutColumn(std::string& line, int col, const std::string& text) {
    // Right-aligns text to end at this column: "U1" in column 1 ends at 20 and starts at 18. A
    // longer text runs left over the columns before it, and one longer than the whole line so far
    // loses its beginning.
    const std::size_t end = static_cast<std::size_t>(10 * (col + 1));
    if (line.size() < end) line.resize(end, ' ');
    const std::size_t start = text.size() >= end ? 0 : end - text.size();
    line.replace(start, end - start, text.substr(text.size() - (end - start)));
}

// Record 0 is the newest. Each call overwrites act_seconds, ymd, ixdate, ixtime and dayoffs, so
// use or copy them before dating another record.
int GetLoggerTimeDate(int n) {
    act_seconds = ref_time - static_cast<rt::time1900_t>(n) * timeoffset;
    if (!rt::localtime(act_seconds, ymd)) ymd = std::tm{};
    std::snprintf(ixdate, sizeof ixdate, "%02u.%02u.%02u", static_cast<unsigned>(ymd.tm_mday) % 100u,
                  static_cast<unsigned>(ymd.tm_mon + 1) % 100u, static_cast<unsigned>(ymd.tm_year - 100) % 100u);
    std::snprintf(ixtime, sizeof ixtime, "%02u:%02u:%02u", static_cast<unsigned>(ymd.tm_hour) % 100u,
                  static_cast<unsigned>(ymd.tm_min) % 100u, static_cast<unsigned>(ymd.tm_sec) % 100u);
    // The number of whole intervals since midnight: 14:30:00 is 52200 s, which at 900 s gives 58.
    dayoffs = timeoffset > 0 ? (ymd.tm_hour * 3600 + ymd.tm_min * 60 + ymd.tm_sec) / timeoffset : 0;
    return dayoffs;
}

}  // namespace kolv
