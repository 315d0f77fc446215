// The frame of the live windows (see WindowCommon.h).

#include "measure/WindowCommon.h"

#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "measure/MeasDisp.h"
#include "runtime/files/fmt.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Provides what the live windows share: printing with a date and time stamp, closing, the check
// for a panel that has gone, and the device address in the title. Printing shows the stamp and
// hides the button first, then undoes both, so the print has a stamp but no button. Closing ends a
// waiting request and stops the timer before the interface and the panel go, so no refresh works
// on either afterwards.
void PrintLiveWindow(int panel, int dateCtrl, int timeCtrl, int printButton) {
    const DateTimeTexts now = CurrentDateTimeTexts();
    SetCtrlVal(panel, dateCtrl, now.date);
    SetCtrlVal(panel, timeCtrl, now.time);

    SetCtrlAttribute(panel, dateCtrl, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, timeCtrl, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, printButton, ATTR_VISIBLE, 0);

    SetPrintAttributeEx(ATTR_PRINT_1327, 1);
    PrintPanel(panel, "", 1, 0, 1);

    SetCtrlAttribute(panel, dateCtrl, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, timeCtrl, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, printButton, ATTR_VISIBLE, 1);
}

void CloseLiveWindow(int panel, int timerPanel, int timer) {
    CancelTCPRequest();  // a refresh waiting on the network ends at once
    if (timer > 0) {
        ResetTimer(timerPanel, timer);
        SetCtrlAttribute(timerPanel, timer, ATTR_ENABLED, 0);
    }
    CloseInterface();
    DiscardPanel(panel);
    ShowMainPanel(0);
}

bool LiveWindowOpen(int panel) {
    int visible = 0;
    // Only the return code counts: a negative one means the handle is no longer valid. A panel
    // that exists but is hidden still counts as open.
    return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

namespace {

// "title (device address)" with the device text of main-panel control 113.
void AppendDeviceAddress(int panel, int address) {
    char title[256] = "";
    char device[256] = "";
    char newTitle[256] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    GetCtrlVal(MainPanel, MainPanelAddressText, device);
    Fmt(newTitle, "%s<%s (%s %d)", title, device, address);
    SetPanelAttribute(panel, ATTR_TITLE, newTitle);
}

}  // namespace

void TitleWithDeviceAddress(int panel) {
    if (CommType == LinkRS485) AppendDeviceAddress(panel, DeviceAddr);
    else if (CommType == LinkGateway) AppendDeviceAddress(panel, TCPDevAddr);
}

void TitleWithBusAddress(int panel) {
    if (CommType == LinkRS485) AppendDeviceAddress(panel, DeviceAddr);
}

}  // namespace kolv
