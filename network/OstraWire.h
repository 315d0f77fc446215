#pragma once
// The 75-byte record an Ostrabox module and the program exchange on UDP
// port 5001, as the scan reply and as the configuration record alike:
//
//   bytes  0-11  MAC, 12 hex digits      12 blank   13-14 DHCP "01" | "00"
//   15 blank     16-23 IP, 4 x 2 hex     24 blank   25-32 subnet mask
//   33 blank     34-41 default gateway   42 blank   43-74 name, blank padded

#include "network/Ostrabox.h"

namespace kolv {

inline constexpr int OstraUdpPort = 5001;
inline constexpr int OstraDatagramLen = 75;
inline constexpr const char* OstraMacPrefix = "02A9C4E6";
// The scan request: the MAC prefix and "FFFF" (its first 12 bytes are sent).
inline constexpr const char* OstraScan = "02A9C4E6FFFF====";
inline constexpr int OstraScanLen = 12;

// One byte from two hex digits (either case) as decimal text into out (4
// bytes suffice). Returns the characters written, or 0 (out empty) when
// either character is no hex digit.
int HexStringToDecString(char* out, const char* in);

// Reads a scan reply or an answer of len bytes into rec, which is zeroed
// first. Accepted (1, rec.Online = 1) only when it is exactly 75 bytes
// without control characters (ASCII but for the name), bytes 0-7 are the prefix 02A9C4E6 and 8-11 not all "F",
// bytes 0-11 and the three address fields are hex digits of either case,
// the five separators are blanks and DHCP is "00" or "01". MAC becomes six
// uppercase pairs joined by "-", the addresses dotted decimal, the name
// loses its trailing blanks (inner ones stay). Otherwise 0 and rec stays
// zeroed.
int ParseOstraboxDatagram(const char* data, int len, OstraboxRecord& rec);

// The configuration record of rec into out (76 bytes: 75 and a NUL): the
// MAC without its hyphens, the addresses as lowercase hex pairs, the name
// padded with blanks to 32 characters. Returns 75, or -1 when the MAC is not
// six hex pairs, an address is not dotted IPv4, DHCP is not "00"/"01" or the
// name is longer than 32 characters.
int BuildOstraboxDatagram(const OstraboxRecord& rec, char* out);

// 1 when text is a dotted IPv4 address (four parts of 1 to 3 digits, each
// 0..255); its bytes into b when given.
int DottedToBytes(const char* text, unsigned char* b = nullptr);

// 1 when mac is exactly 17 characters: six pairs of digits 0-9 or uppercase
// A-F joined by "-".
int IsOstraMAC(const char* mac);

}  // namespace kolv
