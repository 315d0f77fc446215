#include "network/SelComm.h"

namespace kolv {

int Devices485[MaxBusDevices];

}  // namespace kolv
