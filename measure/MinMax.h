#pragma once
// The min/max window (PnlMinMax): the extremes the device has recorded since
// their last reset, refreshed every 10.0 s; reset of chosen groups, print.

#include "app/Shell.h"
#include "measure/MeasTables.h"

namespace kolv {

// Control ids of PnlMinMax besides the value, label and unit controls of the
// tables below.
enum MinMaxControl : int {
    MM_CLOSE = 2,        // close button, CmCloseMinMax
    MM_RESET = 3,        // reset button, CmResetMinMax
    MM_PRINT = 4,        // print button, CmPrintMinMaxData; hidden while printing
    MM_ALL = 8,          // "all" box, CmResAllMinMax
    MM_LED = 12,         // on while a refresh reads the device
    MM_S_CAPTION = 37,   // "Smax " + unit of apparent power
    MM_Q_CAPTION = 48,   // "Qmax " + unit of reactive power
    MM_P_CAPTION = 52,   // "Pmax " + unit of active power
    MM_TIME = 60,        // time, shown only while printing
    MM_DATE = 64,        // date, shown only while printing
    MM_TIMER = 88,       // PollTimer, CmReadMinMax
    MM_U_TEXT = 108,     // "U" or "U1N"
    MM_IMAX = 22,        // value controls whose labels follow the wiring
    MM_IAVGMAX = 21,
    MM_INMAX = 16,
};
inline constexpr double MinMaxRefreshInterval = 10.0;
inline constexpr double MinMaxResetInterval = 2.0;

// Value table: one row per element of MinMax (control, connection indexes,
// ScaleGroup). The basic model delivers the first 37.
inline constexpr int MinMaxValueRows = 42;
inline constexpr int MinMaxCountBasic = 37;
inline constexpr int MinMaxCountExtended = 42;
extern const MeasValueRow mdsp[MinMaxValueRows];

// Visibility table: rows from MinMaxObjExtendedFirst on belong to the
// extended model only; row MinMaxObjHiddenExtended is hidden on it.
inline constexpr int MinMaxObjRows = 103;
inline constexpr int MinMaxObjExtendedFirst = 87;
inline constexpr int MinMaxObjHiddenExtended = 29;
extern const MeasObjRow mobj[MinMaxObjRows];

// The reset boxes: box k < 8 stands for bit k of reset word 0, the ninth
// (extended model only) for 0x2000.
inline constexpr int ResetBoxes = 9;
extern const int resfunc[ResetBoxes];
inline constexpr unsigned ResetBitNinth = 0x2000;

// Whether row r of mobj is visible for the connection index and model.
bool MobjVisible(int r, int anschlIx, int devType);
// The unit text a row of mobj carries, if any.
ObjUnit MobjUnitOf(int r);
// The reset word of the ticked boxes (ticked[k] for resfunc[k]); the ninth
// counts only on the extended model.
unsigned MinMaxResetWord(const bool (&ticked)[ResetBoxes], int devType);

// Sets up the loaded panel minmaxdisp from Lese: title, scaling, units,
// labels, visibility; the first refresh follows at once.
void InitMinMaxDisp();

// Timer callback of PollTimer: reads the extremes and shows them.
int CmReadMinMax(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The "all" box: ticks or clears every reset box.
int CmResAllMinMax(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Reset button: sends the reset word of the ticked boxes.
int CmResetMinMax(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Print button: prints the window with date and time.
int CmPrintMinMaxData(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Close button: closes the link and returns to the main panel.
int CmCloseMinMax(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers the callbacks PnlMinMax binds by name.
void RegisterMinMaxCallbacks();

}  // namespace kolv
