// The load-profile window of the device logger and the callbacks it shares
// with the module logger's profile.

#include "logger/DispProfile.h"
#include "logger/DispProfileOstra.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "logger/Logger.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Row r of the window is one channel: MG_ctrl[r] is its check box and MVAL_ctrl[r] its value
// field. The same r indexes profy, sel_ix and line_color, so the two id tables must stay in step,
// entry by entry.
const int MG_ctrl[ProfRows] = {56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34,
                               32, 30, 28, 26, 24, 22, 20, 18, 16, 13, 10};
const int MVAL_ctrl[ProfRows] = {57, 55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35,
                                 33, 31, 29, 27, 25, 23, 21, 19, 17, 14, 12};

std::vector<double> profx;
// One row per channel, one element per time slot: slot 0 is the day's 00:00 and slot profpoints -
// 1 the next midnight. Slots without a record hold ProfEmpty in the device logger's profile.
std::vector<double> profy[ProfRows];
int32_t sel_ix[ProfRows] = {};
int32_t line_color[ProfRows] = {};
// 1 draws every ticked channel as a step curve, 0 only the first ticked channel as bars.
int32_t Disp_Style = 1;
// day_nr counts backwards: 0 is the day of the newest record and lastday_nr the oldest day that
// can be shown. lastday_offs is the list index of the sample at the newest day's 00:00, index 0
// being the newest record.
int32_t day_nr = 0, lastday_nr = 0, lastday_offs = 0;
// The full range of the graph. ZoomIn changes the axis but not these, so the level cursors and a
// redraw can return to them.
double gxmin = 0.0, gxmax = 0.0, gymin = 0.0, gymax = 100.0;
int32_t plothandle = 0;

namespace {

// The records the logger window's list holds: NumRecords, but never more
// than the list's own count.
int RecordsShown() {
    int items = 0;
    if (GetNumListItems(logdisp, LogRecordList, &items) < 0) items = 0;
    return std::min(Logsrc->NumRecords, items);
}

// Redraw of the day shown, for whichever logger the window serves.
void Redraw() {
    if (logpanel == PnlLoggerOstra) DisplayProfileOstra(0);
    else DisplayProfile();
}

// The value of a 10-character list column; a column without a number
// ("       OVL", "    inval.") is 0.0.
double ColumnValue(const std::string& line, int c) {
    // Column c covers characters 10c to 10c + 9, so column 2 is 20 to 29. The end is fixed before
    // blanks are skipped, so an empty column cannot pick up the number of the next one.
    std::size_t at = static_cast<std::size_t>(10 * c);
    if (at >= line.size()) return 0.0;
    const std::size_t end = std::min(line.size(), at + 10);
    while (at < end && (line[at] == ' ' || line[at] == '\t')) ++at;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first: "    +12.50" gives 12.5.
    if (at < end && line[at] == '+') ++at;
    double v = 0.0;
    const auto r = std::from_chars(line.data() + at, line.data() + end, v);
    return r.ec == std::errc() ? v : 0.0;
}

// L of a day: the sample of the newest record counted from that day's
// 00:00. An earlier day lies day_nr days of samples back, moved by the
// clock changes between its midnight and the newest record, so it starts
// at its own midnight.
int WindowEnd(int day) {
    const int last = profpoints - 1;
    // Without a clock change a day is profpoints - 1 samples long: with 97 points and lastday_offs
    // 40, day 2 gives 2 * 96 + 40 = 232.
    if (day == 0 || timeoffset <= 0) return day * last + lastday_offs;
    std::tm t{};
    if (!rt::localtime(ref_time, t)) return day * last + lastday_offs;
    // The seconds from that midnight to the newest record if every day had 24 hours. The real
    // elapsed time differs from it by the clock changes in between.
    const int64_t byTheClock = int64_t{86400} * day + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    t.tm_mday -= day;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    // -1 lets mktime work out whether summer time applied on that earlier day; the flag taken from
    // the newest record could be wrong there. mktime also carries a day of month below 1 into the
    // month before.
    t.tm_isdst = -1;
    const int64_t elapsed = static_cast<int64_t>(ref_time - rt::mktime(&t));
    // Over a 23-hour day the difference is -3600 s; at a 900 s interval that moves the window by
    // -4 samples, from 232 to 228 in the example above.
    return day * last + lastday_offs + static_cast<int>((elapsed - byTheClock) / timeoffset);
}

}  // namespace

void PlaceLevelCursors() {
    SetGraphCursor(loadprof, ProfGraph, 1, gxmin, gymin);
    SetGraphCursor(loadprof, ProfGraph, 3, gxmax, gymax);
}

void SizeProfileArrays() {
    // profpoints counts both midnights of the day, hence one more point than there are intervals.
    // Every later index into these arrays relies on this size.
    profx.assign(static_cast<std::size_t>(profpoints), 0.0);
    for (int k = 0; k < profpoints; ++k) profx[static_cast<std::size_t>(k)] = k;
    for (auto& row : profy) row.assign(static_cast<std::size_t>(profpoints), 0.0);
}

void SetUpProfileGraph() {
    gymin = 0.0;
    gymax = 100.0;
    gxmin = 0.0;
    gxmax = profpoints - 1;
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_GRAPH_1098, -1);
    SetAxisRange(loadprof, ProfGraph, VAL_MANUAL, gxmin, gxmax, VAL_MANUAL, gymin, gymax);
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_XUSE_LABEL_STRINGS, 1);
    // The old labels go first, or each set-up would add another seven to the axis.
    DeleteAxisItem(loadprof, ProfGraph, VAL_XAXIS, 0, -1);
    static const char* const hours[7] = {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00", "00:00"};
    // Labels stand every sixth of the day: with 97 points at slots 0, 16, 32 and so on to 96.
    // Dividing by 6.0 keeps the positions exact when the slots do not divide evenly.
    for (int i = 0; i < 7; ++i) InsertAxisItem(loadprof, ProfGraph, VAL_XAXIS, -1, hours[i], i * (profpoints - 1) / 6.0);
    plothandle = 0;
    for (int r = 0; r < ProfRows; ++r) {
        // The curve takes the colour of its check box, so the row itself is the legend. All boxes
        // start unticked.
        GetCtrlAttribute(loadprof, MG_ctrl[r], ATTR_CHECK_COLOR, &line_color[r]);
        SetCtrlVal(loadprof, MG_ctrl[r], 0);
        sel_ix[r] = 0;
    }
    int mode = 0;
    // Reads back the range the graph really uses, so that the level cursors lie exactly on its
    // edges.
    GetAxisScalingMode(loadprof, ProfGraph, VAL_LEFT_YAXIS, &mode, &gymin, &gymax);
    PlaceLevelCursors();
    // The reading cursor starts at noon, clear of the level cursors (at the
    // left end it would lie under cursor 1, out of the mouse's reach).
    SetGraphCursor(loadprof, ProfGraph, 2, (gxmin + gxmax) / 2, (gymin + gymax) / 2);
}

void ShowChannelRow(int r, const char* name, const char* unit) {
    SetCtrlAttribute(loadprof, MG_ctrl[r], ATTR_LABEL_TEXT, name);
    SetCtrlAttribute(loadprof, MVAL_ctrl[r], ATTR_LABEL_TEXT, unit);
    // The value field stays dimmed until SelMGDisplay sees the row's box ticked.
    SetCtrlAttribute(loadprof, MVAL_ctrl[r], ATTR_DIMMED, 1);
    SetCtrlAttribute(loadprof, MG_ctrl[r], ATTR_VISIBLE, 1);
    SetCtrlAttribute(loadprof, MVAL_ctrl[r], ATTR_VISIBLE, 1);
}

void HideChannelRow(int r) {
    SetCtrlAttribute(loadprof, MG_ctrl[r], ATTR_LABEL_TEXT, "");
    SetCtrlAttribute(loadprof, MG_ctrl[r], ATTR_VISIBLE, 0);
    SetCtrlAttribute(loadprof, MVAL_ctrl[r], ATTR_VISIBLE, 0);
}

// Refreshes sel_ix from the check boxes and returns the first ticked row, or -1 if there is none.
// Rows from channels on count as unticked whatever their box holds. Run it before PlotProfile,
// which reads sel_ix.
int TickedChannels(int channels) {
    int first = -1;
    for (int c = 0; c < ProfRows; ++c) {
        int ticked = 0;
        if (c < channels) GetCtrlVal(loadprof, MG_ctrl[c], &ticked);
        sel_ix[c] = ticked ? 1 : 0;
        if (ticked && first < 0) first = c;
    }
    return first;
}

void SetProfileYAxis() {
    // Zero is kept inside the range, and the top goes to the next whole number above: 230.4 gives
    // 231, and 5.0 gives 6. If no value rises above 0.0001 the top is 1, so the range can never be
    // empty.
    gymin = std::min(gymin, 0.0);
    gymax = std::max(gymax, 0.0);
    gymax = gymax <= 0.0001 ? 1.0 : std::floor(gymax) + 1.0;
    SetAxisRange(loadprof, ProfGraph, VAL_MANUAL, gxmin, gxmax, VAL_MANUAL, gymin, gymax);
}

// Draws each unbroken run of filled slots as a plot of its own, so that gaps stay blank instead of
// being bridged by a line. With slots 0 to 28 empty and 29 to 96 filled there is one plot from
// slot 29 with 68 points. The caller's empty() decides what counts as a gap.
void PlotProfile(int channels, int first, bool (*empty)(double)) {
    const int last = profpoints - 1;
    for (int c = 0; c < channels && c < ProfRows; ++c) {
        if (!sel_ix[c] || (Disp_Style == 0 && c != first)) continue;
        const int plotStyle = Disp_Style == 0 ? VAL_BASE_ZERO_VERTICAL_BAR : VAL_THIN_STEP;
        const int pointStyle = Disp_Style == 0 ? VAL_SOLID_SQUARE : VAL_NO_POINT;
        const auto& row = profy[c];
        int k = 0;
        while (k <= last) {
            while (k <= last && empty(row[static_cast<std::size_t>(k)])) ++k;
            const int from = k;
            while (k <= last && !empty(row[static_cast<std::size_t>(k)])) ++k;
            if (k > from)
                plothandle = PlotXY(loadprof, ProfGraph, &profx[static_cast<std::size_t>(from)],
                                    &row[static_cast<std::size_t>(from)], k - from, VAL_DOUBLE, VAL_DOUBLE, plotStyle,
                                    pointStyle, VAL_SOLID, 1, line_color[c]);
        }
    }
}

// InitProfileDisplay and the axis work divide by or span profpoints - 1, so a value of 1 would
// mean a division by zero there.
bool ProfileIntervalDrawable() {
    if (profpoints >= 2) return true;
    MessagePopup("Load profile", "The load profile cannot draw this logging interval: a day holds fewer than two records.");
    return false;
}

void InitProfileDisplay() {
    const int n = RecordsShown();
    // 1.
    const int offs = GetLoggerTimeDate(0);
    day_nr = 0;
    // With 300 records, offset 40 and 97 points this is 260 / 96 + 1 = 3; day 3 reaches back to
    // index 328, past the oldest record at 299. lastday_offs must be set before WindowEnd is
    // called below.
    lastday_nr = (n - offs) / (profpoints - 1) + 1;
    lastday_offs = offs;
    // A clock change can move the oldest record past that day's window.
    for (int i = 0; i < 4 && WindowEnd(lastday_nr) < n - 1; ++i) ++lastday_nr;
    // 2.
    SizeProfileArrays();
    // Going back makes sense only if a record exists at or before the newest day's midnight, that
    // is at index offs or higher.
    SetCtrlAttribute(loadprof, ProfPrev, ATTR_DIMMED, n > offs ? 0 : 1);
    SetCtrlAttribute(loadprof, ProfNext, ATTR_DIMMED, 1);
    // 3.-5.
    SetUpProfileGraph();
    // 6.
    for (int r = 0; r < ProfRows; ++r) {
        if (r < Logsrc->NumChannels) {
            std::string name;
            GetLabelFromIndex(logdisp, LogChannelRing, r, name);
            ShowChannelRow(r, name.c_str(), Logsrc->ChanUnit[r].c_str());
        } else {
            HideChannelRow(r);
        }
    }
    // 7.
    Disp_Style = 1;
    SetCtrlVal(loadprof, ProfStyleAll, 1);
    SetCtrlVal(loadprof, ProfStyleFirst, 0);
}

void DisplayProfile() {
    const int n = RecordsShown();
    const int channels = std::min(Logsrc->NumChannels, MaxLogChannels);
    const int last = profpoints - 1;
    const int L = WindowEnd(day_nr);
    // The window runs from list index S, its newest sample, to L at 00:00. Neighbouring days share
    // the midnight record: with offset 40 and 97 points, record 40 is slot 0 of day 0 and slot 96
    // of day 1.
    const int S = day_nr == 0 ? 0 : L - last;
    // 1. With no channel ticked the day buttons still move the day: its
    // date follows; only the curves are left out.
    const int first = TickedChannels(channels);
    if (first < 0) {
        DeleteGraphPlot(loadprof, ProfGraph, -1, VAL_IMMEDIATE_DRAW);
        GetLoggerTimeDate(S + 1);
        SetCtrlVal(loadprof, ProfDate, ixdate);
        return;
    }
    // Start values beyond real readings, so the first ticked channel replaces both. The limits
    // come from the channel's MinVal and MaxVal, not from the samples of the day shown.
    gymin = 9e30;
    gymax = -9e30;
    for (int c = 0; c < channels; ++c) {
        if (!sel_ix[c]) continue;
        gymin = std::min(gymin, Logsrc->MinVal[c]);
        gymax = std::max(gymax, Logsrc->MaxVal[c]);
    }
    // 2.
    SetProfileYAxis();
    // 3.
    for (auto& row : profy) row.assign(static_cast<std::size_t>(profpoints), 0.0);
    // 4.
    if (day_nr == 0) {
        // The newest day is not over yet: the slots after its newest record, which lies in slot L,
        // are gaps.
        for (int k = L + 1; k <= last; ++k)
            for (auto& row : profy) row[static_cast<std::size_t>(k)] = ProfEmpty;
    }
    // 5.
    int k0 = 0;
    // The records end inside this window, so the slots before the oldest one are gaps. With L =
    // 328 and n = 300, slots 0 to 28 are marked and k0 becomes 29. The min keeps the loop inside
    // the row when the whole window is older than the records.
    if (n - 1 < L) {
        for (int k = 0; k <= std::min(L - n, last); ++k)
            for (auto& row : profy) row[static_cast<std::size_t>(k)] = ProfEmpty;
        k0 = L - n + 1;
    }
    // 6.
    for (int j = S; j <= L - k0; ++j) {
        // The list runs from newest to oldest but the axis from left to right in time, so the
        // index is mirrored: record 299 with L = 328 lands in slot 29.
        const int k = L - j;
        if (k < 0 || k > last || j >= n) continue;
        std::string line;
        GetLabelFromIndex(logdisp, LogRecordList, j, line);
        for (int c = 0; c < channels; ++c)
            if (sel_ix[c]) profy[c][static_cast<std::size_t>(k)] = ColumnValue(line, c);
    }
    // 7.
    GetLoggerTimeDate(S + 1);
    SetCtrlVal(loadprof, ProfDate, ixdate);
    // 8.
    DeleteGraphPlot(loadprof, ProfGraph, -1, VAL_DELAYED_DRAW);
    PlaceLevelCursors();
    // 9.
    PlotProfile(channels, first, [](double v) { return v == ProfEmpty; });
}

int PrevProfile(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // For the module logger only the day number moves here; DisplayProfileOstra is told the
    // direction, 1 for back and -1 for forward. lastday_nr and the dimming below belong to the
    // device logger.
    if (logpanel == PnlLoggerOstra) {
        day_nr += 1;
        DisplayProfileOstra(1);
        return 0;
    }
    if (day_nr >= lastday_nr) return 0;
    day_nr += 1;
    if (day_nr == lastday_nr) SetCtrlAttribute(loadprof, ProfPrev, ATTR_DIMMED, 1);
    SetCtrlAttribute(loadprof, ProfNext, ATTR_DIMMED, 0);
    DisplayProfile();
    return 0;
}

int NextProfile(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (logpanel == PnlLoggerOstra) {
        if (day_nr <= 0) return 0;
        day_nr -= 1;
        DisplayProfileOstra(-1);
        return 0;
    }
    if (day_nr <= 0) return 0;
    day_nr -= 1;
    if (day_nr == 0) SetCtrlAttribute(loadprof, ProfNext, ATTR_DIMMED, 1);
    SetCtrlAttribute(loadprof, ProfPrev, ATTR_DIMMED, 0);
    DisplayProfile();
    return 0;
}

int CmPrintLog(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    SetPrintAttributeEx(ATTR_PRINT_1327, 1);
    PrintPanel(GetActivePanel(), "", 1, 0, 1);
    return 0;
}

int CmCloseDisplay(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The status timer is switched on only when the window served the device's own logger and the
    // link is not LinkOstrabox.
    if (CommType != LinkOstrabox && Logsrc == &Dev && logpanel == PnlLogger)
        SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, 1);
    if (loadprof > 0) DiscardPanel(loadprof);
    // Zero marks the window as closed; the test above then keeps a second call from discarding the
    // panel again.
    loadprof = 0;
    SetActivePanel(logdisp);
    DisplayPanel(logdisp);
    LoadLoggerMenuTool(logdisp);
    ActivateLogMenu(logdata, logdata, 1, 1, 1, logdata);
    return 0;
}

int CmSelDispStyle(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    // Makes the two buttons act as a pair: switching one on selects its style, switching it off
    // selects the other. ProfStyleFirst switched off gives false == false, hence all channels.
    const bool all = (control == ProfStyleAll) == (on != 0);
    Disp_Style = all ? 1 : 0;
    SetCtrlVal(panel, ProfStyleAll, all ? 1 : 0);
    SetCtrlVal(panel, ProfStyleFirst, all ? 0 : 1);
    Redraw();
    return 0;
}

int ZoomIn(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    double x1 = 0, y1 = 0, x3 = 0, y3 = 0;
    GetGraphCursor(panel, ProfGraph, 1, &x1, &y1);
    GetGraphCursor(panel, ProfGraph, 3, &x3, &y3);
    // The two level cursors may have been dragged past each other; the axis needs the lower level
    // first.
    if (y1 > y3) std::swap(y1, y3);
    if (y1 == y3) return 0;  // both markers at one level: no range to zoom to
    SetAxisRange(panel, ProfGraph, VAL_MANUAL, gxmin, gxmax, VAL_MANUAL, y1, y3);
    int mode = 0;
    // The graph may settle on a slightly different range, so the cursors are put on the edges it
    // reports.
    GetAxisScalingMode(panel, ProfGraph, VAL_LEFT_YAXIS, &mode, &y1, &y3);
    SetGraphCursor(panel, ProfGraph, 1, gxmin, y1);
    SetGraphCursor(panel, ProfGraph, 3, gxmax, y3);
    return 0;
}

int RestoreGraph(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Redraw();
    return 0;
}

int ShowMeasurements(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int cursor = 0;
    GetActiveGraphCursor(panel, control, &cursor);
    double x = 0, y = 0;
    GetGraphCursor(panel, control, cursor, &x, &y);
    if (cursor == 1) {
        // Cursors 1 and 3 only mark levels for ZoomIn, so they snap back to the left and right
        // edge and keep just their height.
        SetGraphCursor(panel, control, 1, gxmin, y);
        return 0;
    }
    if (cursor == 3) {
        SetGraphCursor(panel, control, 3, gxmax, y);
        return 0;
    }
    if (cursor != 2) return 0;
    SetCtrlVal(panel, ProfCursorX, x);
    SetCtrlVal(panel, ProfCursorY, y);
    const int slot = static_cast<int>(x);
    for (int c = 0; c < ProfRows; ++c) {
        if (!sel_ix[c]) continue;
        const auto& row = profy[c];
        // Shown for a slot that is a gap or lies outside the row.
        double v = 999999.9;
        if (slot >= 0 && static_cast<std::size_t>(slot) < row.size() && row[static_cast<std::size_t>(slot)] != ProfEmpty)
            v = row[static_cast<std::size_t>(slot)];
        SetCtrlVal(panel, MVAL_ctrl[c], v);
    }
    // Slots per hour. With 97 points q is 4, so x = 50 gives hour 12 and 60 * (50 - 48) / 4 = 30
    // minutes, 12:30.
    const int q = (profpoints - 1) / 24;
    unsigned hours = 0, minutes = 0;
    if (q > 0) {
        hours = static_cast<unsigned>(x / q);
        minutes = static_cast<unsigned>(60.0 * (x - hours * q) / q);
    } else {
        // Fewer than one slot per hour: the time is the slot times the interval.
        const long interval = logpanel == PnlLoggerOstra ? LSint : timeoffset;
        // At a two-hour interval slot 5 gives 36000 s, 10:00. The remainder turns the right-hand
        // midnight, slot 12, back into 00:00.
        const long secs = static_cast<long>(std::max(0, slot)) * interval % 86400;
        hours = static_cast<unsigned>(secs / 3600);
        minutes = static_cast<unsigned>(secs % 3600 / 60);
    }
    // The remainders by 100 hold each part to two digits, so the text is always eight characters
    // long.
    std::snprintf(ixtime, sizeof ixtime, "%02u:%02u:%02u", hours % 100u, minutes % 100u, 0u);
    SetCtrlVal(panel, ProfCursorTime, ixtime);
    return 0;
}

int SelMGDisplay(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    for (int r = 0; r < ProfRows; ++r) {
        if (MG_ctrl[r] != control) continue;
        int on = 0;
        GetCtrlVal(panel, control, &on);
        SetCtrlAttribute(panel, MVAL_ctrl[r], ATTR_DIMMED, on ? 0 : 1);
    }
    // The redraw reads all check boxes again, so the new tick changes the curves and the value
    // range together.
    Redraw();
    return 0;
}

// Nothing else in this code registers the handlers above, so one that is added needs its own entry
// here.
void RegisterProfileCallbacks() {
    RT_REGISTER_CALLBACK(PrevProfile);
    RT_REGISTER_CALLBACK(NextProfile);
    RT_REGISTER_CALLBACK(CmPrintLog);
    RT_REGISTER_CALLBACK(CmCloseDisplay);
    RT_REGISTER_CALLBACK(CmSelDispStyle);
    RT_REGISTER_CALLBACK(ZoomIn);
    RT_REGISTER_CALLBACK(RestoreGraph);
    RT_REGISTER_CALLBACK(ShowMeasurements);
    RT_REGISTER_CALLBACK(SelMGDisplay);
}

}  // namespace kolv
