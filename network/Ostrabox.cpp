#include "network/Ostrabox.h"

namespace kolv {

OstraboxRecord OstraDev[MaxOstraRecords];
int NumOstra = 0;
char IPOstra[MaxOstraRecords][16];
char MACOstra[MaxOstraRecords][18];
char GatewayOstra[MaxOstraRecords][16];
char SubOstra[MaxOstraRecords][16];
char DHCPOstra[MaxOstraRecords][3];
char NameOstra[MaxOstraRecords][33];

// PLACEHOLDER until the module page is built: nothing to show.
void InitOstraboxSelection() {}

}  // namespace kolv
