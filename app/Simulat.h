#pragma once
// The output simulation: the menu command frees the device's digital outputs
// that have a function, the window's switches set each output's state through
// the status word (register 400), and the close button gives the outputs
// their function back. The outputs are given back on every way out: a failed
// status read, a window that cannot open, and the end of the program.

#include "app/PanelIds.h"

namespace kolv {

// Controls of PnlSimulation.
enum : int {
    SimOut1On = 2,   // output 1 state set
    SimOut1Off = 3,  // output 1 state cleared
    SimOut2On = 4,
    SimOut2Off = 5,
    SimClose = 6,
};
// Main-panel control whose text goes into the title on RS-485.
inline constexpr int MainDescription = 113;

// Status-word bits of the simulation.
enum : unsigned {
    SimSelectOut1 = 0x0100,
    SimSelectOut2 = 0x0200,
    SimStateOut1 = 0x2000,
    SimStateOut2 = 0x4000,
};

// 1 for each output that the simulation switched off, 0 for the others.
extern int ModifiedOutputs[2];

// Menu command Simulation.
void CmSimulation(int menuBar, int menuItem, void* callbackData, int panel);
// Called once the window is loaded.
void InitSimulation();
// Switches 2..5 and the close button (EVENT_COMMIT); return 0.
int SimDigout(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSimDone(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Gives the modified outputs their function back (one outputs write when
// either was modified) and forgets them. 1 when nothing had to be written or
// the write was acknowledged.
int RestoreOutputs(int showErrors);
// For the end of the program: with the simulation window open, the outputs
// are given back and the interface closed.
void EndSimulation();

void RegisterSimulationCallbacks();

}  // namespace kolv
