#pragma once
// Network gateways: the known list and the stored copies the TCP settings
// file keeps. (The selected gateway GatewayIndex and the port TCPPort are
// kept by the Modbus/TCP link, link/TCP_Komm.h.)

namespace kolv {

inline constexpr int MaxGatewayRecords = 256;

// One gateway; all fields NUL-terminated text except Online.
struct GatewayRecord {
    char MAC[18];       // "00-11-22-33-44-55"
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

extern GatewayRecord NBD[MaxGatewayRecords];  // the known gateways, 0..NumGateways-1
extern int NumGateways;                       // 0..256

// Stored copies of IP, MAC and HN of each known gateway.
extern char GatewayIP[MaxGatewayRecords][16];
extern char GatewayMAC[MaxGatewayRecords][18];
extern char GatewayName[MaxGatewayRecords][30];

// Builds the gateway view of the interface page and runs a first scan.
void InitGatewaySelection();
// Searches the bus behind the selected gateway for devices.
void SearchGatewayDevices();

}  // namespace kolv
