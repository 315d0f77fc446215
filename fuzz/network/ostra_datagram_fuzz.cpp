// A datagram from the network as the module scan and the configuration
// exchange read it: the parser must end, write only within the record,
// leave every text field terminated and, for an accepted datagram, yield a
// record that builds back into a 75-byte configuration record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "network/OstraWire.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
template <std::size_t N>
bool terminated(const char (&f)[N]) {
    return std::memchr(f, '\0', N) != nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so reading beyond the datagram is caught.
    std::vector<char> d(data, data + size);
    kolv::OstraboxRecord rec;
    const int ok = kolv::ParseOstraboxDatagram(d.data(), static_cast<int>(d.size()), rec);
    check(terminated(rec.MAC) && terminated(rec.IP) && terminated(rec.Gateway) && terminated(rec.SubMask) &&
          terminated(rec.DHCP) && terminated(rec.Name));
    if (!ok) return 0;
    check(size == 75 && rec.Online == 1);
    char out[kolv::OstraDatagramLen + 1];
    check(kolv::BuildOstraboxDatagram(rec, out) == 75);
    kolv::OstraboxRecord back;
    check(kolv::ParseOstraboxDatagram(out, 75, back) == 1);
    check(std::strcmp(back.IP, rec.IP) == 0 && std::strcmp(back.Name, rec.Name) == 0 &&
          std::strcmp(back.MAC, rec.MAC) == 0);
    return 0;
}
