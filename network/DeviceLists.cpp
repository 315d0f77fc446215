// The bus device directory and the search range, apart from the page's code
// so that the settings files and start-up need only these.

#include "network/SelComm.h"

namespace kolv {

int Devices485[MaxBusDevices];
int Last_Device = 32;
int taddr = 0;

}  // namespace kolv
