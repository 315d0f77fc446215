// The output simulation (see Simulat.h).

#include "app/Simulat.h"

#include <cstdio>
#include <string>

#include "app/DeviceConfig.h"
#include "app/ShellCalls.h"
#include "app/Transfer.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Lets the user switch the two digital outputs by hand over an interface that stays open from
// CmSimulation until CmSimDone or EndSimulation. CmSimulation reads the configuration into Lese,
// sets bit 7 in the outputs that lack it and records them here. SimDigout then sends one status
// word per switch change. RestoreOutputs relies on these flags to clear bit 7 again, so it has to
// run while the interface is still open.
int ModifiedOutputs[2] = {0, 0};

namespace {

constexpr int WarnSimulation[2] = {2, 2};  // both outputs must be switched off: continue?
constexpr uint8_t OutputOff = 0x80;        // Digout bit 7: the output has no function

int CtrlInt(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

}  // namespace

int RestoreOutputs(int showErrors) {
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        if (!ModifiedOutputs[i]) continue;
        // Bit 7 was the one bit changed, so clearing it brings the old value back: 0x85 becomes
        // 0x05.
        Lese.setDigout(i, static_cast<uint8_t>(Lese.Digout(i) & ~OutputOff));
        any = true;
    }
    // The flags are dropped whatever the write returns, so a second call finds nothing to do and
    // returns 1.
    ModifiedOutputs[0] = ModifiedOutputs[1] = 0;
    if (!any) return 1;
    return Write(Lese, WriteOutputs, showErrors, 0);
}

void CmSimulation(int, int, void*, int) {
    ModifiedOutputs[0] = ModifiedOutputs[1] = 0;
    if (!InitInterface(CommPort)) return;
    status = LeseKonfiguration();
    if (!status) {
        CloseInterface();
        return;
    }
    // When both outputs already have bit 7 set there is no question and no write, and the flags
    // stay 0, so closing the window leaves the outputs alone.
    if (!(Lese.Digout(0) & OutputOff) || !(Lese.Digout(1) & OutputOff)) {
        if (!Warnung(WarnSimulation[0], WarnSimulation[1])) {
            CloseInterface();
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(Lese.Digout(i) & OutputOff)) {
                Lese.setDigout(i, static_cast<uint8_t>(Lese.Digout(i) | OutputOff));
                ModifiedOutputs[i] = 1;
            } else {
                ModifiedOutputs[i] = 0;
            }
        }
        if (!Write(Lese, WriteOutputs, 1, 0)) {
            // The write may still have reached the device: give the outputs back quietly.
            RestoreOutputs(0);
            CloseInterface();
            return;
        }
    }
    status = Read(Lese, ReadDevStatus, 1);
    if (!status) {
        // Never leave the device with its outputs switched off.
        RestoreOutputs(1);
        CloseInterface();
        return;
    }
    HidePanel(MainPanel);
    Toolbar_Hide(gToolbar);
    if (!ShowPanel(PnlSimulation)) {
        RestoreOutputs(1);
        CloseInterface();
        return;
    }
    InitSimulation();
}

void InitSimulation() {
    if (CommType != LinkRS485) return;
    std::string title, description;
    GetPanelAttribute(simdisp, ATTR_TITLE, title);
    GetCtrlVal(MainPanel, MainDescription, description);
    char buf[320];
    // Text beyond 319 characters is cut off.
    std::snprintf(buf, sizeof buf, "%s (%s %d)", title.c_str(), description.c_str(), DeviceAddr);
    SetPanelAttribute(simdisp, ATTR_TITLE, buf);
}

int SimDigout(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    // The select bit names the output the word applies to. Output 1 on gives 0x2100, output 1 off
    // 0x0100, output 2 on 0x4200.
    unsigned s = (control == SimOut1On || control == SimOut1Off) ? SimSelectOut1 : SimSelectOut2;
    switch (control) {
        case SimOut1On:
            if (v) s |= SimStateOut1;
            SetCtrlVal(panel, SimOut1Off, v ? 0 : 1);
            break;
        case SimOut1Off:
            // The Off switch is inverted: ticked, it leaves the state bit clear. Its partner is
            // set to the opposite, so the pair stays consistent.
            if (!v) s |= SimStateOut1;
            SetCtrlVal(panel, SimOut1On, v ? 0 : 1);
            break;
        case SimOut2On:
            if (v) s |= SimStateOut2;
            SetCtrlVal(panel, SimOut2Off, v ? 0 : 1);
            break;
        case SimOut2Off:
            if (!v) s |= SimStateOut2;
            SetCtrlVal(panel, SimOut2On, v ? 0 : 1);
            break;
        default:
            return 0;
    }
    // Write has no parameter for the word, so DevStatus must be set first.
    DevStatus = static_cast<uint16_t>(s);
    Write(Lese, WriteDevStatus, 1, 0);
    return 0;
}

int CmSimDone(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    RestoreOutputs(1);
    CloseInterface();
    DiscardPanel(simdisp);
    simdisp = 0;
    ShowMainPanel(0);
    return 0;
}

void EndSimulation() {
    // simdisp is zeroed on closing, so a call after CmSimDone does nothing.
    if (!simdisp) return;
    RestoreOutputs(0);
    CloseInterface();
    DiscardPanel(simdisp);
    simdisp = 0;
}

void RegisterSimulationCallbacks() {
    RT_REGISTER_CALLBACK(SimDigout);
    RT_REGISTER_CALLBACK(CmSimDone);
    RT_REGISTER_CALLBACK(CmSimulation);
}

}  // namespace kolv
