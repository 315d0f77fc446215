// The logger window (see Logger.h).

#include "logger/Logger.h"

namespace kolv {

char logfile[260];
int logdata = 0;

// PLACEHOLDER until the logger window is built: there are no logger menu
// items to enable yet.
void ActivateLogMenu(int, int, int, int, int, int) {}

}  // namespace kolv
