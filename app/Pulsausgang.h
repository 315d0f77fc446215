#pragma once
// The two digital outputs on the main panel: function (off, pulse, limit),
// measurand or meter, pulse constant and unit. The limit values themselves are
// in Grenzwert.h.
//
// Output byte Digout[k]: 0x80 and above off; 0x40..0x7F pulse output on meter
// (byte - 0x40) div 4 with unit byte mod 4; below 0x40 limit output on the
// LimitMeasCode byte.

#include <vector>

#include "app/DeviceConfig.h"

namespace kolv {

// Function rings and the detail controls of each output: measurand ring,
// pulse constant, pulse unit, limit 1, unit 1, limit 2, unit 2.
extern const int dout_func[2];
extern const int dout_ctrl[2][7];
// Visible detail controls (dout_ctrl[k][1..6]) by function 0..3.
extern const int DigoutVisibility[4][6];

// Hidden item stores of PnlMain.
inline constexpr int RingFunctions = 95;
inline constexpr int RingPulseUnits = 100;
inline constexpr int RingMeasurands = 103;

// 3 limit output, 2 pulse output, 0 off.
int DigoutFunc(int k);

// Items of ring 103 (by index) the measurand ring of output k offers for
// function f: limit quantities for 3, meters for 2, nothing else.
std::vector<int> DigoutItems(int k, int f);
// Items of ring 100 the pulse-unit ring of output k offers.
std::vector<int> PulsUnitItems(int k);
// Index of a pulse output's meter in its measurand ring.
int PulsMeterIndex(int k);

// Refill the measurand ring / pulse-unit ring of output k from the hidden rings.
void SetupDigoutSel(int k, int f);
void SetupPulsUnit(int k);

// The outputs' parts of ActivateObjects and ShowAll.
void ActivateDigouts();
void ShowDigouts();

// Control callbacks (EVENT_COMMIT; output told apart by control id).
int CmSelDigOut(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmDigOutMeas(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmDigOutPuls(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelPulsUnit(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace kolv
