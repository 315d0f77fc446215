// The module logger window (see LoggerOstra.h).

#include "logger/LoggerOstra.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/DeviceConfig.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "logger/Logger.h"
#include "measure/Scaling.h"
#include "runtime/files/files.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Keeps a parsed module logger file in OstraLog and shows one of its sequences, LogSeq counted
// from 1, in the logger window. Bytes from a download, the working file or a chosen file take the
// same path: ParseLoggerOstra fills a separate store and has FinishLoggerOstra work out interval,
// extremes, scaling and order, then TakeLoggerOstra moves it into OstraLog, picks a sequence and
// draws it. Until that move a failure leaves the shown data alone. Drawing relies on the divisors
// and decimals LogScaling has stored, and saving copies the bytes of workfile, not the store.
LfxStore OstraLog;
int LogSeq = 0;
std::string workfile;
// Head lines rebuilt by ShowLoggerInfoOstra: 0 and 1 hold names and units of the measured
// channels, 2 and 3 those of the extreme channels.
std::string DevOstra[4];

// The position is the channel code, so no entry may be moved or dropped. Codes 0 and 63 to 69 have
// no name; 70 (Umax) starts the extremes.
const char* const LogTxt[112] = {
    "",         "U",        "U1N",      "U2N",      "U3N",      "U12",      "U23",      "U31",
    "I",        "I1",       "I2",       "I3",       "IN",       "P",        "Pinc",     "P1inc",
    "P2inc",    "P3inc",    "Pout",     "P1out",    "P2out",    "P3out",    "Q",        "Qind",
    "Q1ind",    "Q2ind",    "Q3ind",    "Qcap",     "Q1cap",    "Q2cap",    "Q3cap",    "Qinc",
    "Q1inc",    "Q2inc",    "Q3inc",    "Qout",     "Q1out",    "Q2out",    "Q3out",    "S",
    "S1",       "S2",       "S3",       "F",        "PF",       "PF1",      "PF2",      "PF3",
    "Umean",    "Imean",    "UNE",      "unb.U",    "THD U",    "THD U1",   "THD U2",   "THD U3",
    "THD U12",  "THD U23",  "THD U31",  "THD I",    "THD I1",   "THD I2",   "THD I3",   "",
    "",         "",         "",         "",         "",         "",         "Umax",     "U1Nmax",
    "U2Nmax",   "U3Nmax",   "U12max",   "U23max",   "U31max",   "Imax",     "I1max",    "I2max",
    "I3max",    "Iavgmax",  "I1avgmax", "I2avgmax", "I3avgmax", "INmax",    "P1max",    "P2max",
    "P3max",    "Pmax",     "Q1max",    "Q2max",    "Q3max",    "Qmax",     "S1max",    "S2max",
    "S3max",    "Smax",     "Umin",     "U1Nmin",   "U2Nmin",   "U3Nmin",   "U12min",   "U23min",
    "U31min",   "PFmin.ii", "PFmin.ic", "PFmin.oi", "PFmin.oc", "Fmin",     "Fmax",     "UNEmax",
};

namespace {

constexpr int MainRingDialogTitles = 110;
// Channels below this code go to the measured list, the others to the extreme list.
constexpr int FirstExtremeCode = 70;

// Unit families of the channel codes.
enum class Family { Voltage, Current, Active, Reactive, Apparent, Hertz, Ratio, Percent };

// The ranges follow the order of LogTxt and must change together with it.
Family FamilyOf(int code) {
    if ((code >= 1 && code <= 7) || code == 48 || code == 50 || (code >= 70 && code <= 76) ||
        (code >= 98 && code <= 104) || code == 111)
        return Family::Voltage;
    if ((code >= 8 && code <= 12) || code == 49 || (code >= 77 && code <= 85)) return Family::Current;
    if ((code >= 13 && code <= 21) || (code >= 86 && code <= 89)) return Family::Active;
    if ((code >= 22 && code <= 38) || (code >= 90 && code <= 93)) return Family::Reactive;
    if ((code >= 39 && code <= 42) || (code >= 94 && code <= 97)) return Family::Apparent;
    if (code == 43 || code == 109 || code == 110) return Family::Hertz;
    if ((code >= 44 && code <= 47) || (code >= 105 && code <= 108)) return Family::Ratio;
    // What is left is 51 to 62, unbalance and THD, together with the codes that have no name.
    return Family::Percent;
}

// The row is the numeric value of Family and the column the power of 1000, so the first five
// families must keep their order. Hertz, Ratio and Percent have no row and must not be used as an
// index here.
const char* const UnitTexts[5][4] = {
    {"[V]", "[kV]", "[MV]", "[GV]"},
    {"[A]", "[kA]", "[MA]", "[GA]"},
    {"[W]", "[kW]", "[MW]", "[GW]"},
    {"[var]", "[kvar]", "[Mvar]", "[Gvar]"},
    {"[VA]", "[kVA]", "[MVA]", "[GVA]"},
};

// The power factor minima 105 to 108 share the unit "[-]" but are not included, so the range test
// of LogValueValid does not apply to them.
bool PowerFactorCode(int code) { return code >= 44 && code <= 47; }

void CopyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from);
}

// Two digits of 0..99.
char* TwoDigits(char* at, int v) {
    *at++ = static_cast<char>('0' + v / 10);
    *at++ = static_cast<char>('0' + v % 10);
    return at;
}

// "dd.mm.yy  hh:mm:ss", or with the year in four digits.
std::string DateTimeText(rt::time1900_t t, bool longYear) {
    std::tm tm{};
    rt::localtime(t, tm);
    const int year = tm.tm_year + 1900;
    // Digit by digit: a full download lists 300000 of them.
    if (year >= 2000 && year <= 2099) {
        // The long form needs 20 characters. No terminator is written, because the string is built
        // from the two pointers.
        char b[24];
        char* e = TwoDigits(b, tm.tm_mday);
        *e++ = '.';
        e = TwoDigits(e, tm.tm_mon + 1);
        *e++ = '.';
        // Writes the century; the branch admits only 2000 to 2099, which also keeps year - 2000
        // within the two digits TwoDigits can write.
        if (longYear) e = TwoDigits(e, 20);
        e = TwoDigits(e, year - 2000);
        *e++ = ' ';
        *e++ = ' ';
        e = TwoDigits(e, tm.tm_hour);
        *e++ = ':';
        e = TwoDigits(e, tm.tm_min);
        *e++ = ':';
        e = TwoDigits(e, tm.tm_sec);
        return std::string(b, e);
    }
    char b[40];
    if (longYear)
        std::snprintf(b, sizeof b, "%02d.%02d.%4d  %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, year, tm.tm_hour,
                      tm.tm_min, tm.tm_sec);
    else
        std::snprintf(b, sizeof b, "%02d.%02d.%02d  %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, year - 2000,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

bool HasData(const LogSequence& q) { return q.Records != 0 && q.Channels != 0; }

}  // namespace

std::string OstraWorkFile() { return rt::userFile("log.dat"); }

// Returns 0 when the panel cannot be loaded. RemoveBusyPopup ignores 0, so callers go on without a
// popup and need no check.
int BusyPopup(const char* text) {
    int h = 0;
    if (LoadLocalizedPanel(GetActivePanel(), UirFile, PnlBusy, LanguageFile, &h) < 0 || h <= 0) return 0;
    SetPanelAttribute(h, ATTR_POPUP_STYLE, 0);
    SetCtrlVal(h, 2, text);
    InstallPopup(h);
    return h;
}

void RemoveBusyPopup(int handle) {
    // By its handle: another popup above it stays.
    if (handle > 0) DiscardPanel(handle);
}

bool LogValueValid(int code, float v) {
    // NaN needs its own test, since every comparison with it is false and it would pass as valid.
    if (std::isnan(v) || v > 9e30f) return false;
    // The margin of 0.001 keeps values such as 1.0005, just past the limit of 1, as valid.
    if (PowerFactorCode(code) && (v < -1.001f || v > 1.001f)) return false;
    // Only the measured frequency is held to 45..65; the extremes 109 and 110 are not.
    if (code == 43 && (v < 45.0f || v > 65.0f)) return false;
    return true;
}

void LogScaling(LogSequence& seq) {
    for (std::uint32_t j = 0; j < seq.Channels && j < LfxMaxChannels; ++j) {
        // 1.-3.
        const float m = std::max(std::fabs(static_cast<float>(seq.MinVal[j])), std::fabs(static_cast<float>(seq.MaxVal[j])));
        // One prefix serves the whole column, chosen by its largest magnitude. The step comes at
        // 832, not 1000: a peak of 800 V stays in V, one of 900 V gives p = 1 and is shown in kV.
        int p = m >= 832000000.0f ? 3 : m >= 832000.0f ? 2 : m >= 832.0f ? 1 : 0;
        // Each prefix moves three digits behind the point, hence 3 * p. If AnzahlStellen gives 4
        // for 5000, p is 1 and the result is 3 - 4 + 3 = 2 decimals, shown as 5.00.
        int decimals = 3 - AnzahlStellen(m) + 3 * p;
        // 4. Frequency, power factor and percentages have a unit of their
        // own: no prefix, whatever the values.
        const char* unit = "[%]";
        switch (const Family f = FamilyOf(seq.Codes[j])) {
        case Family::Hertz: unit = "[Hz]"; decimals = 2; p = 0; break;
        case Family::Ratio: unit = "[-]"; decimals = 3; p = 0; break;
        case Family::Percent: unit = "[%]"; decimals = 1; p = 0; break;
        default: unit = UnitTexts[static_cast<int>(f)][p]; break;
        }
        // 5.
        seq.Decimals[j] = decimals;
        // At least 1 (p = 0), so LogCell can divide by it without a test.
        seq.Divisor[j] = std::pow(1000.0, p);
        CopyText(seq.ChanUnit[j], sizeof seq.ChanUnit[j], unit);
    }
}

// Must run exactly once on a freshly parsed store: it reverses the records and shifts the stamps
// in place, so a second run would turn the order back and shift the times again.
void FinishLoggerOstra(LfxStore& s) {
    for (int n = s.NumLogSeq; n >= 1; --n) {
        LogSequence& q = s.LS[n - 1];
        const std::uint32_t c = std::min<std::uint32_t>(q.Channels, LfxMaxChannels);
        // 1.
        for (std::uint32_t j = 0; j < LfxMaxChannels; ++j) {
            // Starting values beyond any float, so the first valid value replaces both. A channel
            // without a valid value keeps them, and its MinTime and MaxTime are not written.
            q.MinVal[j] = 1e100;
            q.MaxVal[j] = -1e100;
        }
        // All sequences share the two arrays LogStamp and LogVal; FirstStamp and FirstValue are
        // the offsets where this one begins.
        rt::time1900_t* stamps = s.LogStamp.data() + q.FirstStamp;
        float* values = s.LogVal.data() + q.FirstValue;
        // 2. From the first two stamps; a second stamp not after the first
        // gives no interval.
        if (q.Interval == 0 && q.Records >= 2) {
            // Widened to a signed type before subtracting, so a second stamp earlier than the
            // first gives a negative difference and not a huge one.
            const long long d = static_cast<long long>(stamps[1]) - static_cast<long long>(stamps[0]);
            // Whole minutes, capped at 65535: stamps 900 s apart give 15, stamps 45 s apart give
            // 0.
            q.Interval = d > 0 ? static_cast<std::uint16_t>(std::min<long long>(d / 60, 0xFFFF)) : 0;
        }
        // 3. Strict comparisons: the oldest record holding an extreme keeps it.
        for (std::uint32_t i = 0; i < q.Records; ++i) {
            // The stamps are still Unix times here; the array itself is shifted only after this
            // loop, so the extreme's time gets the offset separately.
            const rt::time1900_t at = stamps[i] + rt::kUnixTo1900;
            for (std::uint32_t j = 0; j < c; ++j) {
                // The row length is the full q.Channels, not the capped c, or every record after
                // the first would be read from the wrong place.
                const float v = values[i * q.Channels + j];
                if (!LogValueValid(q.Codes[j], v)) continue;
                if (v > q.MaxVal[j]) {
                    q.MaxVal[j] = v;
                    q.MaxTime[j] = at;
                }
                // Not an else branch: the first valid value has to become maximum and minimum at
                // once.
                if (v < q.MinVal[j]) {
                    q.MinVal[j] = v;
                    q.MinTime[j] = at;
                }
            }
        }
        // 4.
        LogScaling(q);
        // 5. Newest first, as calendar times.
        std::reverse(stamps, stamps + q.Records);
        for (std::uint32_t i = 0; i < q.Records; ++i) stamps[i] += rt::kUnixTo1900;
        // Whole records are swapped from both ends inwards, so the channel order within a record
        // stays. Of 5 records, 0 and 4, then 1 and 3 change places and 2 remains. With no records
        // the start value of k wraps around, which the test of q.Records in the loop condition
        // catches.
        if (q.Channels > 0) {
            for (std::uint32_t i = 0, k = q.Records - 1; q.Records > 0 && i < k; ++i, --k)
                std::swap_ranges(values + i * q.Channels, values + (i + 1) * q.Channels, values + k * q.Channels);
        }
    }
}

// Each result is 9 characters wide, the column width of the head lines. The marks for values out
// of range are tried before any scaling.
std::string LogCell(const LogSequence& seq, int j, float v) {
    const int code = seq.Codes[j];
    if (PowerFactorCode(code) && !LogValueValid(code, v)) return "      ---";
    // Has to precede the next test, which takes every other invalid frequency.
    if (code == 43 && !std::isnan(v) && v < 45.0f) return "      <45";
    if (code == 43 && !LogValueValid(code, v)) return "      >65";
    if (std::isnan(v) || v > 9e30f) return "      OVL";
    const float x = static_cast<float>(v / seq.Divisor[j]);
    if (x > 999999.9f) return "    undef";
    // Stored decimals outside 2..4 fall back to one, so 0 or 5 is shown with one decimal.
    const int decimals = seq.Decimals[j] >= 2 && seq.Decimals[j] <= 4 ? seq.Decimals[j] : 1;
    // "  %7.Nf", rounded as printf rounds, without its cost (a full download
    // formats 300000 cells).
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, static_cast<double>(x), std::chars_format::fixed, decimals);
    // If the number does not fit the buffer, n becomes 64 and the width test below turns it into
    // "undef".
    const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - b) : sizeof b;
    // Every cell keeps its column: a wider number is not shown.
    if (n > 7) return "    undef";
    // n is at most 7 here, so there are at least two blanks and 9 - n cannot wrap. 0.9 with 3
    // decimals is "0.900", n = 5, with four blanks in front; 123456.7 needs 8 characters and has
    // already become "undef".
    std::string cell(9 - n, ' ');
    cell.append(b, n);
    return cell;
}

// Walks back from the last sequence to one with records and channels. It gives 1 even for an empty
// store, so the result still needs the range check DispLoggerOstra makes.
int NewestLogSeq(const LfxStore& s) {
    int n = s.NumLogSeq;
    while (n > 1 && !HasData(s.LS[n - 1])) --n;
    return n < 1 ? 1 : n;
}

int ParseLoggerOstra(const std::string& bytes, LfxStore& fresh) {
    // 3.-4.
    const int busy = BusyPopup("Parsing data...");
    // Only LfxReadFailure rejects the bytes; with other results, what was parsed goes on to the
    // test for data.
    const int r = ParseLfx(bytes, fresh);
    // 5.
    if (r == LfxReadFailure) {
        RemoveBusyPopup(busy);
        MessagePopup("DATA ERROR", "Invalid structure of logger data !");
        return 0;
    }
    // 6.
    bool any = false;
    // One sequence with data is enough; empty ones stay in the store and are skipped when
    // stepping.
    for (int n = 1; n <= fresh.NumLogSeq; ++n) any = any || HasData(fresh.LS[n - 1]);
    if (!any) {
        RemoveBusyPopup(busy);
        MessagePopup("DATA ERROR", "No data found !");
        return 0;
    }
    // 7.-8.
    FinishLoggerOstra(fresh);
    RemoveBusyPopup(busy);
    return 1;
}

// File name and sequence number are set before drawing, which reads LogSeq. from may be workfile
// itself, as in InitLoggerOstra; assigning a string to itself leaves it unchanged.
void TakeLoggerOstra(LfxStore&& fresh, const std::string& from) {
    OstraLog = std::move(fresh);
    workfile = from;
    LogSeq = NewestLogSeq(OstraLog);
    // The logger menu reaches a sequence only now.
    ActivateLogMenu(1, logdata, 1, 1, 1, logdata);
    DispLoggerOstra();
}

int InitLoggerOstra() {
    std::string bytes;
    LfxStore fresh;
    // 1. A file that cannot be read is one whose first octet is missing.
    if (!rt::readWholeFile(workfile, bytes)) bytes.clear();
    if (!ParseLoggerOstra(bytes, fresh)) return 0;
    TakeLoggerOstra(std::move(fresh), workfile);
    return 1;
}

int DispLoggerOstra() {
    const int p = logdisp;
    if (p <= 0 || LogSeq < 1 || LogSeq > OstraLog.NumLogSeq) return 1;
    // 1.
    ClearListCtrl(p, OstraMeasuredList);
    ClearListCtrl(p, OstraExtremeList);
    const int busy = BusyPopup("Analyzing data...");
    const LogSequence& q = OstraLog.LS[LogSeq - 1];
    const rt::time1900_t* stamps = OstraLog.LogStamp.data() + q.FirstStamp;
    const float* values = OstraLog.LogVal.data() + q.FirstValue;
    // 2.-4. The lines are built in the same two buffers; each list keeps its
    // own copy.
    std::string measured, extreme;
    // Each record adds one line to both lists, even with no channel of that kind, so a list index
    // equals the record index, newest first.
    for (std::uint32_t i = 0; i < q.Records; ++i) {
        measured.assign(DateTimeText(stamps[i], false));
        extreme.assign(measured);
        for (std::uint32_t j = 0; j < q.Channels; ++j) {
            const std::string cell = LogCell(q, static_cast<int>(j), values[i * q.Channels + j]);
            (q.Codes[j] < FirstExtremeCode ? measured : extreme) += cell;
        }
        InsertListItem(p, OstraMeasuredList, -1, measured.c_str(), measured);
        InsertListItem(p, OstraExtremeList, -1, extreme.c_str(), extreme);
    }
    // 5.
    ShowLoggerInfoOstra(LogSeq);
    RemoveBusyPopup(busy);
    return 1;
}

void ShowLoggerInfoOstra(int n) {
    const int p = logdisp;
    if (p <= 0 || n < 1 || n > OstraLog.NumLogSeq) return;
    LogSequence& q = OstraLog.LS[n - 1];
    // 1.
    int extremes = 0;
    for (std::uint32_t j = 0; j < q.Channels; ++j) extremes += q.Codes[j] >= FirstExtremeCode ? 1 : 0;
    const int measured = static_cast<int>(q.Channels) - extremes;
    ClearListCtrl(p, OstraMeasuredHead);
    ClearListCtrl(p, OstraExtremeHead);
    // 2.
    int width = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &width);
    // Smaller type for more channels, larger for a wider panel: 11 measured channels at a width of
    // 1100 take row 1, column 1, size 11.
    const int column = measured < 10 ? 0 : measured <= 12 ? 1 : 2;
    static const int sizes[3][3] = {{10, 10, 9}, {12, 11, 10}, {16, 15, 14}};
    const int size = sizes[width <= 1000 ? 0 : width <= 1250 ? 1 : 2][column];
    // 3.
    for (int c : {OstraMeasuredHead, OstraMeasuredList, OstraExtremeHead, OstraExtremeList})
        SetCtrlAttribute(p, c, ATTR_TEXT_POINT_SIZE, size);
    SpanLoggerPanel(p, {OstraMeasuredHead, OstraMeasuredList, OstraExtremeHead, OstraExtremeList, OstraExtremeAnchor,
                        OstraMeasuredAnchor});
    int headTop = 0, headHeight = 0;
    // The type size is set before this loop because the heights read here depend on it. Each list
    // is placed directly under its head and set to ten lines, whose height serves as the measure
    // for the final line count further down.
    for (auto [head, list] : {std::pair{OstraMeasuredHead, OstraMeasuredList}, std::pair{OstraExtremeHead, OstraExtremeList}}) {
        SetCtrlAttribute(p, head, ATTR_VISIBLE_LINES, 2);
        SetCtrlAttribute(p, list, ATTR_VISIBLE_LINES, 10);
        GetCtrlAttribute(p, head, ATTR_TOP, &headTop);
        GetCtrlAttribute(p, head, ATTR_HEIGHT, &headHeight);
        SetCtrlAttribute(p, list, ATTR_TOP, headTop + headHeight);
    }
    // 4.
    char text[256];
    std::snprintf(text, sizeof text, "%s\n%02x-%02x-%02x-%02x-%02x-%02x", OstraLog.DevName, OstraLog.DevID[0],
                  OstraLog.DevID[1], OstraLog.DevID[2], OstraLog.DevID[3], OstraLog.DevID[4], OstraLog.DevID[5]);
    ResetTextBox(p, OstraDevice, text);
    // The temporary strings live until the end of the full call, so their c_str() pointers stay
    // valid while the text is formatted.
    std::snprintf(text, sizeof text, "START:    %s\nSTOP:     %s\n#Records: %lu", DateTimeText(q.StartStamp, true).c_str(),
                  DateTimeText(q.StopStamp, true).c_str(), static_cast<unsigned long>(q.Records));
    ResetTextBox(p, OstraStartStop, text);
    // 5.
    for (int k = 0; k < 4; ++k) DevOstra[k] = "Date      Time    ";
    for (std::uint32_t j = 0; j < q.Channels; ++j) {
        const int code = q.Codes[j];
        const int kind = code >= FirstExtremeCode ? 2 : 0;
        // Code 12 is named by bit 0x40 of Lese.Freq(): "Unb.I" when set, else "IN" from the table.
        // Codes from 112 up lie past the table and get an empty name.
        const char* name = code == 12 && (Lese.Freq() & 0x40) ? "Unb.I" : code < 112 ? LogTxt[code] : "";
        CopyText(q.ChanName[j], sizeof q.ChanName[j], name);
        for (int line = 0; line < 2; ++line) {
            std::string& l = DevOstra[kind + line];
            const std::string s = line == 0 ? q.ChanName[j] : q.ChanUnit[j];
            // Nine blanks are appended and their end overwritten, which right-aligns the text
            // above the cells of LogCell: "U1N" gets six blanks in front, and a longer text keeps
            // its first 9 characters.
            l += std::string(9, ' ');
            const std::size_t w = std::min<std::size_t>(s.size(), 9);
            l.replace(l.size() - w, w, s.substr(0, w));
        }
    }
    // 6.
    InsertListItem(p, OstraMeasuredHead, -1, DevOstra[0].c_str(), DevOstra[0]);
    InsertListItem(p, OstraMeasuredHead, -1, DevOstra[1].c_str(), DevOstra[1]);
    if (extremes > 0) {
        InsertListItem(p, OstraExtremeHead, -1, DevOstra[2].c_str(), DevOstra[2]);
        InsertListItem(p, OstraExtremeHead, -1, DevOstra[3].c_str(), DevOstra[3]);
    }
    // 7.
    int anchorTop = 0, tenLines = 0;
    // Without extreme channels the lower lists are hidden, and the measured list is sized against
    // its own anchor instead.
    GetCtrlAttribute(p, extremes > 0 ? OstraExtremeAnchor : OstraMeasuredAnchor, ATTR_TOP, &anchorTop);
    GetCtrlAttribute(p, OstraMeasuredHead, ATTR_TOP, &headTop);
    GetCtrlAttribute(p, OstraMeasuredHead, ATTR_HEIGHT, &headHeight);
    for (int list : {OstraMeasuredList, OstraExtremeList}) {
        GetCtrlAttribute(p, list, ATTR_HEIGHT, &tenLines);
        const int lines = tenLines > 0 ? (anchorTop - 4 - headTop - headHeight) * 10 / tenLines : 10;
        SetCtrlAttribute(p, list, ATTR_VISIBLE_LINES, std::max(lines, 1));
    }
    // 8.
    for (int c : {OstraExtremeHead, OstraExtremeList, OstraExtremeAnchor})
        SetCtrlAttribute(p, c, ATTR_VISIBLE, extremes > 0 ? 1 : 0);
    // Goes by position alone: the button stays enabled when only empty sequences follow.
    SetCtrlAttribute(p, OstraNextButton, ATTR_DIMMED, n >= OstraLog.NumLogSeq ? 1 : 0);
    SetCtrlAttribute(p, OstraPrevButton, ATTR_DIMMED, n == 1 ? 1 : 0);
}

namespace {

void StepSequence(int step) {
    const int last = OstraLog.NumLogSeq;
    if (last < 1) return;
    // Empty sequences are passed over in the direction of the step: from 2 with 3 empty, a step of
    // 1 lands on 4. The search stops at the first or last sequence even if that one is empty, so n
    // stays a valid index.
    int n = std::clamp(LogSeq + step, 1, last);
    while (!HasData(OstraLog.LS[n - 1]) && n + step >= 1 && n + step <= last) n += step;
    LogSeq = n;
    DispLoggerOstra();
}

}  // namespace

int PrevSequence(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) StepSequence(-1);
    return 0;
}

int NextSequence(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) StepSequence(1);
    return 0;
}

int SelectLoggerFileOstra() {
    std::string title;
    GetLabelFromIndex(MainPanel, MainRingDialogTitles, 2, title);
    // The chosen path goes to the shared logfile, and the result is kept in status as well as
    // returned.
    status = FileSelectPopup("", "*.lfx", "*.lfx", title.c_str(), VAL_SAVE_BUTTON, 0, 0, 1, 1, logfile);
    return status;
}

void StoreLoggerFileOstra() {
    if (workfile.empty() || OstraLog.NumLogSeq == 0) return;
    if (SelectLoggerFileOstra() == VAL_NO_FILE_SELECTED) return;
    // A byte copy of the file the window shows, whole or not at all.
    std::string data;
    // The source is read completely before writing starts, so the working file itself may be
    // chosen as the target. If reading fails, no write is attempted.
    if (!rt::readWholeFile(workfile, data) || !rt::writeFileAtomic(logfile, data)) Error(2, 5);
}

void OpenLoggerFileOstra() {
    std::string title;
    GetLabelFromIndex(MainPanel, MainRingDialogTitles, 1, title);
    status = FileSelectPopup("", "*.LFX", "*.LFX", title.c_str(), VAL_LOAD_BUTTON, 0, 0, 1, 0, logfile);
    if (status == VAL_NO_FILE_SELECTED) return;
    if (status < 0) {  // a path longer than logfile holds
        Error(2, 5);
        return;
    }
    std::string bytes;
    if (!rt::readWholeFile(logfile, bytes)) bytes.clear();
    LfxStore fresh;
    if (!ParseLoggerOstra(bytes, fresh)) return;
    // The opened file becomes workfile, so a later store copies this file and InitLoggerOstra
    // would read it again.
    TakeLoggerOstra(std::move(fresh), logfile);
}

// Passes zeros where TakeLoggerOstra passes ones, so the menu waits until a file has been taken
// over.
void InitLoggerOstraWindow(int) { ActivateLogMenu(0, logdata, 0, 0, 0, logdata); }

void RegisterLoggerOstraCallbacks() {
    RT_REGISTER_CALLBACK(PrevSequence);
    RT_REGISTER_CALLBACK(NextSequence);
}

}  // namespace kolv
