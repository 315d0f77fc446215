// The min/max window.

#include "measure/MinMax.h"

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/MeasDisp.h"
#include "measure/WindowCommon.h"
#include "runtime/ui/userint.h"

namespace kolv {

const MeasValueRow mdsp[MinMaxValueRows] = {
    // control, shown for 1..5, ScaleGroup
    {33, "11100", ScaleVoltage},        //  0 Umax
    {33, "00001", ScaleVoltage},        //  1 U1Nmax
    {31, "00001", ScaleVoltage},        //  2 U2Nmax
    {57, "00001", ScaleVoltage},        //  3 U3Nmax
    {29, "00011", ScaleVoltage},        //  4 U12max
    {23, "00011", ScaleVoltage},        //  5 U23max
    {27, "00011", ScaleVoltage},        //  6 U31max
    {22, "11100", ScaleCurrent},        //  7 Imax
    {22, "00011", ScaleCurrent},        //  8 I1max
    {20, "00011", ScaleCurrent},        //  9 I2max
    {17, "00011", ScaleCurrent},        // 10 I3max
    {21, "11100", ScaleCurrent},        // 11 Iavgmax
    {21, "00011", ScaleCurrent},        // 12 I1avgmax
    {19, "00011", ScaleCurrent},        // 13 I2avgmax
    {18, "00011", ScaleCurrent},        // 14 I3avgmax
    {16, "00001", ScaleCurrent},        // 15 INmax (or the current unbalance)
    {55, "00001", ScaleActivePower},    // 16 P1max
    {54, "00001", ScaleActivePower},    // 17 P2max
    {53, "00001", ScaleActivePower},    // 18 P3max
    {44, "11111", ScaleActivePower},    // 19 Pmax
    {51, "00001", ScaleReactivePower},  // 20 Q1max
    {50, "00001", ScaleReactivePower},  // 21 Q2max
    {49, "00001", ScaleReactivePower},  // 22 Q3max
    {43, "11111", ScaleReactivePower},  // 23 Qmax
    {47, "00001", ScaleApparentPower},  // 24 S1max
    {46, "00001", ScaleApparentPower},  // 25 S2max
    {45, "00001", ScaleApparentPower},  // 26 S3max
    {42, "11111", ScaleApparentPower},  // 27 Smax
    {34, "11100", ScaleVoltage},        // 28 Umin
    {34, "00001", ScaleVoltage},        // 29 U1Nmin
    {32, "00001", ScaleVoltage},        // 30 U2Nmin
    {58, "00001", ScaleVoltage},        // 31 U3Nmin
    {30, "00011", ScaleVoltage},        // 32 U12min
    {24, "00011", ScaleVoltage},        // 33 U23min
    {28, "00011", ScaleVoltage},        // 34 U31min
    {41, "11111", ScalePowerFactor},    // 35 PFmin.ii
    {39, "11111", ScalePowerFactor},    // 36 PFmin.ic
    {40, "11111", ScalePowerFactor},    // 37 PFmin.oi
    {38, "11111", ScalePowerFactor},    // 38 PFmin.oc
    {26, "11111", ScaleFrequency},      // 39 Fmin
    {25, "11111", ScaleFrequency},      // 40 Fmax
    {56, "00001", ScaleVoltage},        // 41 UNEmax
};

// The position of a row matters: MobjVisible and MobjUnitOf pick rows by number. A row inserted in
// the middle shifts the unit ranges 28..36, the hidden row 29 and the start of the extended rows
// at 87.
const MeasObjRow mobj[MinMaxObjRows] = {
    {11, "11111"}, {13, "01111"}, {14, "01111"}, {15, "10101"}, {9, "00001"},      //   0
    {10, "00001"}, {89, "00001"}, {72, "10001"}, {82, "00011"}, {86, "00011"},     //   5
    {74, "00011"}, {84, "00011"}, {79, "00011"}, {75, "00011"}, {73, "10001"},     //  10
    {76, "00001"}, {80, "00001"}, {7, "01111"}, {6, "01111"}, {5, "10101"},        //  15
    {71, "10001"}, {81, "00011"}, {87, "00001"}, {78, "00011"}, {77, "00001"},     //  20
    {83, "00011"}, {131, "00001"}, {114, "11110"}, {59, "11100"}, {63, "00001"},   //  25
    {70, "00011"}, {69, "00011"}, {68, "00011"}, {67, "11111"}, {66, "00011"},     //  30
    {65, "00011"}, {61, "00001"}, {108, "11101"}, {106, "00011"}, {112, "00001"},  //  35
    {97, "00011"}, {113, "00001"}, {99, "00011"}, {34, "11101"}, {33, "11101"},    //  40
    {30, "00011"}, {29, "00011"}, {32, "00001"}, {31, "00001"}, {24, "00011"},     //  45
    {23, "00011"}, {58, "00001"}, {57, "00001"}, {28, "00011"}, {27, "00011"},     //  50
    {22, "11111"}, {21, "11111"}, {20, "00011"}, {19, "00011"}, {17, "00011"},     //  55
    {18, "00011"}, {16, "00001"}, {55, "00001"}, {54, "00001"}, {53, "00001"},     //  60
    {51, "00001"}, {50, "00001"}, {49, "00001"}, {47, "00001"}, {46, "00001"},     //  65
    {45, "00001"}, {41, "11111"}, {39, "11111"}, {127, "11110"}, {126, "00001"},   //  70
    {120, "11110"}, {119, "00001"}, {111, "11110"}, {109, "00001"}, {116, "11100"}, //  75
    {115, "00010"}, {121, "00001"}, {117, "11100"}, {118, "00011"}, {128, "11100"}, //  80
    {129, "00010"}, {130, "00001"},                                                 //  85
    // rows 87..102: the extended model's values 37..41, their labels and
    // unit, and the ninth reset box
    {40, "11111"}, {38, "11111"}, {26, "11111"},                                    //  87
    {25, "11111"}, {56, "00001"}, {26, "11111"}, {25, "11111"}, {110, "00001"},    //  90
    {96, "11111"}, {124, "11111"}, {123, "11111"}, {122, "11111"}, {101, "11111"}, //  95
    {93, "11111"}, {103, "11111"}, {62, "00001"},                                   // 100
};

// The order fixes the meaning of each box: control 100 gives bit 0, control 95 bit 1, and control
// 93, the last entry, gives ResetBitNinth. Control 93 is also row 100 of mobj, so the basic model
// does not show it.
const int resfunc[ResetBoxes] = {100, 95, 94, 104, 98, 91, 105, 85, 93};

bool MobjVisible(int r, int anschlIx, int devType) {
    // The range test comes first, so mobj is not indexed with a bad r; such a row counts as
    // hidden.
    if (r < 0 || r >= MinMaxObjRows || !ShownFor(mobj[r].shown, anschlIx)) return false;
    // Row 29 (control 63) and row 102 (control 62) have the same connection pattern and both carry
    // the voltage unit. The extended model shows row 102 and the basic one row 29, so the two
    // never appear together.
    if (devType == 1) return r != MinMaxObjHiddenExtended;
    return r < MinMaxObjExtendedFirst;
}

ObjUnit MobjUnitOf(int r) {
    // Row 102 stands apart from the range because it replaces row 29 on the extended model and
    // needs the same unit.
    if ((r >= 28 && r <= 32) || r == 102) return ObjUnit::Voltage;
    if (r >= 33 && r <= 36) return ObjUnit::Current;
    return ObjUnit::None;
}

// Example: boxes 0 and 3 ticked give 1 + 8 = 0x0009; with the ninth box as well, the extended
// model gives 0x2009, while any other model ignores that box and keeps 0x0009.
unsigned MinMaxResetWord(const bool (&ticked)[ResetBoxes], int devType) {
    const int n = devType == 1 ? ResetBoxes : ResetBoxes - 1;
    unsigned word = 0;
    for (int k = 0; k < n; ++k)
        if (ticked[k]) word |= k < 8 ? 1u << k : ResetBitNinth;
    return word;
}

namespace {

bool Extended() { return Lese.DevType() == 1; }

}  // namespace

void InitMinMaxDisp() {
    const int panel = minmaxdisp;

    // 1. The device's address in the title on a bus or behind a gateway.
    TitleWithDeviceAddress(panel);

    // 2.
    InitAnzeige();
    const int w = Netzart(Lese);
    // Must be set before the value rows are cleared and the object rows shown, since both take it,
    // and before the first tick, which uses it too.
    anschl_ix = AnschlIx(Lese.NetworkType());

    // 3.
    SetUnitCaption(panel, MM_P_CAPTION, "Pmax ", Einh[ScaleActivePower]);
    // The captions take their units from Einh, so InitAnzeige has to run before them.
    SetUnitCaption(panel, MM_Q_CAPTION, "Qmax ", Einh[ScaleReactivePower]);
    SetUnitCaption(panel, MM_S_CAPTION, "Smax ", Einh[ScaleApparentPower]);

    // 4.
    InstallPanelCallback(panel, PanelEvents, nullptr);
    SetCtrlAttribute(panel, MM_TIMER, ATTR_ENABLED, 1);

    // 5.
    ClearValueRows(panel, mdsp, MinMaxValueRows, anschl_ix);

    // 6.
    ShowObjRows(panel, mobj, MinMaxObjRows, anschl_ix, Extended() ? 1 : 0, MobjVisible, MobjUnitOf);

    // 7.
    SetCtrlVal(panel, MM_U_TEXT, w == WiringBalanced ? "U" : "U1N");
    SetCtrlAttribute(panel, MM_IMAX, ATTR_LABEL_TEXT, w == WiringBalanced ? "Imax" : "I1max");
    SetCtrlAttribute(panel, MM_IAVGMAX, ATTR_LABEL_TEXT, w == WiringBalanced ? "Iavgmax" : "I1avgmax");

    // 8.
    SetCtrlAttribute(panel, MM_TIMER, ATTR_INTERVAL, 0.0);

    // 9. The device shows the current unbalance in place of the neutral current.
    if (w == WiringFourWire && (Lese.Freq() & 0x40)) SetCtrlAttribute(panel, MM_INMAX, ATTR_LABEL_TEXT, "Unb.I");
}

int CmReadMinMax(int panel, int control, int event, void*, int, int) {
    // Done before the event is checked. It replaces the 0.0 left by InitMinMaxDisp or the 2.0 left
    // by a reset, so those short intervals apply once.
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, MinMaxRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;

    // Over a network link the read runs the event loop while it waits; with the timer still
    // enabled, another tick could start a second read inside this one.
    SetCtrlAttribute(minmaxdisp, MM_TIMER, ATTR_ENABLED, 0);
    SetCtrlVal(panel, MM_LED, 1);
    int count;
    // Telegram and row count belong together: the basic model delivers values 0..36, so rows
    // 37..41 must not be shown from its reply.
    if (Extended()) {
        status = Read(Lese, ReadMinMaxExt, 0);
        count = MinMaxCountExtended;
    } else {
        status = Read(Lese, ReadMinMax, 0);
        count = MinMaxCountBasic;
    }
    // The timer stays off and the LED is not touched on this path, because their panel no longer
    // exists.
    if (!LiveWindowOpen(panel)) return 1;  // closed while the read waited

    ShowValueRows(panel, mdsp, count, MinMax, anschl_ix, NumberingMinMax, status);

    SetCtrlVal(panel, MM_LED, 0);
    // Reached after a failed read too, so the window tries again at the next interval.
    SetCtrlAttribute(minmaxdisp, MM_TIMER, ATTR_ENABLED, 1);
    return status;
}

// Copies the state of the clicked box to the reset boxes, so unticking it clears them. Nothing is
// sent until the reset button is pressed.
int CmResAllMinMax(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int value = 0;
    GetCtrlVal(panel, control, &value);
    const int n = Extended() ? ResetBoxes : ResetBoxes - 1;
    for (int k = 0; k < n; ++k) SetCtrlVal(panel, resfunc[k], value);
    return 0;
}

int CmResetMinMax(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // A refresh waits for its reply: the reset could not be sent now. The
    // ticked boxes stay for the next click.
    if (RequestPending()) return 0;

    // 1.
    SetCtrlAttribute(minmaxdisp, MM_TIMER, ATTR_ENABLED, 0);
    // Word 0 is cleared first and set again from the boxes below, so no bits of an earlier reset
    // remain.
    ResetMinMax[0] = 0;
    // 2.
    bool ticked[ResetBoxes] = {};
    const int n = Extended() ? ResetBoxes : ResetBoxes - 1;
    for (int k = 0; k < n; ++k) {
        int value = 0;
        GetCtrlVal(panel, resfunc[k], &value);
        // Each box is cleared as it is read, before the telegram goes out; after a failed reset
        // the user has to tick again.
        SetCtrlVal(panel, resfunc[k], 0);
        ticked[k] = value != 0;
    }
    // The largest possible word is 0x20FF, so the cast to 16 bits loses nothing.
    ResetMinMax[0] = static_cast<uint16_t>(MinMaxResetWord(ticked, Extended() ? 1 : 0));
    // 3. Sent also when nothing was ticked; a failure shows the error panel.
    Write(Lese, WriteResetMinMax, 1, 0);
    // The write may also have waited in the event loop, so the panel is checked before its timer
    // is touched.
    if (!LiveWindowOpen(panel)) return 0;
    // 4. The next refresh follows soon, after a failed reset as well, so the
    // window never stands still with values that look live.
    SetCtrlAttribute(minmaxdisp, MM_TIMER, ATTR_ENABLED, 1);
    // Set after enabling the timer; the next tick comes after 2.0 s and CmReadMinMax then returns
    // to 10.0 s.
    SetCtrlAttribute(minmaxdisp, MM_TIMER, ATTR_INTERVAL, MinMaxResetInterval);
    return 0;
}

int CmPrintMinMaxData(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    PrintLiveWindow(GetActivePanel(), MM_DATE, MM_TIME, MM_PRINT);
    return 0;
}

int CmCloseMinMax(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The panel to discard comes from the event, while the timer is addressed through the handle
    // minmaxdisp.
    CloseLiveWindow(panel, minmaxdisp, MM_TIMER);
    return 0;
}

// PanelEvents is not listed because InitMinMaxDisp installs it directly. A callback that the panel
// newly binds by name needs its own line here.
void RegisterMinMaxCallbacks() {
    RT_REGISTER_CALLBACK(CmReadMinMax);
    RT_REGISTER_CALLBACK(CmResAllMinMax);
    RT_REGISTER_CALLBACK(CmResetMinMax);
    RT_REGISTER_CALLBACK(CmPrintMinMaxData);
    RT_REGISTER_CALLBACK(CmCloseMinMax);
}

}  // namespace kolv
