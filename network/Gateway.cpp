#include "network/Gateway.h"

namespace kolv {

GatewayRecord NBD[MaxGatewayRecords];
int NumGateways = 0;
char GatewayIP[MaxGatewayRecords][16];
char GatewayMAC[MaxGatewayRecords][18];
char GatewayName[MaxGatewayRecords][30];

// PLACEHOLDERS until the gateway page is built: nothing to show or search.
void InitGatewaySelection() {}
void SearchGatewayDevices() {}

}  // namespace kolv
