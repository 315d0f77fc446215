#pragma once
// STAND-IN for the three INI files until app/INI_File.h exists: the same
// nine calls. "Kolv.ini" is read and written (its Options and Interface
// items; items this stand-in does not know are kept as the file has them);
// "KolvDEV.ini" is read; "KolvTCP.ini" is neither read nor written. The
// files live in the per-user folder (rt::userDir()).

namespace kolv {

// "Kolv.ini": language, model, rated values, serial interface.
void LoadINIDefault();
int ReadINIFile();   // 0 when the file cannot be read (nothing changed), else 1
int NewINIFile();    // writes the file from the globals; returns 1

// "KolvTCP.ini": gateways.
void LoadINIDefaultTCP();
int ReadINIFileTCP();
int NewINIFileTCP();

// "KolvDEV.ini": Ethernet modules.
void LoadDevINIDefault();
int ReadDevINIFile();
int NewDevINIFile();

}  // namespace kolv
