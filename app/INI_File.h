#pragma once
// The program's three settings files in the per-user folder ($KOLVDESK_HOME):
//   "Kolv.ini"     language, model / module / rated values of the
//                  configuration, serial interface, RS-485 device list
//   "KolvTCP.ini"  network gateways with their device lists, TCP port,
//                  selected gateway and unit address
//   "KolvDEV.ini"  Ostrabox modules and the selected module
//
// Each file has a default loader, a reader and a writer. Readers return 0
// when the file cannot be read (nothing changed) and 1 otherwise; a missing
// item keeps its global. A file that exists but is not in the settings
// syntax is kept as "<name>.bak" before the reader returns 0 (start-up then
// writes the defaults over it). Values outside their range are replaced by
// their defaults, strings are cut to their slots. Writers rewrite the whole
// file atomically and always return 1. No password is ever written.

#include <string>

namespace kolv {

inline constexpr const char* IniFileName = "Kolv.ini";
inline constexpr const char* IniFileNameTCP = "KolvTCP.ini";
inline constexpr const char* IniFileNameDev = "KolvDEV.ini";
// The module file's reader names it so; both spellings are the one file.
inline constexpr const char* IniFileNameDevRead = "KolvDEV.INI";

void LoadINIDefault();
void LoadINIDefaultTCP();
void LoadDevINIDefault();

int ReadINIFile();
int ReadINIFileTCP();
int ReadDevINIFile();

int NewINIFile();
int NewINIFileTCP();
int NewDevINIFile();

// Start-up: each file set to its defaults, read, and written anew from the
// defaults when it cannot be read; the modules read from the module file are
// copied into the module records.
void InitINIFiles();

// Path of a settings file in the per-user folder.
std::string IniPath(const char* name);

// Set once a settings file could not be written (the one message of a run
// has been shown); start-up clears it.
extern bool IniWriteFailureShown;

}  // namespace kolv
