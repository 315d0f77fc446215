#pragma once
// The device logger window (PnlLogger): its set-up from the device
// configuration, the status display refreshed by its timer, the header and
// the date of the selected record, the block read of the stored values into
// the record list and the temporary file, the reset, and the popups of the
// interval, of the newest record's time and of the extreme values.

#include <initializer_list>

#include "logger/LoggerHeader.h"

namespace kolv {

// Controls of PnlLogger.
enum : int {
    LogStatusLed = 2,
    LogStatusTimer = 3,
    LogHeadList = 4,
    LogRecordList = 5,
    LogByHand = 7,
    LogRecordCount = 8,
    LogAddress = 9,
    LogDuration = 12,
    LogAnchor = 13,
    LogTime = 14,
    LogDate = 15,
    LogInterval = 16,
    LogModeText = 17,
    LogNotExact = 18,
    LogChannelRing = 19,
    LogDescription = 20,
};
// Controls of the interval popup (PnlLogInterval) and of the popup of the
// newest record's time (PnlLastLogTime).
enum : int { IntervalMinutes = 2, IntervalSecondsCtrl = 3, IntervalOk = 4 };
enum : int { LastDay = 2, LastMonth = 3, LastYear = 4, LastHour = 5, LastMinute = 6, LastSecond = 7, LastOk = 8 };
// Logger menu items (menu bar 1).
enum : int {
    LogMenuOpen = 3,
    LogMenuSave = 5,
    LogMenuBack = 7,
    LogMenuRead = 9,
    LogMenuExcel = 11,
    LogMenuGraphic = 13,
    LogMenuFind = 15,
    LogMenuReset = 17,
};
// The status interval of the timer, seconds.
inline constexpr double LogStatusInterval = 10.0;

// Sets up panel 16 after ShowPanel (the window command's initialiser).
void InitLogger();
// Shows the record count and the filled duration; flag 1 reads the status
// from the device first. Returns 1 when flag was 1 and the status read
// succeeded, else 0.
int ShowLoggerStatus(int flag);
// Asks the date and time of the newest record (popup 27); sets timeoffset,
// profpoints and act_seconds.
void AskLastLogTime();
// Shows ixdate and ixtime and the marker of an inexact time for list index n.
void ShowLoggerTimeDate(int n);
// Shows the header of Logsrc and selects the first record.
void ShowLoggerInfo();
// The text size of a logger window's lists is chosen for the panel's width:
// on a panel wider than the resource's, the controls (lists and their rules)
// span it, with the margin they have on the left on both sides.
void SpanLoggerPanel(int panel, std::initializer_list<int> controls);

// The extremes popup (PnlLogMinMax): 23 rows of seven controls; column 0
// name, 1 minimum, 2 maximum, 3 and 4 date and time of the minimum, 5 and 6
// of the maximum.
inline constexpr int LogMinMaxRows = 23;
int LogMinMaxCtrl(int row, int column);

// The interval of the header in whole seconds.
int HeaderIntervalSeconds(const LoggerHeader& h);

// Whether the temporary file holds the last complete read from the device.
extern int tmpHoldsRead;

// Menu callbacks (menu bar, item, callback data, panel).
void CmReadLoggerData(int menuBar, int menuItem, void* callbackData, int panel);
void CmLoggerReset(int menuBar, int menuItem, void* callbackData, int panel);
void CmShowMinMax(int menuBar, int menuItem, void* callbackData, int panel);
// Control callbacks of panel 16.
int CmReadLogStatus(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelData(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers the logger window's callbacks by name.
void RegisterLoggerWindowCallbacks();


}  // namespace kolv
