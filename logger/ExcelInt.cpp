// Logger data into a workbook (see ExcelInt.h).

#include "logger/ExcelInt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/PanelIds.h"
#include "app/Shell.h"
#include "logger/LoggerHeader.h"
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

// The description with each line feed as the byte 0x01, as the sheet keeps it.
std::string SheetDescription(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\x01';
    return text;
}

// atof of characters [from, from + width) of line (a mark gives 0).
double FieldValue(const std::string& line, std::size_t from, std::size_t width) {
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
    rt::makeDirs(ExportFolder());
    rt::Workbook book(ExportFileName(name));
    if (!writer(book) || !book.close()) {
        ShowWriteFailure(book);
        return;
    }
    const std::string path = book.path();
    if (rt::openWithDesktop(path, [path](int) { ShowNoOpener(path); }) < 0) ShowNoOpener(path);
}

}  // namespace

std::string ExportFolder() { return rt::userFile("export"); }

std::string ExportFileName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == ' ';
        clean += ok ? c : '_';
    }
    while (!clean.empty() && (clean.front() == '.' || clean.front() == ' ')) clean.erase(0, 1);
    const rt::time1900_t now = rt::time(nullptr);
    std::tm t{};
    rt::localtime(now, t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    const std::string base = ExportFolder() + "/Kolv " + (clean.empty() ? std::string() : clean + " ") + stamp;
    std::string path = base + ".xlsx";
    for (int n = 2; GetFileInfo(path.c_str(), nullptr) == 1; ++n) path = base + " (" + std::to_string(n) + ").xlsx";
    return path;
}

bool WriteDataToExcel(rt::Workbook& book) {
    const LoggerHeader& h = *Logsrc;
    const int k = std::clamp(h.NumChannels, 0, MaxLogChannels);
    // The records are the lines the list holds (after a failed read
    // NumRecords may count more).
    int listed = 0;
    GetNumListItems(logdisp, LogRecordList, &listed);
    const int n = std::clamp(h.NumRecords, 0, listed);

    std::string description;
    GetCtrlVal(logdisp, LogDescription, description);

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
        GetLoggerTimeDate(i);
        const int row = 3 + i;
        ok = book.writeText(row, 0, checked ? "OK" : "--") && book.writeText(row, 1, ixdate) &&
             book.writeText(row, 2, ixtime);
        for (int c = 0; ok && c < k; ++c)
            ok = book.writeNumber(row, 3 + c, FieldValue(line, static_cast<std::size_t>(c) * ListFieldWidth,
                                                         ListFieldWidth));
    }
    return ok;
}

int ExportToExcel() {
    ExportFrame(Logsrc->AddrText, [](rt::Workbook& book) { return WriteDataToExcel(book); });
    return 0;
}

}  // namespace kolv
