#include "network/SelComm.h"

namespace kolv {

int Devices485[MaxBusDevices];
int Last_Device = 32;

}  // namespace kolv
