#pragma once
// The logger window: the device's logger read out, shown and saved, or a
// logger file shown without a device. Its parts live beside this file:
// LoggerHeader (the data set shown and its rules), LoggerWindow (set-up,
// status, block read, reset, popups), LoggerFile (the "*.KoD" files and the
// file commands), LoggerSettings (the logger settings of the main panel).

#include "logger/LoggerFile.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerSettings.h"
#include "logger/LoggerWindow.h"

namespace kolv {

extern char logfile[260];  // path chosen in the last logger file dialog
extern int logdata;        // 1: the logger window works with the device, 0: it only shows files

// Enables (nonzero) or dims (0) the logger menu items and toolbar buttons:
// save, upload, graphic, spreadsheet, find, reset. In the device logger
// window saving also needs the temporary file to hold the read of the data
// shown.
void ActivateLogMenu(int save, int upload, int graphic, int excel, int find, int reset);

// Registers every callback of the device logger: the window, its files and
// the logger settings of the main panel.
void RegisterLoggerCallbacks();

}  // namespace kolv
