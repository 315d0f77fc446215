#pragma once
// The harmonics window (PnlHarmonics): orders 2..15 and the THD of each phase
// of the voltages or the currents, present values and the device's recorded
// maxima, as a table and as a bar graph, refreshed every 10.0 s; for the
// voltages of a four-wire system also the voltage unbalance. The user can
// reset the recorded maxima and print the window.

#include <cstdint>

namespace kolv {

enum HarmControl : int {
    HARM_GRAPH = 3,
    HARM_PRINT = 4,         // hidden while printing
    HARM_UNB_MAX = 5,       // maximum voltage unbalance, %
    HARM_UNB = 6,           // voltage unbalance, %
    HARM_TABLE = 7,         // rows = series, columns 1..14 = orders 2..15, 15 = THD
    HARM_UNB_TITLE = 9,     // 9, 11, 13 belong with 5 and 6 to the unbalance group
    HARM_LED = 10,          // on while a refresh reads
    HARM_UNB_UNIT = 11,
    HARM_UNB_MAX_UNIT = 13,
    HARM_TIME = 14,         // shown only while printing
    HARM_DATE = 15,
    HARM_TIMER = 16,        // PollTimer, CmReadHarmonics; enabled as loaded
};
// The menu items that open the window.
inline constexpr int HarmVoltageItem = 27;
inline constexpr int HarmCurrentItem = 29;
inline constexpr double HarmRefreshInterval = 10.0;
inline constexpr double HarmResetInterval = 2.0;
inline constexpr uint16_t HarmResetVoltage = 0x0B00;
inline constexpr uint16_t HarmResetCurrent = 0x1400;

extern int HarmType;   // the menu item the window was opened with
extern int Harm_Netz;  // WiringClass of Lese when it opened

// Row labels of the table, by set 3 x (current window) + wiring class.
extern const char* const HarmRowLabels[6][6];
// Graph constants.
extern const int HarmPhaseColour[3];  // present values of phases 1..3
inline constexpr int HarmMaxColour = 0xA0A0A0;
extern const int HarmDrawOrder[6];    // each phase's maxima before its present values
inline constexpr float HarmSmallestDrawn = 0.01f;

// The top of the y axis for the largest harmonic value shown (THD not counted).
double HarmAxisTop(float largest);
// The bar of order h (2..15) in slot k (0..2): x from x1 to x2.
void HarmBarX(int h, int slot, double& x1, double& x2);

// Sets up the loaded panel harmonics for the voltage (27) or current (29)
// window; the timer, enabled as loaded, ticks at once.
void InitHarmDisp(int menuItem);

int CmReadHarmonics(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ResetHarmonics(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmPrintHarmValues(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmCloseHarmonics(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void RegisterHarmonicCallbacks();

}  // namespace kolv
