/*
 * Converts between the fixed-column Ostrabox datagram and an OstraboxRecord. Parsing checks the
 * length, characters and layout before it fills any field, so the conversion helpers can rely on
 * valid hex digits. Building runs the other way: it validates the record's texts, turns the
 * addresses into bytes through CheckIP and prints them into the same columns.
 */
#include "network/OstraWire.h"

#include "network/GatewayWire.h"

#include <cstdio>
#include <cstring>

namespace kolv {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool allHex(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (hexDigit(p[i]) < 0) return false;
    return true;
}

// Four hex pairs as dotted decimal into out (16 bytes).
void dotted(const char* p, char* out) {
    int at = 0;
    for (int k = 0; k < 4; ++k) {
        if (k) out[at++] = '.';
        at += HexStringToDecString(out + at, p + 2 * k);
    }
    out[at] = '\0';
}

constexpr int Separators[] = {12, 15, 24, 33, 42};

}  // namespace

int HexStringToDecString(char* out, const char* in) {
    const int hi = hexDigit(in[0]);
    // The second character is read only after a valid first one, so an empty string is not read
    // past its NUL.
    const int lo = hi < 0 ? -1 : hexDigit(in[1]);
    if (lo < 0) {
        out[0] = '\0';
        return 0;
    }
    return std::snprintf(out, 4, "%d", 16 * hi + lo);
}

int ParseOstraboxDatagram(const char* data, int len, OstraboxRecord& rec) {
    rec = OstraboxRecord{};
    // The exact length makes every fixed offset below valid without further bounds checks.
    if (!data || len != OstraDatagramLen) return 0;
    // Fixed columns of ASCII; the name may carry the program's own
    // Windows-1252 letters, but no control characters.
    for (int i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == 0x7F || (i < 43 && c > 0x7E)) return 0;
    }
    // Comparing digit values instead of characters accepts the prefix in either case.
    for (int i = 0; i < 8; ++i)
        if (hexDigit(data[i]) != hexDigit(OstraMacPrefix[i])) return 0;
    if (!allHex(data, 12) || !allHex(data + 16, 8) || !allHex(data + 25, 8) || !allHex(data + 34, 8)) return 0;
    for (int s : Separators)
        if (data[s] != ' ') return 0;
    if (data[13] != '0' || (data[14] != '0' && data[14] != '1')) return 0;
    // Bytes 8-11 all "F" in any mix of case: a scan request, not a reply.
    bool request = true;
    for (int i = 8; i < 12; ++i) request = request && (data[i] == 'F' || data[i] == 'f');
    if (request) return 0;

    for (int k = 0; k < 6; ++k) {
        for (int d = 0; d < 2; ++d) {
            char c = data[2 * k + d];
            // Uppercase is needed because modules are matched by strcmp on the MAC and IsOstraMAC
            // refuses lowercase.
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            // Pair k moves from offset 2k to 3k to leave room for the hyphen: data[2] goes to
            // MAC[3]. The NUL at MAC[17] comes from zeroing rec.
            rec.MAC[3 * k + d] = c;
        }
        if (k < 5) rec.MAC[3 * k + 2] = '-';
    }
    rec.DHCP[0] = data[13];
    rec.DHCP[1] = data[14];
    dotted(data + 16, rec.IP);
    dotted(data + 25, rec.SubMask);
    dotted(data + 34, rec.Gateway);
    // Counts back from the full column width; a name of blanks only ends at 0 and stays empty.
    int n = 32;
    while (n > 0 && data[43 + n - 1] == ' ') --n;
    std::memcpy(rec.Name, data + 43, static_cast<std::size_t>(n));
    rec.Online = 1;
    return 1;
}

int DottedToBytes(const char* text, unsigned char* b) {
    char plain[16];
    // The canonical form has four parts of at most 255, so the narrowing to bytes below loses
    // nothing.
    if (!CheckIP(text, plain)) return 0;
    unsigned v[4];
    if (std::sscanf(plain, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4) return 0;
    if (b)
        for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(v[k]);
    return 1;
}

int IsOstraMAC(const char* mac) {
    if (!mac || std::strlen(mac) != 17) return 0;
    for (int i = 0; i < 17; ++i) {
        const char c = mac[i];
        if (i % 3 == 2) {
            if (c != '-') return 0;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return 0;
        }
    }
    return 1;
}

int BuildOstraboxDatagram(const OstraboxRecord& rec, char* out) {
    unsigned char ip[4], mask[4], gw[4];
    if (!IsOstraMAC(rec.MAC) || !DottedToBytes(rec.IP, ip) || !DottedToBytes(rec.SubMask, mask) ||
        !DottedToBytes(rec.Gateway, gw))
        return -1;
    if (std::strcmp(rec.DHCP, "00") != 0 && std::strcmp(rec.DHCP, "01") != 0) return -1;
    // The bounded count gives 33 for a name without a NUL, which the next line refuses.
    const std::size_t nameLen = strnlen(rec.Name, sizeof rec.Name);
    if (nameLen > 32) return -1;
    char mac[13];
    for (int k = 0; k < 6; ++k) {
        mac[2 * k] = rec.MAC[3 * k];
        mac[2 * k + 1] = rec.MAC[3 * k + 1];
    }
    mac[12] = '\0';
    const int n = std::snprintf(out, OstraDatagramLen + 1,
                                "%s %s %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %-32.32s", mac, rec.DHCP,
                                ip[0], ip[1], ip[2], ip[3], mask[0], mask[1], mask[2], mask[3], gw[0], gw[1], gw[2],
                                gw[3], rec.Name);
    return n == OstraDatagramLen ? n : -1;
}

}  // namespace kolv
