// The bus device directory and the search range, apart from the page's code
// so that a reader of the settings files needs only these.

#include "network/SelComm.h"

namespace kolv {

int Devices485[MaxBusDevices];
int Last_Device = 32;
int taddr = 0;

}  // namespace kolv
