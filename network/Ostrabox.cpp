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

// The module page is not built yet: the page shows no tree.
void InitOstraboxSelection() {}

}  // namespace kolv
