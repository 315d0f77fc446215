// The known modules, their stored copies and the scan's receive slots.

#include "network/Ostrabox.h"

namespace kolv {

OstraboxRecord OstraDev[MaxOstraRecords];
int NumOstra = 0;
OstraboxRecord OstraDevscan[MaxOstraRecords];
int NumOstraScan = 0;
OstraboxRecord OstraDevdef;
char IPOstra[MaxOstraRecords][16];
char MACOstra[MaxOstraRecords][18];
char GatewayOstra[MaxOstraRecords][16];
char SubOstra[MaxOstraRecords][16];
char DHCPOstra[MaxOstraRecords][3];
char NameOstra[MaxOstraRecords][33];
char ebuf[MaxOstraRecords][80];

}  // namespace kolv
