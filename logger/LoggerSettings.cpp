// The logger settings of the main configuration panel (see LoggerSettings.h).

#include "logger/LoggerSettings.h"

#include "app/DeviceConfig.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

int CmSelLoggerMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Only the bus interface module has a logger mode to choose.
    if (Konf.Module() == 1) {
        int mode = 0;
        GetCtrlVal(panel, control, &mode);
        const uint16_t w = Konf.Logger();
        Konf.setLogger(static_cast<uint16_t>(mode == 1 ? (w & ~0x200u) : (w | 0x200u)));
    }
    ShowAll();
    return 0;
}

int CmSelLoggerMeas(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The power-interval bits 10..14 are rebuilt from the boxes; every other
    // bit of the logger word stays.
    uint16_t w = static_cast<uint16_t>(Konf.Logger() & ~0x7C00u);
    const int boxes = Konf.DevType() == 0 ? 2 : 5;
    for (int i = 0; i < boxes; ++i) {
        int ticked = 0;
        GetCtrlVal(panel, lint_ctrl[i], &ticked);
        if (ticked) w = static_cast<uint16_t>(w | (0x400u << i));
    }
    Konf.setLogger(w);
    ShowAll();
    return 0;
}

int CmSelMeanLogMeas(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    uint16_t bits = 0;
    for (int i = 0; i < 9; ++i) {
        int ticked = 0;
        GetCtrlVal(panel, lmean_ctrl[i], &ticked);
        if (Konf.MeanMeas()[i] != 255 && ticked) bits = static_cast<uint16_t>(bits | (1u << i));
    }
    Konf.setMean_Log(bits);
    ShowAll();
    return 0;
}

int CmSelMM(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int slot = -1;
    for (int i = 0; i < 9; ++i)
        if (mm_ctrl[i] == control) slot = i;
    if (slot < 0) return 0;
    int value = 0;
    GetCtrlVal(panel, control, &value);
    if (value < 0 || value > 255 || Konf.MinMaxLogger()[slot] == value) return 0;
    Konf.MinMaxLogger()[slot] = static_cast<uint8_t>(value);
    ActivateObjects();
    ShowAll();
    return 0;
}

int ResetLoggerKonf(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (Warnung(1, 1) == 0) return 0;
    if (InitInterface(CommPort) == 0) return 0;
    Write(Lese, WriteLoggerReset, 1, 0);
    // Like every other command of the main panel, the reset leaves the link closed.
    CloseInterface();
    return 0;
}

void RegisterLoggerSettingsCallbacks() {
    RT_REGISTER_CALLBACK(CmSelLoggerMode);
    RT_REGISTER_CALLBACK(CmSelLoggerMeas);
    RT_REGISTER_CALLBACK(CmSelMeanLogMeas);
    RT_REGISTER_CALLBACK(CmSelMM);
    RT_REGISTER_CALLBACK(ResetLoggerKonf);
}

}  // namespace kolv
