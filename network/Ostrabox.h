#pragma once
// Ostrabox modules: the known list and the stored copies the module settings
// file keeps. (The selected module OstraIndex is kept by the Modbus/TCP link,
// link/TCP_Komm.h.)

namespace kolv {

inline constexpr int MaxOstraRecords = 256;

// One module; all fields NUL-terminated text except Online.
struct OstraboxRecord {
    char MAC[18];      // "02-A9-C4-E6-00-01"
    char IP[16];       // dotted IPv4
    char Gateway[16];  // default gateway
    char SubMask[16];  // subnet mask
    char DHCP[3];      // "01" on, "00" off
    char Name[33];     // at most 32 characters
    unsigned char Online;  // 1 = answered the last scan
};

extern OstraboxRecord OstraDev[MaxOstraRecords];  // the known modules, 0..NumOstra-1
extern int NumOstra;                              // 0..256

// Stored copies of the six text fields of each known module.
extern char IPOstra[MaxOstraRecords][16];
extern char MACOstra[MaxOstraRecords][18];
extern char GatewayOstra[MaxOstraRecords][16];
extern char SubOstra[MaxOstraRecords][16];
extern char DHCPOstra[MaxOstraRecords][3];
extern char NameOstra[MaxOstraRecords][33];

// Builds the module view of the interface page and runs a first scan.
void InitOstraboxSelection();

}  // namespace kolv
