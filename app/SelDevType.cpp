// Rated current, model and module boxes of the main panel (see SelDevType.h).

#include "app/SelDevType.h"

#include <cstring>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/ShellCalls.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

// Applies the device-kind boxes of the main panel to Konf. Each callback reads its box, changes
// the record together with the fields that depend on it, and ends in Redraw, which stores the
// settings and refreshes the panel. ChangeDeviceType and ChangeBusModule hold the record rules
// without reading any control, so they can be called on their own.
int CtrlInt(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

void NoMeanSlots() { std::memset(Konf.MeanMeas(), 255, 9); }

// Call this once Konf is complete, since the settings are stored before the panel is redrawn.
void Redraw() {
    NewINIFile();
    ActivateObjects();
    ShowAll();
}

}  // namespace

int CmSelI(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    // The two boxes act as a pair: the other one gets the opposite state, so unticking 1 A ticks 5
    // A. RatedI is in hundredths of an ampere, hence 500 gives an IrSec of 5.0.
    if (control == MainRated1A)
        SetCtrlVal(panel, MainRated5A, v == 0 ? 1 : 0);
    else
        SetCtrlVal(panel, MainRated1A, v == 0 ? 1 : 0);
    Konf.setRatedI(static_cast<int16_t>(CtrlInt(panel, MainRated1A) ? 100 : 500));
    Konf.setIrSec(static_cast<float>(Konf.RatedI() / 100.0));
    Redraw();
    return 0;
}

void ChangeDeviceType(int v) {
    DeviceConfig& k = Konf;
    if (v == 0 && k.DevType() == 1) {
        // Going to the basic model drops bit 7 of Freq and DispMode and the top four bits of
        // Logger. Network types 20 and 19 become 4 and 3, keeping the upper three bits of System:
        // 0x34 turns into 0x24.
        k.setFreq(static_cast<uint8_t>(k.Freq() & ~0x80));
        k.setDispMode(static_cast<uint8_t>(k.DispMode() & ~0x80));
        k.setLogger(static_cast<uint16_t>(k.Logger() & 0x0FFF));
        NoMeanSlots();
        const int type = k.NetworkType();
        if (type == 20 || type == 19)
            k.setSystem(static_cast<uint8_t>((k.System() & 0xE0) | (type == 20 ? 4 : 3)));
    } else if (v == 1 && k.DevType() == 0) {
        InitDispModeSelection();
        k.setFreq(2);
        k.setDispMode(0x10);
        NoMeanSlots();
        k.setMean_Log(0);
    }
    // Written last, because the branches above compare against the old type.
    k.setDevType(static_cast<int16_t>(v ? 1 : 0));
}

int CmSelDeviceType(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    ChangeDeviceType(CtrlInt(panel, control) ? 1 : 0);
    // The outputs' limit codes must be ones the new model measures.
    AdaptDigoutsToModel();
    Redraw();
    return 0;
}

void ChangeBusModule(int v) {
    DeviceConfig& k = Konf;
    if (v != k.Module()) {
        if (v == 0) {
            NoMeanSlots();
            k.setMean_Log(0);
            // Keeps Logger bits 0 to 9. Bit 7 of CommByte is inverted logic: set without the
            // module, clear with it.
            k.setLogger(static_cast<uint16_t>(k.Logger() & 0x03FF));
            k.setCommByte(static_cast<uint8_t>(k.CommByte() | 0x80));
        } else {
            k.setCommByte(static_cast<uint8_t>(k.CommByte() & ~0x80));
        }
    }
    k.setModule(static_cast<int16_t>(v));
}

int CmSelModuleType(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control) ? 1 : 0;
    if (control == MainEthernetModule) {
        // No request of the new link may travel on a connection of the old one.
        CloseTCPConnection(AllTCPSlots);
        if (v == 0) {
            // CommType and bit 6 of CommByte must change together, as both describe the link in
            // use.
            CommType = LinkRS232;
            Konf.setCommByte(static_cast<uint8_t>(Konf.CommByte() & ~0x40));
        } else {
            CommType = LinkOstrabox;
            Konf.setCommByte(static_cast<uint8_t>(Konf.CommByte() | 0x40));
        }
        Redraw();
        InitToolbarDeviceAddr(gToolbar);
        InitToolbarGateway(gToolbar);
    } else {
        ChangeBusModule(v);
        Redraw();
    }
    return 0;
}

void RegisterSelDevTypeCallbacks() {
    RT_REGISTER_CALLBACK(CmSelI);
    RT_REGISTER_CALLBACK(CmSelDeviceType);
    RT_REGISTER_CALLBACK(CmSelModuleType);
}

}  // namespace kolv
