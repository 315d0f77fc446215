#include "network/Gateway.h"

namespace kolv {

GatewayRecord NBD[MaxGatewayRecords];
int NumGateways = 0;
char GatewayIP[MaxGatewayRecords][16];
char GatewayMAC[MaxGatewayRecords][18];
char GatewayName[MaxGatewayRecords][30];

// The gateway page is not built yet: the page shows no tree and searches nothing.
void InitGatewaySelection() {}
void SearchGatewayDevices() {}

}  // namespace kolv
