#pragma once
// Stand-ins for the shell's part of the measurement windows (panel handles,
// the return to the main panel, the program-ending panel callback), so the
// windows can be driven without the whole shell.

namespace kolvtest {

struct ShellRecord {
    int showMainPanel = 0;  // calls of ShowMainPanel
    int lastReload = -1;
    int panelEvents = 0;    // calls of PanelEvents
    int quit = 0;           // close events that would end the program
};
ShellRecord& shell();

}  // namespace kolvtest
