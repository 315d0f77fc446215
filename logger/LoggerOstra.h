#pragma once
// The module logger window (PnlLoggerOstra): a module logger file read into
// sequences, each sequence's statistics and scaling, its value lists and
// header, stepping between sequences and the save dialog for "*.LFX".

#include <string>

#include "logger/LfxFile.h"

namespace kolv {

// Controls of PnlLoggerOstra.
enum : int {
    OstraPrevButton = 2,
    OstraNextButton = 3,
    OstraExtremeAnchor = 4,
    OstraMeasuredAnchor = 6,
    OstraStartStop = 7,
    OstraExtremeList = 8,
    OstraExtremeHead = 9,
    OstraDevice = 10,
    OstraMeasuredList = 11,
    OstraMeasuredHead = 12,
};

// The stores of the file shown: LS, LogStamp, LogVal, DevID, DevName,
// NumLogSeq. A read that fails leaves them as they were.
extern LfxStore OstraLog;
extern int LogSeq;               // the sequence shown, 1-based; 0 before any file
extern std::string workfile;     // the file the stores came from: "log.dat" or an opened "*.LFX"
extern std::string DevOstra[4];  // header lines: measured names, units; extreme names, units

// Names of the channel codes 0 to 111 (codes 70 and above are extremes).
extern const char* const LogTxt[112];

// The path of the working copy "log.dat" in the per-user folder.
std::string OstraWorkFile();

// Busy popup (panel 11 over the active panel) with its text; its handle, 0
// when it could not be shown. RemoveBusyPopup takes that handle.
int BusyPopup(const char* text);
void RemoveBusyPopup(int handle);

// Statistics, interval, scaling and newest-first order of every sequence of
// a store just parsed.
void FinishLoggerOstra(LfxStore& store);
// ChanUnit, Decimals and Divisor of one sequence from its codes and extremes.
void LogScaling(LogSequence& seq);
// Whether v counts as a valid value of a channel with this code.
bool LogValueValid(int code, float v);
// The 9-character cell of a value as the lists show it.
std::string LogCell(const LogSequence& seq, int channel, float v);

// Reads a module logger file's bytes into a fresh store (busy popup
// "Parsing data..."; messages "Invalid structure of logger data !" or "No
// data found !"). 1 when at least one sequence has records and channels.
int ParseLoggerOstra(const std::string& bytes, LfxStore& fresh);
// Takes a store that ParseLoggerOstra accepted: it becomes OstraLog, LogSeq
// the newest sequence with data, and the window shows it.
void TakeLoggerOstra(LfxStore&& fresh, const std::string& from);
// Reads workfile; on success the window shows it. Returns 1 then, else 0.
int InitLoggerOstra();

// The highest sequence that has records and channels (1 when none has).
int NewestLogSeq(const LfxStore& store);

// Fills the value lists with sequence LogSeq and its header; returns 1.
int DispLoggerOstra();
void ShowLoggerInfoOstra(int n);

int PrevSequence(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int NextSequence(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The save dialog; its result, the path in logfile.
int SelectLoggerFileOstra();

// The file commands on this window: save copies the file shown byte for
// byte to a "*.LFX" the user chooses; open reads a "*.LFX" and shows it.
void StoreLoggerFileOstra();
void OpenLoggerFileOstra();

// The window command's initialiser.
void InitLoggerOstraWindow(int menuItem);

void RegisterLoggerOstraCallbacks();

}  // namespace kolv
