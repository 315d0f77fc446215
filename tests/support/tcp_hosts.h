#pragma once
// Where the Modbus/TCP link connects, set for a test: the stored IP text of
// a gateway slot (GatewayIP) and the IP field of a module record (OstraDev),
// as the INI files and the interface page fill them in the program.

#include <cstdio>
#include <string>

#include "network/Gateway.h"
#include "network/Ostrabox.h"

namespace kolv::test {

inline void SetGatewayHost(int slot, const std::string& ip) {
    std::snprintf(GatewayIP[slot], sizeof GatewayIP[slot], "%s", ip.c_str());
}
inline void SetModuleHost(int slot, const std::string& ip) {
    std::snprintf(OstraDev[slot].IP, sizeof OstraDev[slot].IP, "%s", ip.c_str());
}
// Every gateway slot (or every module record) at the same address.
inline void SetAllGatewayHosts(const std::string& ip) {
    for (int s = 0; s < MaxGatewayRecords; ++s) SetGatewayHost(s, ip);
}
inline void SetAllModuleHosts(const std::string& ip) {
    for (int s = 0; s < MaxOstraRecords; ++s) SetModuleHost(s, ip);
}

}  // namespace kolv::test
