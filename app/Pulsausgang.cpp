// The digital outputs on the main panel (see Pulsausgang.h).

#include "app/Pulsausgang.h"

#include <cmath>
#include <string>

#include "app/Grenzwert.h"
#include "app/MainPanel.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Translates between the output bytes in Konf and the controls of both digital outputs. DigoutFunc
// derives the function from the byte, and what the rings offer, which fields are visible and how
// values are scaled all follow from it. ActivateDigouts fills the function rings and sets
// visibility; ShowDigouts then refills the measurand and unit rings and writes the values. The
// callbacks work the other way, changing Konf for one output, and redraw the panel where the
// change affects other controls.
const int dout_func[2] = {21, 47};
// Columns 1 to 6 line up with the columns of DigoutVisibility, so both tables must keep the same
// order. ShowDigouts finds the limit fields at 3 + 2 * j, which gives controls 23 and 45 for
// output 0.
const int dout_ctrl[2][7] = {
    {22, 25, 44, 23, 24, 45, 46},
    {48, 51, 52, 49, 50, 53, 54},
};
const int DigoutVisibility[4][6] = {
    {0, 0, 0, 0, 0, 0},  // off
    {0, 0, 0, 0, 0, 0},  // off (with bus module)
    {1, 1, 0, 0, 0, 0},  // pulse: constant and unit
    {0, 0, 1, 1, 1, 1},  // limit: two values with their units
};

namespace {
bool WithModule() { return Konf.Module() != 0; }
// Bit 7 of DispMode picks one of two parallel sets of limit items and meters in DigoutItems.
bool InOutForm() { return (Konf.DispMode() & 0x80) != 0; }
int OutputOf(int control, int first) { return control == first ? 0 : 1; }

// Appends item i of the hidden ring `from` (label and value) to ring `to`.
void CopyItem(int from, int i, int to) {
    std::string label;
    int value = 0;
    GetLabelFromIndex(MainPanel, from, i, label);
    GetValueFromIndex(MainPanel, from, i, &value);
    InsertListItem(MainPanel, to, -1, label.c_str(), value);
}
}  // namespace

int DigoutFunc(int k) {
    const uint8_t b = Konf.Digout(k);
    if (b < 0x40) return 3;
    if (b < 0x80) return 2;
    return 0;
}

// Limit items are filtered by model and wiring, then by the DispMode form; meters are filtered by
// model, form and bus module.
std::vector<int> DigoutItems(int k, int f) {
    (void)k;
    std::vector<int> items;
    if (f == 3) {
        const int model = Konf.DevType() == 1 ? 1 : 0;
        const int w = Netzart(Konf);
        const bool unbalanceI = w == WiringFourWire && (Konf.Freq() & 0x40) != 0;
        for (int i = 0; i < NumLimitItems; ++i) {
            if (!LimitItemAvail[model][w][i]) continue;
            if (InOutForm() && (i == 28 || i == 29 || i == 35 || i == 36)) continue;
            if (!InOutForm() && (i == 30 || i == 31 || i == 37 || i == 38)) continue;
            // With four-wire wiring and bit 6 of Freq set, item 52 takes the place of item 2 at
            // the same position in the list.
            items.push_back(i == 2 && unbalanceI ? 52 : i);
        }
    } else if (f == 2) {
        for (int i = 40; i <= 51; ++i) {
            if (Konf.DevType() != 1 && i > 47) break;
            if (i >= 44 && i <= 47 && InOutForm()) continue;
            if (i >= 48 && !InOutForm()) continue;
            items.push_back(i);
            // Together with the loop's own increment this steps by two. Without a module the usual
            // form yields 40, 42, 44, 46, and the extended model with DispMode bit 7 set yields
            // 40, 42, 48, 50.
            if (!WithModule()) ++i;  // only the first of each pair
        }
    }
    return items;
}

// Meters 0 to 3 (bytes below 0x50) use unit items 0 to 3, later meters use items 4 to 7.
// CmSelPulsUnit has to undo this offset of 4.
std::vector<int> PulsUnitItems(int k) {
    const int first = Konf.Digout(k) < 0x50 ? 0 : 4;
    return {first, first + 1, first + 2, first + 3};
}

int PulsMeterIndex(int k) {
    const int m = (Konf.Digout(k) - 0x40) / 4;
    const uint8_t ec = Konf.EnergyControl();
    // The ring then holds one meter of each pair, so the meter number is halved: byte 0x48 is
    // meter 2 and gives index 1. Bit 6 of EnergyControl set with bit 7 clear keeps the full
    // number.
    if (!WithModule() && !((ec & 0x40) && !(ec & 0x80))) return (m + 1) / 2;
    return m;
}

void SetupDigoutSel(int k, int f) {
    if (f != 2 && f != 3) return;
    const int ring = dout_ctrl[k][0];
    ClearListCtrl(MainPanel, ring);
    for (int i : DigoutItems(k, f)) CopyItem(RingMeasurands, i, ring);
}

void SetupPulsUnit(int k) {
    const int ring = dout_ctrl[k][2];
    ClearListCtrl(MainPanel, ring);
    for (int i : PulsUnitItems(k)) CopyItem(RingPulseUnits, i, ring);
}

void ActivateDigouts() {
    for (int k = 0; k < 2; ++k) {
        ClearListCtrl(MainPanel, dout_func[k]);
        // Items 0 and 1 are both "off" variants, so exactly one of them is offered. The ring is
        // left without a selection value until ShowDigouts writes it.
        for (int i : {WithModule() ? 1 : 0, 2, 3}) CopyItem(RingFunctions, i, dout_func[k]);
        const int f = DigoutFunc(k);
        SetCtrlAttribute(MainPanel, dout_ctrl[k][0], ATTR_DIMMED, f == 0 ? 1 : 0);
        for (int j = 0; j < 6; ++j) SetCtrlAttribute(MainPanel, dout_ctrl[k][j + 1], ATTR_VISIBLE, DigoutVisibility[f][j]);
    }
}

void ShowDigouts() {
    for (int k = 0; k < 2; ++k) {
        const int f = DigoutFunc(k);
        // The ring must be refilled before its value or index is set, because the wanted item may
        // be missing from the old list.
        SetupDigoutSel(k, f);
        SetCtrlVal(MainPanel, dout_func[k], f);
        if (f == 3) {
            const int code = Konf.Digout(k);
            SetupLimitUnit(k);
            SetCtrlVal(MainPanel, dout_ctrl[k][0], code);
            const LimitRange r = LimitFieldRange(k);
            const double fs = DisplayFullScale(k);
            const int d = LimitDivisor(code);
            const int16_t raw[2] = {Konf.Limit1(k), Konf.Limit2(k)};
            for (int j = 0; j < 2; ++j) {
                const int field = dout_ctrl[k][3 + 2 * j];
                // Range and precision go in before the value, so the new value is not judged
                // against the limits of the previous quantity.
                SetCtrlAttribute(MainPanel, field, ATTR_MIN_VALUE, r.min);
                SetCtrlAttribute(MainPanel, field, ATTR_MAX_VALUE, r.max);
                SetCtrlAttribute(MainPanel, field, ATTR_PRECISION, r.precision);
                // Limits are stored as a fraction of full scale: with fs 400, d 1000 and raw 500
                // the field shows 200. A full scale that is not finite shows 0 instead.
                const double v = std::isfinite(fs) ? fs * raw[j] / d : 0.0;
                SetCtrlVal(MainPanel, field, v);
            }
        } else if (f == 2) {
            SetupPulsUnit(k);
            int count = 0;
            GetNumListItems(MainPanel, dout_ctrl[k][0], &count);
            const int index = PulsMeterIndex(k);
            // An index outside the refilled ring leaves the selection alone.
            if (index >= 0 && index < count) SetCtrlIndex(MainPanel, dout_ctrl[k][0], index);
            // The constant is stored in a signed field but read as unsigned, so a stored -25536
            // shows as 40000.
            SetCtrlVal(MainPanel, dout_ctrl[k][1], static_cast<int>(static_cast<uint16_t>(Konf.PulseConst(k))));
            SetCtrlIndex(MainPanel, dout_ctrl[k][2], Konf.Digout(k) % 4);
        } else {
            ClearListCtrl(MainPanel, dout_ctrl[k][0]);
        }
    }
}

int CmSelDigOut(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int k = OutputOf(control, dout_func[0]);
    int f = 0;
    GetCtrlVal(panel, control, &f);
    if (f == DigoutFunc(k)) return 0;
    if (f == 3) {
        // Code 0 makes this a limit output on the first quantity. Limit 1 starts at the nominal
        // value and limit 2 at 90 percent of it, both rounded: n = 250 gives 250 and 225.
        Konf.setDigout(k, 0);
        const double n = MaxNenn(k);
        Konf.setLimit1(k, SaturateRaw(std::trunc(n + 0.5)));
        Konf.setLimit2(k, SaturateRaw(std::trunc(0.9 * n + 0.5)));
    } else if (f == 2) {
        // 0x41 means pulse output, meter 0, unit 1.
        Konf.setDigout(k, 0x41);
        Konf.setPulseConst(k, 1000);
    } else {
        Konf.setDigout(k, 0x80);
    }
    // ActivateObjects comes first because it rebuilds the function rings in which ShowAll then
    // selects.
    ActivateObjects();
    ShowAll();
    return 0;
}

int CmDigOutMeas(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int k = OutputOf(control, dout_ctrl[0][0]);
    int v = 0;
    if (GetCtrlVal(panel, control, &v) < 0) return 0;
    const int byte = Konf.Digout(k);
    const int f = DigoutFunc(k);
    if (f == 3) {
        // A limit code must stay below 0x40, otherwise the byte would turn into a pulse output.
        if (v < 0 || v >= 0x40 || v == byte) return 0;
        Konf.setDigout(k, static_cast<uint8_t>(v));
        int16_t l1, l2;
        if (LimitDefaults(v, &l1, &l2)) {
            Konf.setLimit1(k, l1);
            Konf.setLimit2(k, l2);
        }
        ShowAll();
    } else if (f == 2) {
        // The ring value is the byte of the meter with unit 0, and the present unit is carried
        // over: 0x44 chosen while the byte is 0x41 gives 0x45. The redraw also swaps the unit
        // items when the meter crosses 0x50.
        const int nb = v + byte % 4;
        if (v < 0x40 || nb >= 0x80 || nb == byte) return 0;
        Konf.setDigout(k, static_cast<uint8_t>(nb));
        Konf.setPulseConst(k, 1000);
        ShowAll();
    }
    return 0;
}

int CmDigOutPuls(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int k = OutputOf(control, dout_ctrl[0][1]);
    int v = 0;
    GetCtrlVal(panel, control, &v);
    Konf.setPulseConst(k, static_cast<int16_t>(static_cast<uint16_t>(v)));
    return 0;
}

int CmSelPulsUnit(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int k = OutputOf(control, dout_ctrl[0][2]);
    int v = 0;
    GetCtrlVal(panel, control, &v);
    const int byte = Konf.Digout(k);
    if (DigoutFunc(k) != 2) return 0;
    if (byte >= 0x50) v -= 4;
    const int u = byte % 4;
    if (v < 0 || v > 3 || v == u) return 0;
    // Only the unit part changes: for byte 0x52, ring value 7 becomes 3 after the offset, and the
    // result is 0x53.
    Konf.setDigout(k, static_cast<uint8_t>(byte - u + v));
    return 0;
}

}  // namespace kolv
