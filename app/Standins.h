#pragma once
// STAND-INS for globals and calls that start-up and the shell use but other
// files own. Each is declared here until its owner exists and defined weakly
// in Standins.cpp, so the owner's own definition takes over once it is
// linked. Remove an entry (and its definition) when its owner lands; the
// comment names the owner.

namespace kolv {

// ---- link/TCP_Komm.h: connection table and device-search flag ----
extern int TCP_Connection[256];     // 1 = the slot's connection is open
extern unsigned char Search_Result;  // 1 once a search found a device

// ---- configuration file: path last chosen in its dialogs (empty at start) ----
extern char filename[260];

// ---- logger/Logger.h ----
extern char logfile[260];  // path chosen in the last logger file dialog
extern int logdata;        // 1: the logger window works with the device
void ActivateLogMenu(int save, int upload, int graphic, int excel, int find, int reset);

// ---- network/SelComm.h ----
extern int Last_Device;  // highest address a bus search probes: 32 or 247

// ---- measure/MeanVal.h ----
extern unsigned short ResetMinMaxSave[3];  // OR of the mean-value reset words since start-up

// ---- network/Ostrabox.h: the known Ethernet modules ----
struct OstraboxRecord {
    char MAC[18];
    char IP[16];
    char Gateway[16];
    char SubMask[16];
    char DHCP[3];
    char Name[33];
    unsigned char Online;
};
extern OstraboxRecord OstraDev[256];
extern int NumOstra;
// Stored copies of the module fields (the module INI file).
extern char IPOstra[256][16];
extern char MACOstra[256][18];
extern char GatewayOstra[256][16];
extern char SubOstra[256][16];
extern char DHCPOstra[256][3];
extern char NameOstra[256][33];

// ---- main configuration panel ----
// The stand-ins only make the main panel the active one (the first thing
// ShowAll does); the real ones fill the panel from Konf.
void ActivateObjects();
void ShowAll();

}  // namespace kolv
