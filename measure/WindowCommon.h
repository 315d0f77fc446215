#pragma once
// The frame every live window shares (measurements, min/max, meters, mean
// values, harmonics): printing with date and time, closing back to the main
// panel, and the check that the window still exists after a device read.
//
// A live window is a child of the background panel loaded by ShowPanel
// (app/Shell.h). Its opening command has opened the device interface; the
// window owns it until its close button calls CloseLiveWindow. A timer
// control refreshes it: each tick reads the device with Read or Write
// (link/Telegrams.h).
//
// Typical use in a window's callbacks:
//
//   int CmPrintXyzData(int, int, int event, void*, int, int) {
//       if (event != EVENT_COMMIT) return 0;
//       PrintLiveWindow(GetActivePanel(), XYZ_DATE, XYZ_TIME, XYZ_PRINT);
//       return 0;
//   }
//   int CmCloseXyz(int panel, int, int event, void*, int, int) {
//       if (event != EVENT_COMMIT) return 0;
//       CloseLiveWindow(panel, xyzdisp, XYZ_TIMER);
//       return 0;
//   }
//   int CmReadXyz(int panel, int control, int event, void*, int, int) {
//       ...
//       status = Read(Lese, ReadXyz, 0);
//       if (!LiveWindowOpen(panel)) return 1;  // closed while the read waited
//       ... show the values ...
//   }

namespace kolv {

// Prints panel with the date and time shown for the print only:
// 1. CurrentDateTimeTexts (app/Shell.h) into dateCtrl ("dd.mm.yyyy") and
//    timeCtrl ("hh:mm:ss");
// 2. dateCtrl and timeCtrl visible, printButton invisible;
// 3. print attribute 1327 = 1 (SetPrintAttributeEx), PrintPanel(panel, "", 1, 0, 1)
//    (to the printer through the run-time's print dialog); its result is not
//    looked at: printing reports nothing of its own;
// 4. dateCtrl and timeCtrl invisible, printButton visible again.
// The windows print the active panel (GetActivePanel()).
void PrintLiveWindow(int panel, int dateCtrl, int timeCtrl, int printButton);

// Closes a live window and returns to the main panel:
// 0. a network request under way (the window's refresh waiting for its
//    connect or reply) ends at once without a message (CancelTCPRequest);
//    the refresh then finds its panel gone and touches nothing;
// 1. the refresh timer, control timer of timerPanel, reset (ResetTimer) and
//    disabled (ATTR_ENABLED 0), so no tick comes after the close; timer 0:
//    the window has none;
// 2. CloseInterface (the serial port closes with AutoPortClose set; network
//    links stay as they are);
// 3. DiscardPanel(panel): the panel the close event came from;
// 4. ShowMainPanel(0): the main menu bar and toolbar shown again, the main
//    panel redrawn.
// The window's handle global keeps its value; ShowPanel sets it anew on the
// next opening.
void CloseLiveWindow(int panel, int timerPanel, int timer);

// True while panel still exists. Over a network link a Read or Write runs the
// event loop while it waits for the reply, so the user may have closed the
// window meanwhile (its close button or a language change): a refresh asks
// this after each Read and, when it is false, touches nothing of the window
// and returns at once.
bool LiveWindowOpen(int panel);

// On an RS-485 link or behind a gateway: the panel's title becomes
// "title (device address)", with the device text of main-panel control 113
// and DeviceAddr on the bus, TCPDevAddr behind the gateway ("%s (%s %d)").
// Other links keep the title.
void TitleWithDeviceAddress(int panel);
// The same on an RS-485 link only (the measurements and mean-value windows):
// every other link keeps the title.
void TitleWithBusAddress(int panel);

}  // namespace kolv
