#pragma once
// The shell: start-up and shutdown, the background panel that carries the
// menu bar and the toolbar, the panel loader and the return to the main
// panel (what windows use of it: app/Shell.h). The program ends through Exit
// or the close box of a panel whose panel callback is PanelEvents.

#include "app/Shell.h"

namespace kolv {

// Results of KolvMain besides 0 (the user ended the program).
enum : int {
    ExitNoRunTime = -1,   // the run-time could not be initialised
    ExitNoResources = 1,  // the user-interface resource could not be loaded
};

// The program: start-up steps 1 to 11 (what main() runs).
int KolvMain(int argc, char** argv);

// The program's state as start-up steps 3 to 6 set it, with the INI files
// left out: the serial port closed, every setting of the three INI files at
// its default, the working state cleared (no configuration or logger file
// chosen, no device found, bus search up to address 32, no TCP connection,
// no mean-value reset recorded) and a new configuration in Konf. KolvMain
// starts from it; so does every test fixture.
void ResetProgramState();

// Registers every callback the resource binds by name, before the first
// panel loads (KolvMain does): the shell's and those of the other parts.
void RegisterCallbacks();
// The shell's own: Exit, Print, About, the language commands.
void RegisterShellCallbacks();

// Menu callbacks.
void ExitProgram(int menuBar, int menuItem, void* callbackData, int panel);
void CmPrint(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv
