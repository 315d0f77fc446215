#pragma once
// The logger window: the device's logger read out, shown and saved, or a
// logger file shown without a device.

namespace kolv {

extern char logfile[260];  // path chosen in the last logger file dialog
extern int logdata;        // 1: the logger window works with the device, 0: it only shows files

// Enables (nonzero) or dims (0) the logger menu items and toolbar buttons:
// save, upload, graphic, spreadsheet, find, reset.
void ActivateLogMenu(int save, int upload, int graphic, int excel, int find, int reset);

}  // namespace kolv
