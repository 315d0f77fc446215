#pragma once
// The measurements window (PnlMeas): the device's instantaneous values with
// their units, decimals and range marks, refreshed every 2.0 s.

#include "app/Shell.h"
#include "measure/MeasTables.h"

namespace kolv {

// Control ids of PnlMeas besides the value, label and unit controls of the
// tables (MeasTables.h).
enum MeasDispControl : int {
    MEAS_CLOSE = 2,       // close button, CmCloseAcquisition
    MEAS_PRINT = 4,       // print button, CmPrintMeasData; hidden while printing
    MEAS_LED = 11,        // on while a refresh reads the device
    MEAS_S_UNIT = 41,     // "S " + unit of apparent power
    MEAS_Q_UNIT = 42,     // "Q " + unit of reactive power
    MEAS_P_UNIT = 43,     // "P " + unit of active power
    MEAS_TIME = 53,       // time, shown only while printing
    MEAS_DATE = 58,       // date, shown only while printing
    MEAS_TIMER = 88,      // PollTimer, CmReadMeas
    MEAS_U1N = 27,        // value controls whose labels follow the wiring
    MEAS_I1 = 24,
    MEAS_I1AVG = 23,
    MEAS_IN = 17,
};
// Control of the main panel whose text goes into the title on RS-485.
inline constexpr int MainPanelAddressText = 113;
inline constexpr double MeasRefreshInterval = 2.0;

// Connection index 1..5 of the open window (MeasTables.h); also set by the
// min/max window.
extern int anschl_ix;

// Sets up the loaded panel measdisp from Lese: title, scaling, units, labels,
// visibility; enables the timer for a refresh at once.
void InitMeasDisp();

// Timer callback of PollTimer: reads the measurements and shows them.
int CmReadMeas(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Print button: prints the window with date and time.
int CmPrintMeasData(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Close button: stops the timer, closes the link and returns to the main panel.
int CmCloseAcquisition(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers the callbacks PnlMeas binds by name.
void RegisterMeasDispCallbacks();

}  // namespace kolv
