#include "network/SelComm.h"

namespace kolv {

int Devices485[MaxBusDevices];

// Weak: the Modbus/TCP link defines the same table (its client callback fills
// it during the device search); whichever definition is strong wins.
[[gnu::weak]] int DevicesTCP[MaxGateways][MaxBusDevices];

}  // namespace kolv
