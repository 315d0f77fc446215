// STAND-INS (see Standins.h): weak definitions that the owners' own
// definitions replace at link time.

#include "app/Standins.h"

#include "app/Kolv.h"
#include "runtime/ui/userint.h"

#define KOLV_STANDIN __attribute__((weak))

namespace kolv {

KOLV_STANDIN char logfile[260];
KOLV_STANDIN int logdata;
KOLV_STANDIN void ActivateLogMenu(int, int, int, int, int, int) {}
KOLV_STANDIN int Last_Device = 32;
KOLV_STANDIN unsigned short ResetMinMaxSave[3];

}  // namespace kolv
