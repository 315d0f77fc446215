#pragma once
// The About box: the panel that is the splash at start-up.

namespace kolv {

// Menu callback of Help > About: shows the About box.
void ShowAboutDialog(int menuBar, int menuItem, void* callbackData, int panel);
// Panel callback of PnlAbout (bound by the resource): a click hides it.
int CloseAboutDialog(int panel, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace kolv
