/*
 * Turns a gateway's scan reply into a GatewayRecord and a record into configuration text. Parsing
 * first cuts the reply into fields by position, then lets the MAC and IP decide whether the record
 * counts at all; the other dotted addresses are merely kept or emptied. CheckIP is both the test
 * and the normaliser for them. The builder checks only the length and writes the fields as they
 * stand.
 */
#include "network/GatewayWire.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kolv {

namespace {

template <std::size_t N>
void copyField(char (&field)[N], const char* value, int len) {
    // One byte stays reserved for the NUL, so a longer value is cut to N - 1 characters.
    const int n = len < static_cast<int>(N) - 1 ? len : static_cast<int>(N) - 1;
    std::memcpy(field, value, n > 0 ? n : 0);
    field[n > 0 ? n : 0] = '\0';
}

// Keeps a dotted address in its canonical form, or empties the field.
template <std::size_t N>
void keepAddress(char (&field)[N]) {
    // A separate buffer is needed because snprintf must not read from the field it is writing.
    char canonical[16];
    if (field[0] && CheckIP(field, canonical))
        std::snprintf(field, N, "%s", canonical);
    else
        field[0] = '\0';
}

}  // namespace

int CheckIP(const char* text, char* canonical) {
    if (!text) return 0;
    int parts[4];
    int count = 0, digits = 0, value = 0;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // The digit limit is tested before the multiplication, so value never exceeds 999 and
            // cannot overflow.
            if (++digits > 3) return 0;
            value = value * 10 + (c - '0');
        } else if (c == '.' || c == '\0') {
            // Refuses empty parts ("1..2.3") and a fifth part before it could be written past
            // parts[3].
            if (digits == 0 || value > 255 || count == 4) return 0;
            parts[count++] = value;
            digits = value = 0;
            if (c == '\0') break;
        } else {
            return 0;
        }
    }
    if (count != 4) return 0;
    if (canonical) std::snprintf(canonical, 16, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return 1;
}

int IsGatewayMAC(const char* mac) {
    if (!mac || std::strlen(mac) != 17) return 0;
    for (int i = 0; i < 17; ++i) {
        const bool sep = i % 3 == 2;
        // Hyphens belong at indexes 2, 5, 8, 11 and 14. The cast matters because isxdigit is
        // undefined for negative char values.
        if (sep ? mac[i] != '-' : !std::isxdigit(static_cast<unsigned char>(mac[i]))) return 0;
    }
    return 1;
}

int ParseGatewayReply(const char* data, int len, GatewayRecord& rec) {
    rec = GatewayRecord{};
    if (!data || len < 0 || len > GatewayReplyMax) return 0;
    const char* end = data + len;
    const char* p = data;
    // Keys are not compared: the running number alone selects the field, so skipped positions must
    // still be counted.
    for (int field = 0; field < GatewayReplyFields && p < end; ++field) {
        const char* eq = static_cast<const char*>(std::memchr(p, '=', end - p));
        if (!eq) break;
        const char* value = eq + 1;
        // The character right after "=" is skipped (a blank), unless the
        // value is empty ("KEY =;").
        if (value < end && *value != ';') ++value;
        const char* semi = static_cast<const char*>(std::memchr(value, ';', end - value));
        const char* stop = semi ? semi : end;
        // A NUL inside the datagram ends the value (the texts are C strings).
        const char* nul = static_cast<const char*>(std::memchr(value, '\0', stop - value));
        const int n = static_cast<int>((nul ? nul : stop) - value);
        switch (field) {
            case 3: copyField(rec.MAC, value, n); break;
            case 4: copyField(rec.IP, value, n); break;
            case 5: copyField(rec.SN, value, n); break;
            case 6: copyField(rec.GW, value, n); break;
            case 7: copyField(rec.DHCP, value, n); break;
            case 9: copyField(rec.HN, value, n); break;
            case 10: copyField(rec.DNS1, value, n); break;
            case 11: copyField(rec.DNS2, value, n); break;
            default: break;
        }
        // Resumes after the semicolon even when a NUL ended the value earlier, so text between the
        // two is dropped.
        p = semi ? semi + 1 : end;
    }
    char ip[16];
    // Tested before the optional addresses, so a refused reply leaves nothing behind in rec.
    if (!IsGatewayMAC(rec.MAC) || std::strcmp(rec.MAC, HandMadeMAC) == 0 || !CheckIP(rec.IP, ip)) {
        rec = GatewayRecord{};
        return 0;
    }
    std::snprintf(rec.IP, sizeof rec.IP, "%s", ip);
    keepAddress(rec.SN);
    keepAddress(rec.GW);
    keepAddress(rec.DNS1);
    keepAddress(rec.DNS2);
    rec.Online = 1;
    return 1;
}

int BuildGatewayConfigText(const GatewayRecord& rec, const char* password, char* out, int size) {
    if (!out || size <= 0) return -1;
    const int n = std::snprintf(out, static_cast<std::size_t>(size),
                                "Configure: %s;Password: %s;IP = %s;SN = %s;GW = %s;%sHN = %s;DNS1 = %s;DNS2 = %s;",
                                rec.MAC, password ? password : "", rec.IP, rec.SN, rec.GW,
                                std::strcmp(rec.DHCP, "ON") == 0 ? "DHCP = ON;" : "DHCP = OFF;", rec.HN, rec.DNS1,
                                rec.DNS2);
    // snprintf returns the length it needed, so n == size already means the last character was
    // lost to the NUL. The cut text is emptied.
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return -1;
    }
    return n;
}

}  // namespace kolv
