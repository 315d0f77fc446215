// The About box.

#include "app/AboutDialog.h"

#include "app/Kolv.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Toggles a panel's visibility from two UI callbacks, neither of which loads or frees it.
void ShowAboutDialog(int, int, void*, int) { DisplayPanel(AboutHandle); }

int CloseAboutDialog(int panel, int event, void*, int, int) {
    // Hidden rather than discarded, so AboutHandle stays usable for the next ShowAboutDialog;
    // other events are ignored.
    if (event == EVENT_LEFT_CLICK) HidePanel(panel);
    return 0;
}

}  // namespace kolv
