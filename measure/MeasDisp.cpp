// The measurements window.

#include "measure/MeasDisp.h"

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/WindowCommon.h"
#include "runtime/rs232/rs232.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Fills the measurements window once from Lese, then lets a timer keep it current. Each tick reads
// the device and writes the msd rows chosen by anschl_ix. InitMeasDisp has to set that index
// before the first tick, since clearing, visibility and refresh all select rows by it.
int anschl_ix = 1;

void InitMeasDisp() {
    const int panel = measdisp;

    TitleWithBusAddress(panel);

    const int w = Netzart(Lese);
    InitAnzeige();
    // Network type 20 gives 5, so control 27 takes msd row 1 (flags 00001) and not row 0 (11100).
    anschl_ix = AnschlIx(Lese.NetworkType());

    SetUnitCaption(panel, MEAS_P_UNIT, "P ", Einh[ScaleActivePower]);
    SetUnitCaption(panel, MEAS_Q_UNIT, "Q ", Einh[ScaleReactivePower]);
    SetUnitCaption(panel, MEAS_S_UNIT, "S ", Einh[ScaleApparentPower]);

    InstallPanelCallback(panel, PanelEvents, nullptr);
    SetCtrlAttribute(panel, MEAS_TIMER, ATTR_ENABLED, 1);

    ClearValueRows(panel, msd, MeasValueRows, anschl_ix);

    ShowObjRows(panel, obj, MeasObjRows, anschl_ix, Lese.DevType() == 1 ? 1 : 0, ObjVisible, ObjUnitOf);

    SetCtrlAttribute(panel, MEAS_U1N, ATTR_LABEL_TEXT, w == WiringBalanced ? "U" : "U1N");
    SetCtrlAttribute(panel, MEAS_I1, ATTR_LABEL_TEXT, w == WiringBalanced ? "I" : "I1");
    SetCtrlAttribute(panel, MEAS_I1AVG, ATTR_LABEL_TEXT, w == WiringBalanced ? "Iavg" : "I1avg");

    // Bytes left in the serial queues could be mistaken for part of the first reply.
    if (CommType < LinkGateway) {
        FlushOutQ(CommPort);
        FlushInQ(CommPort);
    }

    // Zero makes the first tick due at once; CmReadMeas then sets the regular interval.
    SetCtrlAttribute(panel, MEAS_TIMER, ATTR_INTERVAL, 0.0);

    // The device shows the current unbalance in place of the neutral current.
    if (w == WiringFourWire && (Lese.Freq() & 0x40)) SetCtrlAttribute(panel, MEAS_IN, ATTR_LABEL_TEXT, "Unb.I");
}

int CmReadMeas(int panel, int control, int event, void*, int, int) {
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, MeasRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;

    SetCtrlVal(panel, MEAS_LED, 1);
    int count;
    if (Lese.DevType() == 1) {
        status = Read(Lese, ReadMeasurandsExt, 0);
        count = MeasCountExtended;
    } else {
        status = Read(Lese, ReadMeasurands, 0);
        // Stopping at 33 ends with row 32, PF, so Umean, Imean and UNE are not written.
        count = MeasCountBasic;
    }

    // Over a network link the wait for the reply runs the event loop, so the
    // window may have been closed meanwhile: then touch nothing of it.
    if (!LiveWindowOpen(panel)) return 1;

    // Also runs after a failed read, as ShowReading receives the status with each value.
    ShowValueRows(panel, msd, count, Measurands, anschl_ix, NumberingMeasurands, status);

    SetCtrlVal(panel, MEAS_LED, 0);
    return status;
}

int CmPrintMeasData(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    PrintLiveWindow(GetActivePanel(), MEAS_DATE, MEAS_TIME, MEAS_PRINT);
    return 0;
}

int CmCloseAcquisition(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // A refresh still waiting for its reply ends at its LiveWindowOpen check.
    CloseLiveWindow(panel, measdisp, MEAS_TIMER);
    return 0;
}

void RegisterMeasDispCallbacks() {
    RT_REGISTER_CALLBACK(CmReadMeas);
    RT_REGISTER_CALLBACK(CmPrintMeasData);
    RT_REGISTER_CALLBACK(CmCloseAcquisition);
}

}  // namespace kolv
