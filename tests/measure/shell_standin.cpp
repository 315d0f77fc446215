// Stand-ins for the shell (see shell_standin.h).

#include "shell_standin.h"

#include "measure/MeasDisp.h"
#include "runtime/ui/userint.h"

namespace kolvtest {
ShellRecord& shell() {
    static ShellRecord r;
    return r;
}
}  // namespace kolvtest

namespace kolv {

int measdisp = 0;
int MainPanel = 0;

void ShowMainPanel(int reload) {
    ++kolvtest::shell().showMainPanel;
    kolvtest::shell().lastReload = reload;
}

int PanelEvents(int, int event, void*, int, int) {
    ++kolvtest::shell().panelEvents;
    // A close event counts in both panelEvents and quit.
    if (event == EVENT_CLOSE) ++kolvtest::shell().quit;
    return 0;
}

}  // namespace kolv
