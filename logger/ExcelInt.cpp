// Logger data into a workbook (see ExcelInt.h).

#include "logger/ExcelInt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "app/PanelIds.h"
#include "app/Shell.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/files/files.h"
#include "runtime/launch/launch.h"
#include "runtime/ui/userint.h"
#include "runtime/workbook/workbook.h"

namespace kolv {

namespace {

constexpr const char* ExportTitle = "Spreadsheet export";
constexpr int ListFieldWidth = 10;  // one channel column of a device-logger list line

// Module logger list lines: date at 0, time at 10 (8 characters each), then
// 9-character fields from 18, each beginning with two blanks.
constexpr std::size_t OstraDateAt = 0, OstraTimeAt = 10, OstraStampWidth = 8;
// Starting at 20 steps over the first field's two blanks, and each later field is 9 further on:
// field 2 is read from 38 to 46. The last two characters read are the blanks of the next field,
// where the number conversion stops.
constexpr std::size_t OstraFieldsAt = 20, OstraFieldWidth = 9;
// Codes below this are looked up in the measured list, codes from it on in the extremes list.
constexpr int FirstExtremeCode = 70;
// With the three header rows a full sheet comes to 65536 rows.
constexpr int SheetRecords = 65533;  // records per module sheet (the last takes the rest)
constexpr int MaxSheets = 3;

// The description with each line feed as the byte 0x01, as the sheet keeps it.
std::string SheetDescription(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\x01';
    return text;
}

// atof of characters [from, from + width) of line (a mark gives 0).
double FieldValue(const std::string& line, std::size_t from, std::size_t width) {
    // A short line gives 0 here; substr would throw for a start beyond its end. In the part cut
    // out, atof skips leading blanks and stops at the first character that cannot belong to a
    // number, so padding does no harm.
    if (from >= line.size()) return 0.0;
    return std::atof(line.substr(from, width).c_str());
}

void ShowWriteFailure(const rt::Workbook& book) {
    const std::string text = "The workbook \"" + book.path() + "\" cannot be written:\n" + book.error();
    MessagePopup(ExportTitle, text.c_str());
}

void ShowNoOpener(const std::string& path) {
    const std::string text = "The workbook has been written to\n\"" + path +
                             "\"\nbut no program to open it could be started.";
    MessagePopup(ExportTitle, text.c_str());
}

// Writes the workbook through writer, then opens it on the desktop.
template <typename Writer>
void ExportFrame(const std::string& name, Writer writer) {
    // The folder has to exist before the workbook is written into it.
    rt::makeDirs(ExportFolder());
    rt::Workbook book(ExportFileName(name));
    // A writer that returns false ends the export before close(), so the message shows the error
    // of the step that failed.
    if (!writer(book) || !book.close()) {
        ShowWriteFailure(book);
        return;
    }
    const std::string path = book.path();
    // A negative result is reported at once, other failures through the callback. The callback
    // holds its own copy of the path because book ends with this function.
    if (rt::openWithDesktop(path, [path](int) { ShowNoOpener(path); }) < 0) ShowNoOpener(path);
}

}  // namespace

std::string ExportFolder() { return rt::userFile("export"); }

std::string ExportFileName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        // The test is made per byte, so a letter outside ASCII becomes one '_' for each of its
        // bytes. A slash is replaced too and adds no folder level: "../a" turns into ".._a", and
        // the loop below strips it to "_a".
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == ' ';
        clean += ok ? c : '_';
    }
    while (!clean.empty() && (clean.front() == '.' || clean.front() == ' ')) clean.erase(0, 1);
    const rt::time1900_t now = rt::time(nullptr);
    std::tm t{};
    rt::localtime(now, t);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    // When nothing is left of the name, the stamp follows "Kolv " directly, without a doubled
    // blank.
    const std::string base = ExportFolder() + "/Kolv " + (clean.empty() ? std::string() : clean + " ") + stamp;
    std::string path = base + ".xlsx";
    // The stamp counts whole seconds, so a second export of the same logger within one second
    // finds the name taken and gets " (2)".
    for (int n = 2; GetFileInfo(path.c_str(), nullptr) == 1; ++n) path = base + " (" + std::to_string(n) + ").xlsx";
    return path;
}

// Works from the logger window as well as from the header, so the list must still show the records
// of Logsrc.
bool WriteDataToExcel(rt::Workbook& book) {
    const LoggerHeader& h = *Logsrc;
    // The count is limited before it is used to index the channel names and units.
    const int k = std::clamp(h.NumChannels, 0, MaxLogChannels);
    // The records are the lines the list holds (after a failed read
    // NumRecords may count more).
    int listed = 0;
    GetNumListItems(logdisp, LogRecordList, &listed);
    const int n = std::clamp(h.NumRecords, 0, listed);

    std::string description;
    GetCtrlVal(logdisp, LogDescription, description);

    // Every write hangs on ok: after the first failure no further cell is tried, and book.error()
    // still describes that failure.
    bool ok = book.addSheet();
    ok = ok && book.writeText(0, 0, "Device:") && book.writeText(0, 1, h.AddrText) &&
         book.writeText(0, 2, SheetDescription(description));
    ok = ok && book.writeText(1, 0, "status") && book.writeText(1, 1, "date") && book.writeText(1, 2, "time");
    for (int c = 0; ok && c < k; ++c) ok = book.writeText(1, 3 + c, h.ChanName[c]);
    for (int c = 0; ok && c < k; ++c) ok = book.writeText(2, 3 + c, h.ChanUnit[c]);
    for (int i = 0; ok && i < n; ++i) {
        std::string line;
        int checked = 0;
        GetValueFromIndex(logdisp, LogRecordList, i, line);
        IsListItemChecked(logdisp, LogRecordList, i, &checked);
        // ixdate and ixtime are shared buffers that are written to the sheet just below, so this
        // call has to come first for every record.
        GetLoggerTimeDate(i);
        const int row = 3 + i;
        ok = book.writeText(row, 0, checked ? "OK" : "--") && book.writeText(row, 1, ixdate) &&
             book.writeText(row, 2, ixtime);
        // Fields start at the beginning of the line: channel 2 is read from characters 20 to 29
        // and goes to column 5, after status, date and time.
        for (int c = 0; ok && c < k; ++c)
            ok = book.writeNumber(row, 3 + c, FieldValue(line, static_cast<std::size_t>(c) * ListFieldWidth,
                                                         ListFieldWidth));
    }
    return ok;
}

bool WriteDataToExcelOstra(rt::Workbook& book, int n) {
    // A sequence number out of range still gives a workbook, with one empty sheet.
    if (n < 1 || n > OstraLog.NumLogSeq) return book.addSheet();
    const LogSequence& q = OstraLog.LS[static_cast<std::size_t>(n - 1)];
    const int k = static_cast<int>(std::min<std::uint32_t>(q.Channels, LfxMaxChannels));
    // The columns: measured channels first, then the extremes, each in
    // channel order; each with its list and field there.
    struct Column { int channel, list, field; };
    // The field is the channel's position within its own list, not in the sequence. Codes 5, 71, 8
    // give channel 0 (measured field 0), channel 2 (measured field 1), then channel 1 (extreme
    // field 0).
    std::vector<Column> columns;
    int measured = 0, extremes = 0;
    for (int j = 0; j < k; ++j)
        if (q.Codes[j] < FirstExtremeCode) columns.push_back({j, OstraMeasuredList, measured++});
    for (int j = 0; j < k; ++j)
        if (q.Codes[j] >= FirstExtremeCode) columns.push_back({j, OstraExtremeList, extremes++});
    // The records are the lines the lists hold.
    // Date and time come from the measured list, or the extremes' without
    // measured channels.
    const bool readMeasured = measured > 0, readExtremes = extremes > 0 || measured == 0;
    // Limited first so that the conversion to int cannot turn negative.
    int records = static_cast<int>(std::min<std::uint32_t>(q.Records, 0x7fffffff));
    for (int list : {OstraMeasuredList, OstraExtremeList}) {
        if (!(list == OstraMeasuredList ? readMeasured : readExtremes)) continue;
        int listed = 0;
        GetNumListItems(logdisp, list, &listed);
        // The shorter of the lists in use decides, so that index i exists in both.
        records = std::min(records, listed);
    }
    char mac[32];
    std::snprintf(mac, sizeof mac, "%02x-%02x-%02x-%02x-%02x-%02x", OstraLog.DevID[0], OstraLog.DevID[1],
                  OstraLog.DevID[2], OstraLog.DevID[3], OstraLog.DevID[4], OstraLog.DevID[5]);
    // strnlen keeps the read inside the array even when no zero ends the name.
    const std::string name(OstraLog.DevName, strnlen(OstraLog.DevName, sizeof OstraLog.DevName));

    // 65533 records fit one sheet, 65534 need two, and 131067 or more need three.
    const int sheets = records <= SheetRecords ? 1 : records <= 2 * SheetRecords ? 2 : MaxSheets;
    bool ok = true;
    // The line of a list that is not read stays empty; no column refers to that list.
    std::string line11, line8;
    for (int sheet = 0; ok && sheet < sheets; ++sheet) {
        const int from = sheet * SheetRecords;
        // The last sheet has no upper limit: of 200000 records the third sheet starts at 131066
        // and holds 68934.
        const int to = sheet == sheets - 1 ? records : from + SheetRecords;
        ok = book.addSheet();
        ok = ok && book.writeText(0, 0, "Device:") && book.writeText(0, 1, mac) && book.writeText(0, 2, name);
        ok = ok && book.writeText(1, 0, "date") && book.writeText(1, 1, "time");
        for (std::size_t c = 0; ok && c < columns.size(); ++c) {
            const int code = q.Codes[columns[c].channel];
            // Codes past the name table get the name the window shows.
            const char* text = code < static_cast<int>(std::size(LogTxt)) ? LogTxt[code] : q.ChanName[columns[c].channel];
            ok = book.writeText(1, 2 + static_cast<int>(c), text);
        }
        for (std::size_t c = 0; ok && c < columns.size(); ++c)
            ok = book.writeText(2, 2 + static_cast<int>(c), q.ChanUnit[columns[c].channel]);
        for (int i = from; ok && i < to; ++i) {
            if (readMeasured) GetValueFromIndex(logdisp, OstraMeasuredList, i, line11);
            if (readExtremes) GetValueFromIndex(logdisp, OstraExtremeList, i, line8);
            const std::string& stamps = readMeasured ? line11 : line8;
            // Rows start again on each sheet: record 65533 lands in row 3 of the second one.
            const int row = 3 + i - from;
            // The start is held to the line's length because substr throws beyond it; a short line
            // gives an empty cell.
            ok = book.writeText(row, 0, stamps.substr(std::min(OstraDateAt, stamps.size()), OstraStampWidth)) &&
                 book.writeText(row, 1, stamps.substr(std::min(OstraTimeAt, stamps.size()), OstraStampWidth));
            for (std::size_t c = 0; ok && c < columns.size(); ++c) {
                const std::string& line = columns[c].list == OstraMeasuredList ? line11 : line8;
                ok = book.writeNumber(row, 2 + static_cast<int>(c),
                                      FieldValue(line, OstraFieldsAt + OstraFieldWidth * columns[c].field,
                                                 OstraFieldWidth));
            }
        }
    }
    return ok;
}

// A failed export shows in ExportFrame's message, not in the result.
int ExportToExcelOstra(int n) {
    const std::string name(OstraLog.DevName, strnlen(OstraLog.DevName, sizeof OstraLog.DevName));
    ExportFrame(name, [n](rt::Workbook& book) { return WriteDataToExcelOstra(book, n); });
    return 0;
}

int ExportToExcel() {
    ExportFrame(Logsrc->AddrText, [](rt::Workbook& book) { return WriteDataToExcel(book); });
    return 0;
}

}  // namespace kolv
