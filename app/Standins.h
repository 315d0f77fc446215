#pragma once
// STAND-INS for globals and calls that start-up and the shell use but other
// files own. Each is declared here until its owner exists and defined weakly
// in Standins.cpp, so the owner's own definition takes over once it is
// linked. Remove an entry (and its definition) when its owner lands; the
// comment names the owner.

#include "app/MainPanel.h"

namespace kolv {

// ---- logger/Logger.h ----
extern char logfile[260];  // path chosen in the last logger file dialog
extern int logdata;        // 1: the logger window works with the device
void ActivateLogMenu(int save, int upload, int graphic, int excel, int find, int reset);

// ---- measure/MeanVal.h ----
extern unsigned short ResetMinMaxSave[3];  // OR of the mean-value reset words since start-up

// ---- main configuration panel: ActivateObjects, ShowAll in app/MainPanel.h ----

}  // namespace kolv
