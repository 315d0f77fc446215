// Scan replies as any device on the network may send them, and address texts
// as a user or an INI file may give them: the reply parser stays inside the
// datagram and the record's fields, and what it keeps is a well-formed
// gateway; CheckIP's canonical form checks again to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "network/GatewayWire.h"

namespace {

template <std::size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // The datagram in a buffer of exactly its size: a read past it is caught.
    std::string copy(reinterpret_cast<const char*>(data), size);
    char* exact = new char[size ? size : 1];
    std::memcpy(exact, copy.data(), size);
    kolv::GatewayRecord rec;
    const int ok = kolv::ParseGatewayReply(exact, static_cast<int>(size), rec);
    delete[] exact;
    if (!terminated(rec.MAC) || !terminated(rec.IP) || !terminated(rec.SN) || !terminated(rec.GW) ||
        !terminated(rec.DHCP) || !terminated(rec.HN) || !terminated(rec.DNS1) || !terminated(rec.DNS2))
        __builtin_trap();
    if (ok) {
        if (!kolv::IsGatewayMAC(rec.MAC) || std::strcmp(rec.MAC, kolv::HandMadeMAC) == 0) __builtin_trap();
        char again[16];
        if (!kolv::CheckIP(rec.IP, again) || std::strcmp(again, rec.IP) != 0) __builtin_trap();
        if (rec.Online != 1) __builtin_trap();
    }

    char canonical[16];
    if (kolv::CheckIP(copy.c_str(), canonical)) {
        char twice[16];
        if (!kolv::CheckIP(canonical, twice) || std::strcmp(canonical, twice) != 0) __builtin_trap();
    }
    return 0;
}
