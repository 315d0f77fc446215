#pragma once
// Ostrabox modules: the known list and the stored copies the module settings
// file keeps, and the module page of the interface page: discovery by
// broadcast on UDP port 5001, the settings of the selected module, the
// configuration record that changes them, and entries made by hand. (The
// selected module OstraIndex is kept by the Modbus/TCP link, link/TCP_Komm.h.)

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
extern OstraboxRecord OstraDevscan[MaxOstraRecords];  // the last scan's replies; entry i also module i's edit buffer
extern int NumOstraScan;
extern OstraboxRecord OstraDevdef;                // all fields empty

// Stored copies of the six text fields of each known module.
extern char IPOstra[MaxOstraRecords][16];
extern char MACOstra[MaxOstraRecords][18];
extern char GatewayOstra[MaxOstraRecords][16];
extern char SubOstra[MaxOstraRecords][16];
extern char DHCPOstra[MaxOstraRecords][3];
extern char NameOstra[MaxOstraRecords][33];

// Receive slots of the scan replies (75 bytes used); slot 0 also the answer
// to a configuration record. Only accepted datagrams are kept.
extern char ebuf[MaxOstraRecords][80];

// Controls of the module page (PnlInterface) and of the MAC popup (PnlMacEntry).
enum : int {
    OsTree = 4,
    OsScanButton = 254,
    OsName = 260,
    OsDefaultGateway = 261,
    OsSubnetMask = 262,
    OsIP = 263,
    OsDhcpOn = 259,
    OsDhcpOff = 266,
    OsDefaultPassword = 270,
    OsTCPPort = 276,
    OsMenuTexts = 281,  // hidden ring: 0 open web page, 1 add, 2 delete
    MacText = 2,
    MacCancel = 3,
    MacOK = 4,
};

// ---- the module page ------------------------------------------------------------
// Builds the module view of the interface page and runs a first scan.
void InitOstraboxSelection();
// The page is left for another link type in the same popup: the port
// control becomes operable again.
void LeaveOstraboxSelection();
// Scan button: scan and merge under the busy popup. 1 after a commit.
int CmOstraScan(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Scans and merges the replies into the known list by MAC.
void CheckOstrabox();
// The UDP discovery; returns NumOstraScan (0 after a socket error).
int OstraboxScan();
void DisplayOstraboxTree();
// Shows the selected module's settings; 0 when there is no module.
int ShowOstraConfig();
// A tree item chosen (click or arrow keys): it becomes the selected module.
void OstraSelectItem(int item);
void MenuContextOstra(int panel, int control, int itemId, void* callbackData);
// The MAC popup for module index; 1 entered, 0 cancelled.
int EnterMAC(int index);
// A module entered by hand; 0 when refused or cancelled.
int CmAddOstrabox();
// Checks the page into OstraDevscan[OstraIndex]; 1 valid.
int CheckOstraSettings(int mode);
// The save command's module branch: 1 done, 0 refused.
int OstraModificationCheck();
// Sends changed settings to an online module; 1 done (or nothing to send).
int SetOstraConfig();
// Local-only change of an offline module; 1 or 0.
int SaveOstraConfig();
// The network page's save and cancel on the module link: the save returns 1
// when refused (the page keeps what was typed), else 0.
int OstraSaveNetData();
void OstraCancelNetData();

void RegisterOstraboxCallbacks();

}  // namespace kolv
