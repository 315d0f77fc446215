// Device logger files and the logger window's file commands (see LoggerFile.h).

#include "logger/LoggerFile.h"

#include "logger/ExcelInt.h"

#include <cstdlib>
#include <cstring>

#include "app/Shell.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "logger/DispProfile.h"
#include "logger/DispProfileOstra.h"
#include "logger/Logger.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Messages.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "runtime/files/files.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Reads and writes the text files of the logger window and runs its menu commands. ParseLoggerFile
// fills a KodFile from any line source: CmOpenLoggerFile feeds it from an open file,
// ParseLoggerText from bytes in memory. Opening then gets the interval from LoggerFileInterval,
// sets the time globals, copies the header into File and points Logsrc at it, so the later
// commands work on whichever set Logsrc names. Where logpanel says the Ostra window is shown,
// save, open, profile and export branch to functions of their own. tmpfp stays nonzero after a
// file was used, which tells CmCloseLogDisplay to delete the temporary file.
int tmpfp = 0;

std::string TempLoggerFile() { return rt::userFile("Kolv$$$$.tmp"); }

namespace {

constexpr int MainRingDialogTitles = 110;

// Empty fields are kept, so positions stay meaningful: "OK", TAB, TAB, "x" gives three fields with
// an empty middle one. Even an empty line gives one field, which is why ParseLoggerFile may read
// d[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return f;
}

// Two characters at pos of text as a decimal number (0 when there are none).
int Pair(const std::string& text, std::size_t pos) {
    // substr throws when pos lies beyond the end, so a date cut short has to be caught here.
    if (pos >= text.size()) return 0;
    const std::string two = text.substr(pos, 2);
    return std::atoi(two.c_str());
}

// The date "dd.mm.yy" and the time "hh:mm:ss" of a data line.
std::tm DateOf(const std::string& date, const std::string& time) {
    // "05.03.24" and "14:30:00" give day 5, month 2 (counted from 0), year 124 (counted from
    // 1900), 14:30:00. Two-digit years always fall in 2000 to 2099. The -1 leaves summer time for
    // mktime to decide.
    std::tm t{};
    t.tm_mday = Pair(date, 0);
    t.tm_mon = Pair(date, 3) - 1;
    t.tm_year = Pair(date, 6) + 100;
    t.tm_hour = Pair(time, 0);
    t.tm_min = Pair(time, 3);
    t.tm_sec = Pair(time, 6);
    t.tm_isdst = -1;
    return t;
}

// Characters after the first '.' or ',' of a value text.
int DecimalsOf(const std::string& text) {
    // "  12.34" has its point at index 4 of 7 characters, so 7 - 4 - 1 = 2 decimals.
    const std::size_t dot = text.find_first_of(".,");
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

std::string Replace(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// The calendar readings of a local time: its normal one and, in the
// repeated hour of the autumn change, the other one.
std::vector<rt::time1900_t> Readings(const std::tm& t) {
    std::vector<rt::time1900_t> out;
    // -1 comes first, so front() of the result is the reading the library itself prefers. 0 and 1
    // then force normal and summer time; outside the repeated hour the wrong one shifts the clock
    // time and is dropped below.
    for (int dst : {-1, 0, 1}) {
        std::tm c = t;
        c.tm_isdst = dst;
        const rt::time1900_t s = rt::mktime(&c);
        if (s == -1) continue;
        // Only a reading that gives back the same wall-clock time counts.
        if (c.tm_hour != t.tm_hour || c.tm_min != t.tm_min || c.tm_mday != t.tm_mday) continue;
        bool seen = false;
        for (auto v : out) seen = seen || v == s;
        if (!seen) out.push_back(s);
    }
    return out;
}

}  // namespace

// Expects a fresh KodFile, because the list lines are appended. The units line alone sets the
// number of columns read from each data line; the names line may be shorter or longer.
bool ParseLoggerFile(const std::function<bool(std::string&)>& nextLine, KodFile& out) {
    LoggerHeader& h = out.head;
    std::string line;
    // 4. The header lines.
    std::vector<std::string> f[3];
    for (int k = 0; k < 3; ++k) {
        if (!nextLine(line)) return false;
        f[k] = SplitTabs(line);
        if (f[k].size() < (k == 0 ? 3u : 4u)) return false;
        (k == 0 ? h.FileLine1 : k == 1 ? h.FileLine2 : h.FileLine3) = line;
    }
    // Three fields stand before the first channel, so s - 3 is the channel count. The limit
    // protects the per-channel arrays, which the data loop indexes with k - 3.
    const int s = static_cast<int>(f[2].size());
    if (s - 3 > MaxLogChannels || static_cast<int>(f[1].size()) - 3 > MaxLogChannels) return false;
    h.AddrText = LoggerHeader::Cut(f[0][1], AddrTextMax);
    h.Descr = Replace(LoggerHeader::Cut(f[0][2], DescrMax), '\x01', '\n');
    h.HeadLine1.clear();
    h.HeadLine2.clear();
    // All channel slots are written, not just those in use, so the unused ones end up with empty
    // texts.
    for (int j = 0; j < MaxLogChannels; ++j) {
        h.ChanName[j] = j + 3 < static_cast<int>(f[1].size()) ? LoggerHeader::Cut(f[1][j + 3], ChanNameMax) : "";
        h.ChanUnit[j] = j + 3 < s ? LoggerHeader::Cut(f[2][j + 3], ChanUnitMax) : "";
        h.ChanGroup[j] = 0;
        h.Decimals[j] = 1;
    }
    for (int j = 0; j + 3 < s; ++j) {
        PutColumn(h.HeadLine1, j, h.ChanName[j]);
        PutColumn(h.HeadLine2, j, h.ChanUnit[j]);
    }
    // 5.
    h.ResetExtremes();
    // 6. The data lines.
    int q = 0;
    std::string list;
    while (nextLine(line)) {
        ++q;
        std::vector<std::string> d = SplitTabs(line);
        const bool gap = d[0] == "--";
        // q already counts this line, so q - 1 is its record index from 0, the same index its list
        // line gets.
        if (gap && h.FirstGap == NoGap) h.FirstGap = q - 1;
        if (q <= 2) (q == 1 ? out.first : out.second) = DateOf(d.size() > 1 ? d[1] : "", d.size() > 2 ? d[2] : "");
        list.clear();
        for (int k = 3; k < s; ++k) {
            const int j = k - 3;
            if (k >= static_cast<int>(d.size())) {  // a short line: the missing values are empty
                list += std::string(10, ' ');
                continue;
            }
            const std::string& text = d[k];
            const double v = std::strtod(text.c_str(), nullptr);
            // Two separate tests, not an else: the first value has to replace both starting
            // extremes. Strict comparison keeps the earlier line on a tie, which is the newer
            // record.
            if (v > h.MaxVal[j]) {
                h.MaxVal[j] = v;
                h.MaxRec[j] = q - 1;
            }
            if (v < h.MinVal[j]) {
                h.MinVal[j] = v;
                h.MinRec[j] = q - 1;
            }
            h.Decimals[j] = DecimalsOf(text);
            list += ListColumn(text);
        }
        // lines and valid grow together; CmOpenLoggerFile uses one index for both.
        out.lines.push_back(list);
        out.valid.push_back(gap ? 0 : 1);
    }
    out.dataLines = q;
    h.NumRecords = q;
    h.NumChannels = s - 3;
    h.ModeText.clear();
    h.IntervalAsked = 0;
    return true;
}

bool ParseLoggerText(const std::string& text, KodFile& out) {
    // pos lives outside the lambda and carries the place in the text from one call to the next. A
    // final line feed leaves pos at the end of the text, so it adds no empty record.
    std::size_t pos = 0;
    return ParseLoggerFile(
        [&](std::string& line) {
            if (pos >= text.size()) return false;
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > static_cast<std::size_t>(LoggerLineMax)) line.resize(LoggerLineMax);
            // For a last line without a line feed this puts pos one past the end, which the >=
            // test above still takes as the end.
            pos = end + 1;
            return true;
        },
        out);
}

// Tries each reading of the newer time against each of the older and keeps the smallest positive
// difference. When clocks go back from 03:00 to 02:00, older 02:45 and newer 02:00 are 45 minutes
// apart backwards in the same pass, but 900 s apart with 02:00 taken from the second pass;
// *newerAt then gets that second reading.
int LoggerFileInterval(const std::tm& newer, const std::tm& older, int dataLines, rt::time1900_t* newerAt) {
    const std::vector<rt::time1900_t> a = Readings(newer);
    // Set before the line count is tested, so a file with a single data line still gets a
    // reference time. Without a matching reading mktime's own answer serves, and 0 if that fails.
    if (newerAt) {
        std::tm c = newer;
        c.tm_isdst = -1;
        const rt::time1900_t any = rt::mktime(&c);
        *newerAt = !a.empty() ? a.front() : (any == -1 ? 0 : any);
    }
    if (dataLines < 2) return 900;
    long long best = 0;
    for (auto x : a)
        for (auto y : Readings(older)) {
            const long long d = x - y;
            if (d > 0 && (best == 0 || d < best)) {
                best = d;
                if (newerAt) *newerAt = x;
            }
        }
    // 0 means no pair gave a positive difference; the upper bound keeps the cast to int in range.
    if (best <= 0 || best > 0x7FFFFFFF) return 900;
    return static_cast<int>(best);
}

int SelectLoggerFile() {
    std::string title;
    GetLabelFromIndex(MainPanel, MainRingDialogTitles, 2, title);
    status = FileSelectPopup("", "*.kod", "*.kod", title.c_str(), VAL_SAVE_BUTTON, 0, 0, 1, 1, logfile);
    return status;
}

void CmStoreLoggerFile(int, int, void*, int) {
    if (logpanel == PnlLoggerOstra) {
        StoreLoggerFileOstra();
        return;
    }
    // The shared temporary file is copied only for the device window; with tmpHoldsRead 0 the
    // chosen target is left untouched.
    if (logpanel != PnlLogger) return;
    if (SelectLoggerFile() == VAL_NO_FILE_SELECTED) return;
    // The copy replaces the target only once it is whole.
    std::string data;
    if (!tmpHoldsRead || !rt::readWholeFile(TempLoggerFile(), data) || !rt::writeFileAtomic(logfile, data)) {
        Error(2, 5);
        return;
    }
}

void CmOpenLoggerFile(int, int, void*, int) {
    if (logpanel == PnlLoggerOstra && logdisp > 0) {
        OpenLoggerFileOstra();
        return;
    }
    if (logpanel != PnlLogger || logdisp <= 0) return;
    const int p = logdisp;
    // 1.
    std::string title;
    GetLabelFromIndex(MainPanel, MainRingDialogTitles, 1, title);
    status = FileSelectPopup("", "*.KoD", "*.KoD", title.c_str(), VAL_LOAD_BUTTON, 0, 0, 1, 0, logfile);
    if (status == VAL_NO_FILE_SELECTED) return;
    // 2.
    int timerWas = 0;
    // The state is remembered before the timer is stopped, and put back only when the file is
    // refused.
    GetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, &timerWas);
    tmpfp = OpenFile(logfile, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    // The timer still runs here, so this exit has nothing to restore. tmpfp goes back to 0 because
    // a negative handle would count as a used file when the window closes.
    if (tmpfp < 0) {
        tmpfp = 0;
        Error(2, 5);
        return;
    }
    SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, 0);
    // 3.
    const int busy = BusyPopup("Analyzing data...");
    // 4.-6. Into a header and list of its own: a file that is refused
    // changes nothing.
    KodFile kod;
    std::vector<char> buf(LoggerLineMax + 1);
    const int fp = tmpfp;
    const bool ok = ParseLoggerFile(
        [&](std::string& line) {
            const int n = ReadLine(fp, buf.data(), LoggerLineMax);
            if (n < 0) return false;
            line.assign(buf.data(), static_cast<std::size_t>(n));
            return true;
        },
        kod);
    CloseFile(fp);
    if (!ok) {
        RemoveBusyPopup(busy);
        Error(3, 6);
        SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, timerWas);
        return;
    }
    // 7. The interval from the first two data lines.
    timeoffset = LoggerFileInterval(kod.first, kod.second, kod.dataLines, &ref_time);
    ymd = kod.first;
    act_seconds = ref_time - timeoffset;
    profpoints = ProfilePoints(timeoffset);
    // 8.
    kod.head.IntervalMin = static_cast<float>(timeoffset / 60.0);
    kod.head.IntervalSec = timeoffset;
    kod.head.IntervalText = IntervalTextOf(static_cast<unsigned>(timeoffset / 60), static_cast<unsigned>(timeoffset % 60));
    File = kod.head;
    ClearListCtrl(p, LogHeadList);
    ClearListCtrl(p, LogRecordList);
    // Both lists were just cleared and items are added at the end, so item i is record i and takes
    // its check mark by that index.
    for (std::size_t i = 0; i < kod.lines.size(); ++i) {
        InsertListItem(p, LogRecordList, -1, kod.lines[i].c_str(), kod.lines[i]);
        CheckListItem(p, LogRecordList, static_cast<int>(i), kod.valid[i]);
    }
    // 9. The status timer stays off while the file is shown.
    RemoveBusyPopup(busy);
    Logsrc = &File;
    // Saving is off, as the data came from a file; reading and reset are offered only when the
    // window works with a device.
    ActivateLogMenu(0, logdata, 1, 1, 1, logdata);
    ShowLoggerStatus(0);
    ShowLoggerInfo();
    SetCtrlVal(p, LogModeText, "--");
}

void CmDispLogData(int, int, void*, int) {
    if (logpanel == PnlLoggerOstra) {
        if (logdisp <= 0 || !OstraProfileDrawable()) return;
        HidePanel(logdisp);
        if (gToolbar) Toolbar_Hide(gToolbar);
        if (ShowPanel(PnlProfile) <= 0) return;
        InitProfileDisplayOstra();
        return;
    }
    // Tested before anything is hidden, so an interval that cannot be drawn leaves the logger
    // window as it is.
    if (logdisp <= 0 || Logsrc == nullptr || !ProfileIntervalDrawable()) return;
    if (Logsrc == &Dev) SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, 0);
    HidePanel(logdisp);
    if (gToolbar) Toolbar_Hide(gToolbar);
    if (ShowPanel(PnlProfile) <= 0) return;
    InitProfileDisplay();
}

void CmExcelExport(int, int, void*, int) {
    if (logdisp <= 0) return;
    if (logpanel == PnlLoggerOstra) {
        ExportToExcelOstra(LogSeq);
        return;
    }
    if (logpanel != PnlLogger) return;
    // The status timer stands still while the export reads the window.
    int timerOn = 0;
    // Kept from before the export, so the timer is restored exactly when it was stopped, whatever
    // Logsrc points at afterwards. logdisp is tested again below because closing the window sets
    // it to 0.
    const bool ownData = Logsrc == &Dev;
    if (ownData) {
        GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &timerOn);
        SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, 0);
    }
    ExportToExcel();
    if (ownData && logdisp > 0) SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, timerOn);
}

// The timer is stopped before the panel is discarded, and tmpHoldsRead is cleared along with the
// file, so a later save cannot rely on a read that is gone. The main panel comes back last.
void CmCloseLogDisplay(int, int, void*, int) {
    CancelTCPRequest();  // a status refresh waiting on the network ends at once
    if (logpanel == PnlLogger && logdisp > 0) SetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, 0);
    if (tmpfp != 0) DeleteFile(TempLoggerFile().c_str());
    tmpHoldsRead = 0;
    CloseInterface();
    if (logdisp > 0) DiscardPanel(logdisp);
    logdisp = 0;
    ShowMainPanel(1);
}

void RegisterLoggerFileCallbacks() {
    RT_REGISTER_CALLBACK(CmStoreLoggerFile);
    RT_REGISTER_CALLBACK(CmOpenLoggerFile);
    RT_REGISTER_CALLBACK(CmDispLogData);
    RT_REGISTER_CALLBACK(CmCloseLogDisplay);
    RT_REGISTER_CALLBACK(CmExcelExport);
    RegisterProfileCallbacks();
}

}  // namespace kolv
