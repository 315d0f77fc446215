#pragma once
// The texts a network gateway and the program exchange on UDP port 3250:
// the scan reply that describes a gateway, the configuration text sent to
// it, and the check of a dotted IPv4 address.

#include "network/Gateway.h"

namespace kolv {

inline constexpr int GatewayUdpPort = 3250;
inline constexpr int GatewayReplyMax = 1066;  // longest scan reply taken
inline constexpr int GatewayReplyFields = 12;
inline constexpr const char* HandMadeMAC = "00-00-00-00-00-00";

// 1 when text is a dotted IPv4 address: four parts of 1 to 3 digits, each
// 0..255 (leading zeros allowed: "010.001.1.1"). When canonical is given
// (16 bytes) and the text is valid it receives the address without leading
// zeros ("10.1.1.1").
int CheckIP(const char* text, char* canonical = nullptr);

// Reads a scan reply of len bytes (only those; no terminator needed) into
// rec: 12 fields "KEY = VALUE;" taken by position (3 MAC, 4 IP, 5 SN, 6 GW,
// 7 DHCP, 9 HN, 10 DNS1, 11 DNS2). A value runs from the second character
// after its "=" to the next ";" and is cut to its field; "KEY =;" and
// missing fields are empty. Masks, gateways and DNS servers that are not
// dotted addresses stay empty; the IP is stored canonical. Returns 0 (rec
// cleared) when the reply is no gateway: longer than GatewayReplyMax, a MAC
// that is not six hex pairs joined by "-" or is the hand-made mark
// "00-00-00-00-00-00", or an IP that is not a dotted address. rec.Online is
// set to 1 on success.
int ParseGatewayReply(const char* data, int len, GatewayRecord& rec);

// 1 when mac is six two-digit hex numbers joined by hyphens.
int IsGatewayMAC(const char* mac);

// The configuration text for rec with password, into out (size bytes, 256
// suffice): "Configure: MAC;Password: PW;IP = ...;SN = ...;GW = ...;DHCP =
// ON;" (or "DHCP = OFF;") "HN = ...;DNS1 = ...;DNS2 = ...;". Returns its
// length without the NUL (which is sent too), or -1 when it does not fit.
int BuildGatewayConfigText(const GatewayRecord& rec, const char* password, char* out, int size);

}  // namespace kolv
