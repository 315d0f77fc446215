#pragma once
// Device directories of the interface page: the addresses known on the
// RS-485 bus and the unit addresses known behind each network gateway.

namespace kolv {

inline constexpr int MaxBusDevices = 247;  // addresses 1..247
inline constexpr int MaxGateways = 256;

// Filled from the front; every unused entry is 0.
extern int Devices485[MaxBusDevices];
// Row g: the unit addresses behind gateway g, in the same form.
extern int DevicesTCP[MaxGateways][MaxBusDevices];

}  // namespace kolv
