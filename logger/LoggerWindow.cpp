// The device logger window: set-up, status, header, dating of the selected
// record, reset and the extremes popup (see LoggerWindow.h). The block read
// is in LoggerRead.cpp.

#include "logger/LoggerWindow.h"

#include <cmath>
#include <cstdio>

#include "app/DeviceConfig.h"
#include "app/Shell.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "logger/Logger.h"
#include "logger/LoggerOstra.h"
#include "measure/Scaling.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Runs the device logger window on the header Logsrc points to: Dev, filled from the configuration
// in Lese, or File. Set-up fills Dev, reads the status, draws the window and only then starts the
// timer that repeats the status read. Device records carry no times of their own: the block read
// counts them back from act_seconds in steps of timeoffset, so times from record FirstGap on are
// marked as inexact. The block read and the reset stop the timer while they use the link. The
// extremes popup also serves the module window, from OstraLog. The block read sets tmpHoldsRead to
// 1 once its temporary file has closed without error.
int tmpHoldsRead = 0;

namespace {

// Loads a popup localized as a child of the active panel, installs it and
// gives the control the focus; 0 when it cannot be loaded.
int OpenLoggerPopup(int id, int focus) {
    // A handle above 0 means the popup is installed, and the caller must end it with ClosePopup.
    // On 0 nothing was installed, so callers go on with their default values.
    int h = 0;
    if (LoadLocalizedPanel(GetActivePanel(), UirFile, id, LanguageFile, &h) < 0 || h <= 0) return 0;
    SetPanelAttribute(h, ATTR_POPUP_STYLE, 0);
    InstallPopup(h);
    SetActiveCtrl(h, focus);
    return h;
}

void ClosePopup(int h) {
    // RemovePopup(0) takes down only the topmost popup, so h must be the one installed last.
    RemovePopup(0);
    DiscardPanel(h);
}

// Label i of ring 98 of the main panel (logger modes).
std::string LoggerModeLabel(int i) {
    std::string s;
    if (GetLabelFromIndex(MainPanel, MainRingLoggerModes, i, s) < 0) return "";
    return s;
}

std::string Replace(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// The interval popup: minutes and seconds until the interval is at least
// 10 s (and the entry at most 99:59).
void AskInterval(LoggerHeader& h) {
    // 15:00 is the preset that also stands when the popup cannot be loaded.
    int minutes = 15, seconds = 0;
    const int p = OpenLoggerPopup(PnlLogInterval, IntervalOk);
    if (p > 0) {
        for (;;) {
            int ep = 0, ec = 0;
            if (GetUserEvent(1, &ep, &ec) < 0) break;
            // Events of other panels or controls are ignored; only the OK control has the entry
            // checked, and a rejected entry leaves the popup open for another try.
            if (ep != p || ec != IntervalOk) continue;
            GetCtrlVal(p, IntervalMinutes, &minutes);
            GetCtrlVal(p, IntervalSecondsCtrl, &seconds);
            if (minutes >= 0 && minutes <= 99 && seconds >= 0 && seconds <= 59 &&
                IntervalSeconds(minutes, seconds) >= 10)
                break;
        }
        ClosePopup(p);
    }
    // The loop also ends when GetUserEvent fails, possibly just after a rejected entry was read
    // into the two variables. This second check puts 15:00 in its place, so the header does not
    // get an interval below 10 s.
    if (minutes < 0 || minutes > 99 || seconds < 0 || seconds > 59 || IntervalSeconds(minutes, seconds) < 10) {
        minutes = 15;
        seconds = 0;
    }
    // The same interval is kept as minutes and as whole seconds: 7 minutes 30 seconds gives
    // IntervalMin 7.5.
    h.IntervalMin = static_cast<float>(minutes + seconds / 60.0);
    h.IntervalSec = IntervalSeconds(minutes, seconds);
    h.IntervalText = IntervalTextOf(static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    h.IntervalAsked = 1;
}

// Enables or disables the status timer of the logger window.
void SetStatusTimer(int enabled) {
    if (logdisp > 0) SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, enabled);
}

int StatusTimerEnabled() {
    int on = 0;
    if (logdisp > 0) GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &on);
    return on;
}

}  // namespace

int HeaderIntervalSeconds(const LoggerHeader& h) {
    // Whole seconds win when they are known. Otherwise the minutes are converted, 7.5 giving 450,
    // and rounded because a fraction such as 1/6 minute is not exact in a float and could fall one
    // second short if cut. The result is 0 when neither is set, so callers that divide by it must
    // replace that first.
    if (h.IntervalSec > 0) return h.IntervalSec;
    return static_cast<int>(std::lround(60.0 * h.IntervalMin));
}

void InitLogger() {
    const int p = logdisp;
    // 1.
    SetCtrlAttribute(p, LogStatusTimer, ATTR_INTERVAL, LogStatusInterval);
    tmpHoldsRead = 0;
    Logsrc = &Dev;  // for the menu rule only; decided below
    ActivateLogMenu(0, logdata, 0, 0, 0, logdata);
    // Stays "--" for a link that is neither RS485 nor gateway, as only those two set a device
    // address below.
    Dev.AddrText = "--";
    // 2.
    if (logdata != 1) {
        // With any logdata but 1 the window shows File as it stands; no status is read and the
        // timer is not started here.
        Logsrc = &File;
        ShowLoggerInfo();
        return;
    }
    // 3.
    Logsrc = &Dev;
    char addr[16];
    if (CommType == LinkRS485) {
        std::snprintf(addr, sizeof addr, "%d", DeviceAddr);
        Dev.AddrText = LoggerHeader::Cut(addr, AddrTextMax);
    } else if (CommType == LinkGateway) {
        std::snprintf(addr, sizeof addr, "%d", TCPDevAddr);
        Dev.AddrText = LoggerHeader::Cut(addr, AddrTextMax);
    }
    InitAnzeige();
    Dev.Descr = Lese.DescriptionText();
    Dev.ModeText = LoggerHeader::Cut(LoggerModeLabel((Lese.Logger() & 0x200) ? 2 : 1), ModeTextMax);
    // 4. The interval: whole minutes from the configuration, else asked.
    const int minutes = Lese.EnergyControl() & 0x3F;
    // The low six bits hold the minutes, 0 to 63, and count only while bit 0x80 is clear. 0x0F
    // gives 15 minutes and 900 s without a question; 0x8F or 0x00 opens the popup.
    if (!(Lese.EnergyControl() & 0x80) && minutes != 0) {
        Dev.IntervalMin = static_cast<float>(minutes);
        Dev.IntervalSec = minutes * 60;
        Dev.IntervalAsked = 0;
        Dev.IntervalText = IntervalTextOf(static_cast<unsigned>(minutes), 0);
    } else {
        AskInterval(Dev);
    }
    // 5.
    Dev.HeadLine1.clear();
    Dev.HeadLine2.clear();
    char line[256];
    // A line break inside the description would split this header line in the file, so each one is
    // written as \x01. The buffer cuts the whole line at 255 characters.
    std::snprintf(line, sizeof line, "Device: \t%2d\t%s", Lese.Address(),
                  Replace(Lese.DescriptionText(), '\n', '\x01').c_str());
    Dev.FileLine1 = line;
    // The three fixed columns match the start of each record line the block read writes: "OK" or
    // "--", then the date, then the time. FileLine3 keeps them without units, so names and units
    // of the channels stay in the same columns.
    Dev.FileLine2 = "status\tdate\ttime";
    Dev.FileLine3 = "\t\t";
    // 6.
    LogChannel ch[MaxLogChannels];
    const int n = BuildChannelSet(Lese, ch);
    // All MaxLogChannels slots are written, not just the first n, so no name, unit or group of an
    // earlier, larger channel set remains behind.
    for (int j = 0; j < MaxLogChannels; ++j) {
        Dev.ChanName[j] = j < n ? ch[j].name : "";
        Dev.ChanUnit[j] = j < n ? ch[j].unit : "";
        Dev.ChanGroup[j] = j < n ? ch[j].group : 0;
        Dev.Decimals[j] = j < n ? Stellen[ch[j].group] : 1;
    }
    for (int j = 0; j < n; ++j) {
        PutColumn(Dev.HeadLine1, j, Dev.ChanName[j]);
        PutColumn(Dev.HeadLine2, j, Dev.ChanUnit[j]);
        Dev.FileLine2 += "\t" + Dev.ChanName[j];
        Dev.FileLine3 += "\t" + Dev.ChanUnit[j];
    }
    // Must be set before the status read below, which divides the device's value count by it to
    // get the number of records.
    Dev.NumChannels = n;
    Dev.NumRecords = 0;
    Dev.ResetExtremes();
    // 7.
    ShowLoggerStatus(1);
    ShowLoggerInfo();
    SetStatusTimer(1);
}

// With flag 1 the device is asked and the return value tells whether it answered; the block read
// goes on only then. With flag 0 nothing is read, the display is only refreshed, and the result is
// 0.
int ShowLoggerStatus(int flag) {
    const int p = logdisp;
    const LoggerHeader& h = *Logsrc;
    int n = 1, ok = 0;
    if (flag == 1) {
        SetCtrlVal(p, LogStatusLed, 1);
        // Error display is off (0) because the timer repeats this read. If it fails, the count
        // already on the panel is taken again, so the display keeps its last value.
        ok = Read(Lese, ReadLogStatus, 0);
        // Without channels no record can be counted.
        if (ok)
            n = h.NumChannels > 0 ? static_cast<int>(Log[1]) / h.NumChannels : 0;
        else
            GetCtrlVal(p, LogRecordCount, &n);
    }
    // For a file the count comes from its header, even when the device was read just before.
    if (Logsrc == &File) n = File.NumRecords;
    SetCtrlVal(p, LogRecordCount, n);
    // Multiplying before dividing keeps intervals that are not whole minutes: 7 records of 10 s
    // give 1 minute, not 0. The text is days, hours, minutes: 1000 records of 900 s are 15000
    // minutes, shown as 10:10:00.
    const long long m = static_cast<long long>(HeaderIntervalSeconds(h)) * n / 60;
    char t[48];
    std::snprintf(t, sizeof t, "%02u:%02u:%02u", static_cast<unsigned>(m / 1440), static_cast<unsigned>((m % 1440) / 60),
                  static_cast<unsigned>(m % 60));
    SetCtrlVal(p, LogDuration, t);
    if (flag == 1) {
        // Keeps the status lamp lit for at least a tenth of a second, however quick the answer
        // was.
        Delay(0.1);
        SetCtrlVal(p, LogStatusLed, 0);
    }
    return ok;
}

int CmReadLogStatus(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) ShowLoggerStatus(1);
    return 0;
}

void AskLastLogTime() {
    // 1.
    timeoffset = HeaderIntervalSeconds(*Logsrc);
    // An unknown interval counts as 15 minutes, which also keeps the division below from dividing
    // by zero.
    if (timeoffset <= 0) timeoffset = 900;
    profpoints = ProfilePoints(timeoffset);
    // 2.
    const rt::time1900_t now = rt::time(nullptr);
    // The proposal is the current time rounded down to a whole interval: 4507 with an interval of
    // 900 becomes 4500. It stays in force if the popup cannot be loaded or the event loop fails.
    act_seconds = (now / timeoffset) * timeoffset;
    rt::localtime(act_seconds, ymd);
    // 3. The popup stays until the six values give a date and time that exist.
    const int p = OpenLoggerPopup(PnlLastLogTime, LastOk);
    if (p <= 0) return;
    SetCtrlVal(p, LastDay, ymd.tm_mday);
    SetCtrlVal(p, LastMonth, ymd.tm_mon + 1);
    // tm_year counts from 1900 and the control takes two digits, so 124 is shown as 24; the entry
    // has 100 added back.
    SetCtrlVal(p, LastYear, ymd.tm_year - 100);
    SetCtrlVal(p, LastHour, ymd.tm_hour);
    SetCtrlVal(p, LastMinute, ymd.tm_min);
    SetCtrlVal(p, LastSecond, ymd.tm_sec);
    for (;;) {
        int ep = 0, ec = 0;
        if (GetUserEvent(1, &ep, &ec) < 0) break;
        if (ep != p || ec != LastOk) continue;
        int v[6] = {};
        const int ids[6] = {LastDay, LastMonth, LastYear, LastHour, LastMinute, LastSecond};
        for (int i = 0; i < 6; ++i) GetCtrlVal(p, ids[i], &v[i]);
        std::tm t{};
        t.tm_mday = v[0];
        t.tm_mon = v[1] - 1;
        t.tm_year = v[2] + 100;
        t.tm_hour = v[3];
        t.tm_min = v[4];
        t.tm_sec = v[5];
        // -1 leaves it to mktime to find out whether daylight saving time applies on that date.
        t.tm_isdst = -1;
        std::tm entered = t;
        const rt::time1900_t s = rt::mktime(&t);
        // mktime turns a date that does not exist into a real one, so 31.02. comes back as a day
        // in March and no longer equals the entry. The hour is not compared, since mktime may
        // shift it at a daylight saving change; an hour of 24 still fails because the day moves
        // on.
        const bool exists = s != -1 && t.tm_mday == entered.tm_mday && t.tm_mon == entered.tm_mon &&
                            t.tm_year == entered.tm_year && t.tm_min == entered.tm_min &&
                            t.tm_sec == entered.tm_sec && v[2] >= 0 && v[2] <= 99;
        if (!exists) continue;
        ymd = t;
        act_seconds = s;
        break;
    }
    ClosePopup(p);
}

void ShowLoggerTimeDate(int n) {
    // ixdate and ixtime must already belong to record n, so GetLoggerTimeDate(n) has to run first,
    // as both callers do. Records are numbered from the newest back: with FirstGap 5, records 0 to
    // 4 are exact and 5 onwards show the mark.
    SetCtrlVal(logdisp, LogDate, ixdate);
    SetCtrlVal(logdisp, LogTime, ixtime);
    SetCtrlAttribute(logdisp, LogNotExact, ATTR_VISIBLE, Logsrc->FirstGap <= n ? 1 : 0);
}

int CmSelData(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    int k = 0;
    if (GetCtrlIndex(panel, control, &k) < 0 || k < 0) return 0;
    // The list index serves directly as the record number, because the block read appends record i
    // as item i.
    GetLoggerTimeDate(k);
    ShowLoggerTimeDate(k);
    return 0;
}

void SpanLoggerPanel(int panel, std::initializer_list<int> controls) {
    int width = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, &width);
    for (int c : controls) {
        int left = 0, w = 0;
        GetCtrlAttribute(panel, c, ATTR_LEFT, &left);
        GetCtrlAttribute(panel, c, ATTR_WIDTH, &w);
        // The left margin is mirrored on the right: a panel 1000 wide and a control at 10 give a
        // width of 980. Controls are only widened, never narrowed.
        if (width - 2 * left > w) SetCtrlAttribute(panel, c, ATTR_WIDTH, width - 2 * left);
    }
}

void ShowLoggerInfo() {
    const int p = logdisp;
    const LoggerHeader& h = *Logsrc;
    // 1. Text size of the lists by the panel's width and the channel count.
    int width = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &width);
    // Three width steps choose the size. On a panel 1100 wide, fewer than 12 channels get 14
    // points, 12 or 13 get 12, and 14 get 10, so that more columns fit. It has to be set before
    // the lists are measured in step 3, as their height depends on it.
    const int s = width > 1250 ? 2 : (width > 1000 ? 1 : 0);
    int size = 0;
    if (h.NumChannels >= 12)
        size = s == 0 ? 9 : (s == 1 ? (h.NumChannels == 14 ? 10 : 12) : 14);
    else
        size = s == 0 ? 10 : (s == 1 ? 14 : 16);
    SetCtrlAttribute(p, LogHeadList, ATTR_TEXT_POINT_SIZE, size);
    SetCtrlAttribute(p, LogRecordList, ATTR_TEXT_POINT_SIZE, size);
    SpanLoggerPanel(p, {LogHeadList, LogRecordList, LogAnchor});
    // 2.
    SetCtrlVal(p, LogAddress, h.AddrText);
    SetCtrlVal(p, LogModeText, h.ModeText);
    SetCtrlVal(p, LogByHand, h.IntervalAsked);
    SetCtrlVal(p, LogInterval, h.IntervalText);
    // 3. List 4 two lines; list 5 directly below it down to the anchor.
    SetCtrlAttribute(p, LogHeadList, ATTR_VISIBLE_LINES, 2);
    int top4 = 0, height4 = 0, anchor = 0, height10 = 0;
    GetCtrlAttribute(p, LogHeadList, ATTR_TOP, &top4);
    GetCtrlAttribute(p, LogHeadList, ATTR_HEIGHT, &height4);
    GetCtrlAttribute(p, LogAnchor, ATTR_TOP, &anchor);
    SetCtrlAttribute(p, LogRecordList, ATTR_TOP, top4 + height4);
    SetCtrlAttribute(p, LogRecordList, ATTR_VISIBLE_LINES, 10);
    GetCtrlAttribute(p, LogRecordList, ATTR_HEIGHT, &height10);
    if (height10 > 0) {
        // The height of ten lines serves as the gauge for how many fit above the anchor, less a
        // margin of 4. With 306 left and ten lines taking 150, 3060 / 150 gives 20 lines; at least
        // one stays visible.
        const int lines = 10 * (anchor - 4 - top4 - height4) / height10;
        SetCtrlAttribute(p, LogRecordList, ATTR_VISIBLE_LINES, lines > 1 ? lines : 1);
    }
    // 4.
    ClearListCtrl(p, LogChannelRing);
    for (int j = 0; j < h.NumChannels && j < MaxLogChannels; ++j)
        InsertListItem(p, LogChannelRing, -1, h.ChanName[j].c_str(), j);
    ClearListCtrl(p, LogHeadList);
    InsertListItem(p, LogHeadList, -1, h.HeadLine1.c_str(), h.HeadLine1);
    InsertListItem(p, LogHeadList, -1, h.HeadLine2.c_str(), h.HeadLine2);
    ResetTextBox(p, LogDescription, h.Descr.c_str());
    // 5.
    int excelDimmed = 1;
    if (menuHandle > 0) GetMenuBarAttribute(menuHandle, LogMenuExcel, ATTR_DIMMED, &excelDimmed);
    if (!excelDimmed) {
        SetCtrlIndex(p, LogRecordList, 0);
        GetLoggerTimeDate(0);
        ShowLoggerTimeDate(0);
    }
}

void CmLoggerReset(int, int, void*, int) {
    if (Warnung(1, 1) == 0) return;
    const bool device = logpanel == PnlLogger;
    // The timer's state is remembered and put back on both outcomes, so a reset does not switch on
    // a timer that was off. Only the device window has its timer and status touched; the module
    // window shares just the reset itself.
    const int timerWas = StatusTimerEnabled();
    if (device) SetStatusTimer(0);
    if (Write(Lese, WriteLoggerReset, 1, 0)) {
        if (device) {
            // Gives the device a second after the reset before its record count is read again.
            Delay(1.0);
            ShowLoggerStatus(1);
        }
        // The records in the temporary file no longer match the emptied logger, so it stops
        // counting as a finished read.
        tmpHoldsRead = 0;
        ActivateLogMenu(0, logdata, 0, 0, 0, logdata);
    }
    if (device) SetStatusTimer(timerWas);
}

namespace {

// The seven controls of each row of the extremes popup: name, minimum,
// maximum, date and time of the minimum, date and time of the maximum.
struct MinMaxRow {
    int name, min, max, dateMin, timeMin, dateMax, timeMax;
};
// The ids are listed because they follow no single formula: the maximum column goes down by 2 but
// jumps from 20 to 16, as 18 is the mark CmShowMinMax shows for empty channels.
constexpr MinMaxRow kMinMaxRows[LogMinMaxRows] = {
    {118, 119, 50, 165, 164, 96, 95},
    {116, 117, 48, 163, 162, 94, 93},
    {114, 115, 46, 161, 160, 92, 91},
    {112, 113, 44, 159, 158, 90, 89},
    {110, 111, 42, 157, 156, 88, 87},
    {108, 109, 40, 155, 154, 86, 85},
    {106, 107, 38, 153, 152, 84, 83},
    {104, 105, 36, 151, 150, 82, 81},
    {102, 103, 34, 149, 148, 80, 79},
    {100, 101, 32, 147, 146, 78, 77},
    {98, 99, 30, 145, 144, 76, 75},
    {49, 97, 28, 143, 142, 74, 73},
    {45, 47, 26, 141, 140, 72, 71},
    {41, 43, 24, 139, 138, 70, 69},
    {37, 39, 22, 137, 136, 68, 67},
    {33, 35, 20, 135, 134, 66, 65},
    {29, 31, 16, 133, 132, 64, 63},
    {25, 27, 14, 131, 130, 62, 61},
    {21, 23, 12, 129, 128, 60, 59},
    {15, 17, 10, 127, 126, 58, 57},
    {11, 13, 8, 125, 124, 56, 55},
    {7, 9, 6, 123, 122, 54, 53},
    {3, 5, 4, 121, 120, 52, 51},
};
MinMaxRow LogMinMaxRow(int j) { return kMinMaxRows[j]; }

}  // namespace

// The control ids of row j (tests check them against the resource).
int LogMinMaxCtrl(int j, int column) {
    const MinMaxRow r = LogMinMaxRow(j);
    // column runs from 0 to 6 in this order, so row 0, column 2 is the maximum control 50.
    const int c[7] = {r.name, r.min, r.max, r.dateMin, r.timeMin, r.dateMax, r.timeMax};
    return c[column];
}

namespace {

// "dd.mm.yy" and "hh:mm:ss" of a calendar time, local time.
void LocalDateTime(rt::time1900_t t, char (&date)[16], char (&time)[16]) {
    std::tm tm{};
    // A time that cannot be converted gives the zeroed form "00.01.00" and "00:00:00" instead of
    // leftover fields. The modulo 100 below holds each field to two digits, so both texts fit
    // their buffers.
    if (!rt::localtime(t, tm)) tm = std::tm{};
    std::snprintf(date, sizeof date, "%02u.%02u.%02u", static_cast<unsigned>(tm.tm_mday) % 100u,
                  static_cast<unsigned>(tm.tm_mon + 1) % 100u, static_cast<unsigned>(tm.tm_year + 1900) % 100u);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(tm.tm_hour) % 100u,
                  static_cast<unsigned>(tm.tm_min) % 100u, static_cast<unsigned>(tm.tm_sec) % 100u);
}

}  // namespace

void CmShowMinMax(int, int, void*, int) {
    const bool module = logpanel == PnlLoggerOstra;
    if (logpanel != PnlLogger && !module) return;
    // LogSeq is 1-based and 0 before any file, so this check must come before LS is indexed with
    // LogSeq - 1.
    if (module && (LogSeq < 1 || LogSeq > OstraLog.NumLogSeq)) return;
    int p = 0;
    if (LoadLocalizedPanel(GetActivePanel(), UirFile, PnlLogMinMax, LanguageFile, &p) < 0 || p <= 0) return;
    const LoggerHeader& h = Logsrc ? *Logsrc : File;
    const LogSequence* seq = module ? &OstraLog.LS[LogSeq - 1] : nullptr;
    const int channels = module ? static_cast<int>(seq->Channels) : h.NumChannels;
    bool gapShown = false, emptyShown = false;
    // The row loop calls GetLoggerTimeDate for the device's records; act_seconds is saved here and
    // put back after it, so opening the popup leaves the time base as it was.
    const rt::time1900_t keep = act_seconds;
    for (int j = 0; j < LogMinMaxRows; ++j) {
        const MinMaxRow r = LogMinMaxRow(j);
        // Rows beyond the channel count stay in the popup but are blanked and dimmed.
        if (j >= channels) {
            SetCtrlVal(p, r.name, "");
            for (int c : {r.name, r.min, r.max, r.dateMin, r.timeMin, r.dateMax, r.timeMax})
                SetCtrlAttribute(p, c, ATTR_DIMMED, 1);
            continue;
        }
        const double minVal = module ? seq->MinVal[j] : h.MinVal[j];
        const double maxVal = module ? seq->MaxVal[j] : h.MaxVal[j];
        const int decimals = module ? seq->Decimals[j] : h.Decimals[j];
        // Device extremes were stored as shown values by the block read, so they are divided by 1.
        // Module extremes are scaled only here: 1500 with a divisor of 1000 shows 1.5, and a
        // divisor of 0 counts as 1.
        const double divisor = module && seq->Divisor[j] != 0 ? seq->Divisor[j] : 1.0;
        SetCtrlVal(p, r.name, module ? seq->ChanName[j] : h.ChanName[j].c_str());
        // The block read starts a device channel's minimum at 1e100 and its maximum at -1e100, so
        // a limit still beyond 1e30 means no valid value ever replaced it.
        const bool noValue = minVal > 1e30 || maxVal < -1e30;
        for (int c : {r.min, r.max}) {
            SetCtrlAttribute(p, c, ATTR_LABEL_TEXT, module ? seq->ChanUnit[j] : h.ChanUnit[j].c_str());
            SetCtrlAttribute(p, c, ATTR_DIMMED, 0);
            SetCtrlAttribute(p, c, ATTR_PRECISION, decimals >= 0 && decimals <= 6 ? decimals : 1);
        }
        // A channel without a valid value keeps 0 in the numerics (1e100
        // is no number to show); the yellow mark says so.
        SetCtrlVal(p, r.min, noValue ? 0.0 : minVal / divisor);
        SetCtrlVal(p, r.max, noValue ? 0.0 : maxVal / divisor);
        if (noValue) {
            SetCtrlAttribute(p, r.min, ATTR_TEXT_BGCOLOR, VAL_YELLOW);
            SetCtrlAttribute(p, r.max, ATTR_TEXT_BGCOLOR, VAL_YELLOW);
            emptyShown = true;
        }
        const int dates[2] = {r.dateMin, r.dateMax}, times[2] = {r.timeMin, r.timeMax};
        if (module) {
            // The module's extremes carry their own times; it logs no gaps.
            const rt::time1900_t at[2] = {seq->MinTime[j], seq->MaxTime[j]};
            for (int k = 0; k < 2; ++k) {
                char date[16], time[16];
                LocalDateTime(at[k], date, time);
                SetCtrlVal(p, dates[k], noValue ? "" : date);
                SetCtrlVal(p, times[k], noValue ? "" : time);
            }
            continue;
        }
        // For the device only the record numbers of the extremes are kept, so each date is worked
        // out from its record.
        const int recs[2] = {h.MinRec[j], h.MaxRec[j]};
        for (int k = 0; k < 2; ++k) {
            GetLoggerTimeDate(recs[k]);
            SetCtrlVal(p, dates[k], ixdate);
            SetCtrlVal(p, times[k], ixtime);
            // Minimum and maximum are judged separately: with FirstGap 40, a maximum at record 12
            // stays plain while a minimum at record 40 turns red.
            if (h.FirstGap <= recs[k]) {
                for (int c : {dates[k], times[k]}) {
                    SetCtrlAttribute(p, c, ATTR_VALUE_TEXT_COLOR, VAL_WHITE);
                    SetCtrlAttribute(p, c, ATTR_TEXT_COLOR, VAL_WHITE);
                    SetCtrlAttribute(p, c, ATTR_TEXT_BGCOLOR, VAL_RED);
                }
                gapShown = true;
            }
        }
    }
    act_seconds = keep;
    SetCtrlAttribute(p, 18, ATTR_VISIBLE, emptyShown ? 1 : 0);
    SetCtrlAttribute(p, 19, ATTR_VISIBLE, gapShown ? 1 : 0);
    SetPanelAttribute(p, ATTR_POPUP_STYLE, 0);
    InstallPopup(p);
    SetActiveCtrl(p, 2);
    int ep = 0, ec = 0;
    // Any event from this popup closes it, whichever control sent it; a failing GetUserEvent ends
    // the wait too.
    while (GetUserEvent(1, &ep, &ec) >= 0 && ep != p) {
    }
    ClosePopup(p);
}

void RegisterLoggerWindowCallbacks() {
    // CmReadLoggerData is defined in LoggerRead.cpp but registered here with the window's other
    // callbacks.
    RT_REGISTER_CALLBACK(CmReadLoggerData);
    RT_REGISTER_CALLBACK(CmLoggerReset);
    RT_REGISTER_CALLBACK(CmShowMinMax);
    RT_REGISTER_CALLBACK(CmReadLogStatus);
    RT_REGISTER_CALLBACK(CmSelData);
}

}  // namespace kolv
