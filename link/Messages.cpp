// Error, warning, logger-warning and progress panels.

#include "link/Messages.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/PanelIds.h"
#include "runtime/clock.h"
#include "runtime/ui/model.h"
#include "runtime/ui/userint.h"

namespace kolv {

int pHandle = 0;
std::string MessageLanguageFile = "lang\\kolveng.lwl";

namespace {

// Controls of the message panels.
enum {
    CtrlText = 2,      // ring of texts
    CtrlHeading = 3,   // ring of headings
    CtrlOk = 4,        // OK / yes: the active control
    CtrlCancel = 5,    // PnlLoggerWarn: cancel
    CtrlResetLog = 8,  // PnlLoggerWarn: reset the logger
    CtrlPercent = 2,   // PnlProgress: the progress in percent
};

bool isPopup(int panel) {
    auto stack = rt::ui::popupStack();
    return std::find(stack.begin(), stack.end(), panel) != stack.end();
}

// The panel a popup is loaded into: the active panel, but never a popup nor a
// panel inside one (an error during a transfer would otherwise become a child
// of the small progress panel and go with it).
int popupParent() {
    std::vector<int> chain;  // the active panel and its ancestors
    for (int p = GetActivePanel(); p > 0;) {
        const rt::ui::Panel* panel = rt::ui::panel(p);
        if (!panel) break;
        chain.push_back(p);
        p = panel->parent;
    }
    int parent = chain.empty() ? 0 : chain.front();
    for (size_t i = 0; i < chain.size(); ++i)
        if (isPopup(chain[i])) parent = i + 1 < chain.size() ? chain[i + 1] : 0;
    return parent;
}

// Loads a message or progress panel and installs it as a popup; 0 on failure.
// Without a readable language file the panel keeps the resource's own
// (English) texts rather than leaving the user without the message.
int openPopup(int id) {
    int parent = popupParent();
    int h = 0;
    if (LoadLocalizedPanel(parent, UirFile, id, MessageLanguageFile.c_str(), &h) < 0 || h <= 0) {
        h = LoadPanel(parent, UirFile, id);
        if (h <= 0) return 0;
    }
    SetPanelAttribute(h, ATTR_POPUP_STYLE, 0);
    if (InstallPopup(h) < 0) {
        DiscardPanel(h);
        return 0;
    }
    return h;
}

void closePopup(int h) {
    if (rt::ui::topPopup() == h) RemovePopup(0);
    DiscardPanel(h);  // also takes it off the popup stack when it is not on top
}

bool ringHas(int panel, int ring, int index) {
    int n = 0;
    return index >= 0 && GetNumListItems(panel, ring, &n) >= 0 && index < n;
}

// Shows the message of a popup; false when the panel lacks a ring item or the button.
bool showMessage(int h, int heading, int text) {
    if (!ringHas(h, CtrlHeading, heading) || !ringHas(h, CtrlText, text)) return false;
    if (SetCtrlAttribute(h, CtrlHeading, ATTR_CTRL_INDEX, heading) < 0) return false;
    if (SetCtrlAttribute(h, CtrlText, ATTR_CTRL_INDEX, text) < 0) return false;
    return SetActiveCtrl(h, CtrlOk) >= 0;
}

// The fixed box shown when a message panel cannot be loaded.
void fixedBox(const char* title, int heading, int text, const char* outcome) {
    char msg[320];
    std::snprintf(msg, sizeof msg,
                  "Message %d/%d cannot be shown: the message texts of the program cannot be loaded "
                  "(MainPan.uir and the lang folder).%s%s",
                  heading, text, *outcome ? " " : "", outcome);
    MessagePopup(title, msg);
}

// One popup waiting for its answer. The close box ends the wait through a
// commit of button 4 that the popup's callback posts; `closed` tells it apart.
struct Waiter {
    int panel = 0;
    bool closed = false;
};

int waiterEvents(int panel, int event, void* data, int, int) {
    auto* w = static_cast<Waiter*>(data);
    if (event == EVENT_CLOSE && w && panel == w->panel && !w->closed) {
        w->closed = true;
        rt::ui::Input in;
        in.type = rt::ui::Input::Commit;
        in.panel = panel;
        in.ctrl = CtrlOk;
        rt::ui::postInput(std::move(in));
    }
    return 0;
}

// Waits for a commit on the popup from one of `accept` (any control when
// empty). Returns the control, or 0 when the popup was closed by its close
// box or went away.
int awaitAnswer(Waiter& w, std::initializer_list<int> accept = {}) {
    InstallPanelCallback(w.panel, waiterEvents, &w);
    for (;;) {
        int panel = 0, ctrl = 0;
        int ev = GetUserEvent(1, &panel, &ctrl);
        if (w.closed || !rt::ui::panel(w.panel)) return 0;
        if (ev != EVENT_COMMIT) return 0;
        if (panel != w.panel) continue;  // not an answer to this popup
        if (accept.size() == 0 || std::find(accept.begin(), accept.end(), ctrl) != accept.end()) return ctrl;
    }
}

// Error and Warnung: shows the message, returns the control that answered it
// (0 for the close box), or -1 when the panel could not be shown.
int askIndexed(int id, int heading, int text) {
    int h = openPopup(id);
    if (!h) return -1;
    if (!showMessage(h, heading, text)) {
        closePopup(h);
        return -1;
    }
    Waiter w{h};
    int ctrl = awaitAnswer(w);
    if (rt::ui::panel(h)) closePopup(h);
    return ctrl;
}

}  // namespace

int Error(int heading, int text) {
    if (askIndexed(PnlError, heading, text) < 0) fixedBox("Error", heading, text, "");
    return 1;
}

int Warnung(int heading, int text) {
    int ctrl = askIndexed(PnlWarning, heading, text);
    if (ctrl < 0) {
        fixedBox("Warning", heading, text, "The question is answered with No.");
        return 0;
    }
    return ctrl == CtrlOk ? 1 : 0;
}

int Logger_Warnung() {
    int h = openPopup(PnlLoggerWarn);
    if (h && (!showMessage(h, 0, 0) || !rt::ui::control(h, CtrlCancel) || !rt::ui::control(h, CtrlResetLog))) {
        closePopup(h);
        h = 0;
    }
    if (!h) {
        fixedBox("Data logger", 0, 0, "The configuration is not sent.");
        return LoggerWarnCancel;
    }
    Waiter w{h};
    int ctrl = awaitAnswer(w, {CtrlOk, CtrlCancel});
    int reset = 0;
    if (rt::ui::panel(h)) {
        GetCtrlAttribute(h, CtrlResetLog, ATTR_CTRL_VAL, &reset);
        closePopup(h);
    }
    if (ctrl != CtrlOk) return LoggerWarnCancel;
    return reset ? LoggerWarnReset : LoggerWarnKeep;
}

void TransferWindow(int operation, double value, double delay) {
    if (delay > 0.0) Delay(delay);
    bool open = pHandle > 0 && rt::ui::panel(pHandle) != nullptr;
    if (!open) pHandle = 0;
    switch (operation) {
    case 0:
        if (open) {  // one progress panel at a time: start it again
            SetCtrlVal(pHandle, CtrlPercent, value);
            return;
        }
        pHandle = openPopup(PnlProgress);
        return;
    case 1:
        if (open) closePopup(pHandle);
        pHandle = 0;
        return;
    case 2:
        if (open) SetCtrlVal(pHandle, CtrlPercent, value);
        return;
    default:
        return;
    }
}

}  // namespace kolv
