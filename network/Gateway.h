#pragma once
// Network gateways: the known list with the stored copies the TCP settings
// file keeps, the gateway page of the interface page (tree, UDP discovery
// and configuration on port 3250) and the search for the devices behind a
// gateway. (The selected gateway GatewayIndex, the port TCPPort and the
// unit lists DevicesTCP are kept by the Modbus/TCP link, link/TCP_Komm.h.)

#include <string>

namespace kolv {

inline constexpr int MaxGatewayRecords = 256;

// One gateway; all fields NUL-terminated text except Online.
struct GatewayRecord {
    char MAC[18];       // "00-11-22-33-44-55"; "00-00-00-00-00-00" for an entry made or edited by hand
    char IP[16];        // dotted IPv4
    char SN[16];        // subnet mask
    char GW[16];        // default gateway
    char DHCP[4];       // "ON" or "OFF"
    char HN[30];        // host name
    char Password[30];  // configuration password: held in memory only, never stored
    char DNS1[16];
    char DNS2[16];
    unsigned char Online;  // 1 = answered a scan since the page was built
};

extern GatewayRecord NBD[MaxGatewayRecords];      // the known gateways, 0..NumGateways-1
extern GatewayRecord NBDscan[MaxGatewayRecords];  // replies of the last scan; entry g also checks gateway g's edit
extern GatewayRecord NBDdef;                      // all empty: the value that clears an entry
extern int NumGateways;                           // 0..256
extern int NumGatewaysScan;                       // replies of the last scan
extern int SelIndex;                              // selected tree item: 2g gateway g, 2g + 1 its "Devices" node
extern int DeviceSelection;                       // 1 while a "Devices" node is selected

// Stored copies of IP, MAC and HN of each known gateway.
extern char GatewayIP[MaxGatewayRecords][16];
extern char GatewayMAC[MaxGatewayRecords][18];
extern char GatewayName[MaxGatewayRecords][30];

// Password used when the default-password box is ticked: a setting held in
// memory only (default "tulka"), replaced at start by the environment
// variable KOLVDESK_GATEWAY_PASSWORD. Never written to a file, a log or the
// screen.
extern std::string DefaultGatewayPassword;
inline constexpr const char* BuiltInGatewayPassword = "tulka";
inline constexpr int MaxGatewayPassword = 29;

// Controls of the gateway page (PnlInterface).
enum : int {
    GwTree = 4,
    GwTitle = 5,
    GwFrame = 256,
    GwScanButton = 255,
    GwHint = 280,
    GwDhcpOn = 259,
    GwDhcpOff = 266,
    GwHostName = 260,
    GwDefaultGateway = 261,
    GwSubnetMask = 262,
    GwIP = 263,
    GwDefaultPassword = 270,
    GwTCPPort = 276,
    GwSearchAddr = 275,
    GwMenuTexts = 282,  // hidden ring: 0..2 context-menu entries, 3 the prefix of a gateway's label
    BkgndTexts = 5,     // background panel ring: label 8 names the "Devices" nodes
    BkgndDevicesLabel = 8,
};
// The password popup (PnlPassword) and the busy popup (PnlBusy).
enum : int { PwOK = 2, PwCancel = 3, PwText = 4, BusyText = 2 };

// ---- the gateway page --------------------------------------------------------
// Builds the gateway view of the interface page and runs a first scan.
void InitGatewaySelection();
// Scan button: scan and merge under the busy popup. 1 after a commit.
int CmModuleScan(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Scans and merges the replies into the known list.
void CheckGateways();
// The UDP discovery; returns NumGatewaysScan (0 after a socket error).
int GatewayScan();
void DisplayGatewayTree();
// Shows the selected gateway's settings; 0 when there is no gateway.
int ShowGatewayConfig();
int CmSelTreeItem(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void GetSelChange(void* callbackData);
void MenuContextHandling(int panel, int control, int itemId, void* callbackData);
// A hand-made entry 10.1.1.0; 0 when 256 gateways exist.
int CmAddGateway();
int CmTCPPortSelect(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmDHCP(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The save command's gateway branch: 1 done, 0 refused.
int GatewayModificationCheck();
// Checks the page into NBDscan[GatewayIndex]: mode 1 IP and host name, 2 also mask and gateway.
int CheckNetworkSettings(int mode);
// 1 with the password in NBD[GatewayIndex].Password, 0 cancelled.
int AskForPassword();
// Sends changed settings to an online gateway; 1 done (or nothing to send), 0 failed or cancelled.
int SetGatewayConfig();
// Local-only change of IP and host name; 1 or 0.
int SaveGatewayConfig();
// The network page's save and cancel buttons (gateway link).
int CmSaveNetData(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmCancelNetData(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// ---- the devices behind a gateway --------------------------------------------
// Writes the function-8 probe for unit address on the gateway's connection;
// the bytes written (SendTCPRequest without its error panel).
int TCPDiagnose(int address);
// Probes 1..Last_Device behind the selected gateway into its row of DevicesTCP.
void SearchGatewayDevices();
// The ticks of the page become the gateway's row; returns the first ticked
// address (then also TCPDevAddr), 0 with none ticked.
int AdoptDevSelect();
// True while SearchGatewayDevices runs: the page's commands wait for it.
bool GatewaySearchRunning();

void RegisterGatewayCallbacks();

}  // namespace kolv
