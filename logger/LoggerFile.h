#pragma once
// Device logger files: the temporary file "Kolv$$$$.tmp" that a read of the
// device logger writes, the user's "*.KoD" copies of it, and the logger
// window's file commands (save, open, load profile, back, Excel).
//
// The format (CR LF line ends, TAB between fields, no quoting):
//   1  "Device: " TAB address "%2d" TAB description (line feeds as 0x01)
//   2  "status" TAB "date" TAB "time", then TAB and each channel's name
//   3  TAB TAB, then TAB and each channel's unit
//   4+ one line per record, newest first: "OK" or "--" (interruption) TAB
//      "dd.mm.yy" TAB "hh:mm:ss", then TAB and each value ("%7.Nf", or
//      "OVL", "<45", ">65", "---", "inval.")

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "logger/LoggerHeader.h"

namespace kolv {

extern int tmpfp;  // handle of the temporary file while written, of an opened file while read; 0 before either

// Lines of a logger file are read up to this many characters.
inline constexpr int LoggerLineMax = 499;

// The path of the temporary file in the per-user folder.
std::string TempLoggerFile();

// A "*.KoD" file as read: its header, its list lines with their check marks
// and the dates of its first two data lines.
struct KodFile {
    LoggerHeader head;
    std::vector<std::string> lines;
    std::vector<char> valid;
    std::tm first{}, second{};
    int dataLines = 0;
};
// Parses a logger file from its lines (nextLine fills the next line and
// returns false at the end). False for a header the format does not allow
// (too few fields, more than 14 channels); out is then incomplete. The
// interval is left for LoggerFileInterval.
bool ParseLoggerFile(const std::function<bool(std::string&)>& nextLine, KodFile& out);
// The same over the bytes of a whole file (lines cut at LoggerLineMax).
bool ParseLoggerText(const std::string& text, KodFile& out);
// The logging interval in seconds between two data lines' dates (newer,
// older) in local time: the difference of the two calendar times, 900 when
// it is not positive or the file has fewer than two data lines. A time in
// the repeated hour of the autumn change takes the reading that gives the
// shortest positive interval, so the result never depends on earlier calls.
// *newerAt (when given) is the newer line's calendar time of that reading.
int LoggerFileInterval(const std::tm& newer, const std::tm& older, int dataLines,
                       rt::time1900_t* newerAt = nullptr);

// The save dialog; returns its result (also in status), the path in logfile.
int SelectLoggerFile();

// Menu callbacks of the logger menu bar.
void CmStoreLoggerFile(int menuBar, int menuItem, void* callbackData, int panel);
void CmOpenLoggerFile(int menuBar, int menuItem, void* callbackData, int panel);
void CmDispLogData(int menuBar, int menuItem, void* callbackData, int panel);
void CmCloseLogDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmExcelExport(int menuBar, int menuItem, void* callbackData, int panel);

void RegisterLoggerFileCallbacks();

}  // namespace kolv
