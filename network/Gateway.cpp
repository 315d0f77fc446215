#include "network/Gateway.h"

namespace kolv {

GatewayRecord NBD[MaxGatewayRecords];
int NumGateways = 0;
char GatewayIP[MaxGatewayRecords][16];
char GatewayMAC[MaxGatewayRecords][18];
char GatewayName[MaxGatewayRecords][30];

// Weak: the Modbus/TCP link defines the same selection; whichever definition
// is strong wins.
[[gnu::weak]] int GatewayIndex = 0;
[[gnu::weak]] int TCPPort = 502;

}  // namespace kolv
