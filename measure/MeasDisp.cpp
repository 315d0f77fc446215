// The measurements window.

#include "measure/MeasDisp.h"

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/WindowCommon.h"
#include "runtime/files/fmt.h"
#include "runtime/rs232/rs232.h"
#include "runtime/ui/userint.h"

namespace kolv {

int anschl_ix = 1;

namespace {

void SetCaption(int panel, int control, const char* quantity, const char* unit) {
    char text[32];
    Fmt(text, "%s<%s%s", quantity, unit);
    SetCtrlVal(panel, control, text);
}

}  // namespace

void InitMeasDisp() {
    const int panel = measdisp;

    if (CommType == LinkRS485) {
        char title[256] = "";
        char device[256] = "";
        char newTitle[256] = "";
        GetPanelAttribute(panel, ATTR_TITLE, title);
        GetCtrlVal(MainPanel, MainPanelAddressText, device);
        Fmt(newTitle, "%s<%s (%s %d)", title, device, DeviceAddr);
        SetPanelAttribute(panel, ATTR_TITLE, newTitle);
    }

    const int w = Netzart(Lese);
    InitAnzeige();
    anschl_ix = AnschlIx(Lese.NetworkType());

    SetCaption(panel, MEAS_P_UNIT, "P ", Einh[ScaleActivePower]);
    SetCaption(panel, MEAS_Q_UNIT, "Q ", Einh[ScaleReactivePower]);
    SetCaption(panel, MEAS_S_UNIT, "S ", Einh[ScaleApparentPower]);

    InstallPanelCallback(panel, PanelEvents, nullptr);
    SetCtrlAttribute(panel, MEAS_TIMER, ATTR_ENABLED, 1);

    for (int i = 0; i < MeasValueRows; ++i)
        if (MsdShown(i, anschl_ix)) SetCtrlVal(panel, msd[i].control, "");

    const bool extended = Lese.DevType() == 1;
    for (int r = 0; r < MeasObjRows; ++r) {
        SetCtrlAttribute(panel, obj[r].control, ATTR_VISIBLE, ObjVisible(r, anschl_ix, extended ? 1 : 0) ? 1 : 0);
        if (!ObjFlag(r, anschl_ix)) continue;
        switch (ObjUnitOf(r)) {
            case ObjUnit::Voltage: SetCtrlVal(panel, obj[r].control, Einh[ScaleVoltage]); break;
            case ObjUnit::Current: SetCtrlVal(panel, obj[r].control, Einh[ScaleCurrent]); break;
            case ObjUnit::None: break;
        }
    }

    SetCtrlAttribute(panel, MEAS_U1N, ATTR_LABEL_TEXT, w == WiringBalanced ? "U" : "U1N");
    SetCtrlAttribute(panel, MEAS_I1, ATTR_LABEL_TEXT, w == WiringBalanced ? "I" : "I1");
    SetCtrlAttribute(panel, MEAS_I1AVG, ATTR_LABEL_TEXT, w == WiringBalanced ? "Iavg" : "I1avg");

    if (CommType < LinkGateway) {
        FlushOutQ(CommPort);
        FlushInQ(CommPort);
    }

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
        count = MeasCountBasic;
    }

    // Over a network link the wait for the reply runs the event loop, so the
    // window may have been closed meanwhile: then touch nothing of it.
    if (!LiveWindowOpen(panel)) return 1;

    for (int i = 0; i < count; ++i) {
        if (!MsdShown(i, anschl_ix)) continue;
        const MeasValueRow& row = msd[i];
        if (status)
            CheckMeas(i, Measurands[i], Skalierung[row.group], Stellen[row.group], panel, row.control,
                      NumberingMeasurands);
        else
            Meas_Disturbed(panel, row.control);
    }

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
    CloseLiveWindow(panel, measdisp, MEAS_TIMER);
    return 0;
}

void RegisterMeasDispCallbacks() {
    RT_REGISTER_CALLBACK(CmReadMeas);
    RT_REGISTER_CALLBACK(CmPrintMeasData);
    RT_REGISTER_CALLBACK(CmCloseAcquisition);
}

}  // namespace kolv
