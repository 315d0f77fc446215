// The known gateways and their stored copies.

#include "network/Gateway.h"

namespace kolv {

GatewayRecord NBD[MaxGatewayRecords];
GatewayRecord NBDscan[MaxGatewayRecords];
GatewayRecord NBDdef;
int NumGateways = 0;
int NumGatewaysScan = 0;
int SelIndex = 0;
int DeviceSelection = 0;
char GatewayIP[MaxGatewayRecords][16];
char GatewayMAC[MaxGatewayRecords][18];
char GatewayName[MaxGatewayRecords][30];
std::string DefaultGatewayPassword = BuiltInGatewayPassword;

}  // namespace kolv
