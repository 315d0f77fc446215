#pragma once
// Device directories of the interface page: the addresses known on the
// RS-485 bus. (The unit addresses known behind each gateway, DevicesTCP, are
// kept by the Modbus/TCP link, link/TCP_Komm.h, whose client callback fills
// them during the device search.)

namespace kolv {

inline constexpr int MaxBusDevices = 247;  // addresses 1..247

// Filled from the front; every unused entry is 0.
extern int Devices485[MaxBusDevices];

// Highest address a bus search probes: 32, or 247 for the whole range.
extern int Last_Device;

}  // namespace kolv
