// The main configuration panel (see MainPanel.h).

#include "app/MainPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "app/Grenzwert.h"
#include "app/Pulsausgang.h"
#include "link/Kommun.h"
#include "measure/MeanVal.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Shows the configuration record Konf on the main panel and takes the user's edits back into it.
// ActivateObjects decides which controls are visible or dimmed and what the rings offer; ShowAll
// then copies the values of Konf into them, so a full redraw runs in that order. The edit
// callbacks act on EVENT_COMMIT, change one part of Konf and, where other controls depend on it,
// redraw. Both redraw passes can also correct Konf itself, so drawing the panel is not a read-only
// step. PanelShowsRecord compares a selection of the controls with Konf.
const int lint_ctrl[5] = {89, 86, 87, 82, 88};
const int mean_ctrl[9] = {43, 41, 40, 42, 39, 36, 35, 38, 37};
const int lmean_ctrl[9] = {80, 78, 83, 81, 75, 74, 79, 76, 77};
const int mm_ctrl[9] = {34, 32, 31, 33, 30, 27, 26, 29, 28};
const int lmm_ctrl[9] = {62, 60, 65, 63, 57, 56, 61, 58, 59};

namespace {

// One row per wiring, as Netzart numbers it, one column per ring item. The tables are built at
// compile time, so an item number of N or more in a list stops the build instead of writing past
// the row.
template <int N>
struct ItemTable {
    uint8_t t[3][N] = {};
    // Rows: the items offered, or (for `allBut`) the items left out.
    constexpr ItemTable(std::initializer_list<int> c0, std::initializer_list<int> c1,
                        std::initializer_list<int> allBut2) {
        for (int i : c0) t[0][i] = 1;
        for (int i : c1) t[1][i] = 1;
        for (int i = 0; i < N; ++i) t[2][i] = 1;
        for (int i : allBut2) t[2][i] = 0;
    }
};

// The third list names what is missing, the first two what is offered: item 8 is offered in rows 0
// and 1 and left out of row 2.
constexpr ItemTable<54> meanItems({0, 1, 8, 34, 35, 43, 50},
                                  {0, 5, 6, 7, 9, 10, 11, 34, 35, 47, 48, 49, 51, 52, 53},
                                  {1, 8, 43, 47, 48, 49, 50});
constexpr ItemTable<43> minMaxItems({0, 1, 8, 12, 20, 24, 28, 29, 36, 37, 38, 39, 40, 41},
                                    {0, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 20, 24, 28, 33, 34, 35, 36, 37, 38,
                                     39, 40, 41},
                                    {1, 8, 29, 42});

}  // namespace

const uint8_t (&MeanItemAvail)[3][54] = meanItems.t;
const uint8_t (&MinMaxItemAvail)[3][43] = minMaxItems.t;

namespace {

// DevType 1 is the extended model; any other value is handled as the basic one.
bool Extended() { return Konf.DevType() == 1; }
bool WithModule() { return Konf.Module() != 0; }
bool EthernetLink() { return CommType == LinkOstrabox; }
// The low six bits, so 0 to 63. Bits 6 and 7 of the same byte hold the tariff and sync choices and
// must survive an edit of the interval.
int SyncInterval() { return Konf.EnergyControl() & 0x3F; }
bool InOutForm() { return (Konf.DispMode() & 0x80) != 0; }

void Dim(int ctrl, bool dimmed) { SetCtrlAttribute(MainPanel, ctrl, ATTR_DIMMED, dimmed ? 1 : 0); }
void Show(int ctrl, bool visible) { SetCtrlAttribute(MainPanel, ctrl, ATTR_VISIBLE, visible ? 1 : 0); }

// Appends item i of the hidden ring `from` (label and value) to ring `to`.
void CopyItem(int from, int i, int to) {
    std::string label;
    int value = 0;
    GetLabelFromIndex(MainPanel, from, i, label);
    GetValueFromIndex(MainPanel, from, i, &value);
    InsertListItem(MainPanel, to, -1, label.c_str(), value);
}

void Refill(int ring, int from, std::initializer_list<int> items) {
    ClearListCtrl(MainPanel, ring);
    for (int i : items) CopyItem(from, i, ring);
}

// The status of the read is not looked at; v starts at 0, so a read that stores nothing yields 0.
int CtrlInt(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

double CtrlDouble(int panel, int control) {
    double v = 0.0;
    GetCtrlVal(panel, control, &v);
    return v;
}

}  // namespace

// ---------------------------------------------------------------- ActivateObjects

void ActivateObjects() {
    Show(2, false);
    Show(149, false);
    for (int c : {150, 151, 19, 104, 114, 90, 21, 47, 22, 48, 152}) Show(c, true);

    // Network types: the basic model lacks items 3 and 6.
    ClearListCtrl(MainPanel, 6);
    for (int i = 0; i <= 6; ++i)
        if (Extended() || (i != 3 && i != 6)) CopyItem(MainRingNetworkTypes, i, 6);

    // The frequency ring appears only while Freq bit 7, the lock shown in control 84, is set. This
    // is why CmLockFreq runs ActivateObjects again.
    Show(64, Extended() && (Konf.Freq() & 0x80));
    Dim(84, !Extended());
    Dim(66, !Extended());

    const uint8_t ec = Konf.EnergyControl();
    // Without the module this is false whatever the byte holds. With it, 0x0F (interval 15) gives
    // false, while 0x8F (bit 7 set) and 0x00 (interval 0) give true.
    const bool noSync = WithModule() && (SyncInterval() == 0 || (ec & 0x80));
    Show(125, !EthernetLink() && !noSync);
    Show(20, !(!EthernetLink() && !noSync));

    // Sync mode 1 (bit 7) and the second tariff (bit 6) exclude each other unless the link is
    // Ethernet: with bit 6 set, mode 1 is withheld here; with bit 7 set, tariff 2 is withheld from
    // ring 90 below.
    if (!WithModule() || EthernetLink())
        Refill(68, MainRingSyncModes, {0});
    else if (ec & 0x40)
        Refill(68, MainRingSyncModes, {0, 2});
    else
        Refill(68, MainRingSyncModes, {0, 1, 2});

    if (!WithModule())
        Refill(90, MainRingTariffs, {0});
    else if ((ec & 0x80) && !EthernetLink())
        Refill(90, MainRingTariffs, {1});
    else
        Refill(90, MainRingTariffs, {1, 2});

    // The offered values match the logger mode ShowAll computes: 1 or 2 with the module, 0 without
    // it.
    if (WithModule())
        Refill(73, MainRingLoggerModes, {1, 2});
    else
        Refill(73, MainRingLoggerModes, {0});

    for (int c : {154, 89, 86, 94}) Dim(c, !WithModule());
    for (int c : {7, 8, 10, 128, 18, 14, 17, 119}) Dim(c, false);

    ActivateDigouts();

    // Address, baud rate and parity of the device can be edited over an RS232 link only.
    for (int c : {97, 92, 93}) Dim(c, CommType != LinkRS232);

    // Ethernet is tested first, so the interval stays editable there even when the energy-control
    // byte would otherwise dim it.
    if (EthernetLink()) {
        Dim(70, false);
        Show(72, false);
    } else if (noSync) {
        Dim(70, true);
        Show(72, false);
    } else {
        Dim(70, false);
        Show(72, true);
    }
    // Changes the record, not just the panel: the whole byte becomes 15, so bits 6 and 7 are
    // cleared too (0xC0 turns into 0x0F). It has to happen before ShowAll reads the interval.
    if (!WithModule() && SyncInterval() == 0) Konf.setEnergyControl(15);

    if (!Extended()) {
        SetCtrlVal(MainPanel, 4, 0);
        SetCtrlAttribute(MainPanel, 4, ATTR_CTRL_MODE, 0);
    } else {
        SetCtrlAttribute(MainPanel, 4, ATTR_CTRL_MODE, 1);
    }
    SetCtrlAttribute(MainPanel, 4, ATTR_TEXT_BGCOLOR, 0xFFFFFF);

    Dim(67, !Extended());
    Dim(85, !Extended());
    Dim(71, !Extended() || (Konf.DispMode() & 0x03) == 0);

    const bool noMeans = !Extended() || !WithModule();
    for (int i = 0; i < 9; ++i) {
        Dim(mean_ctrl[i], noMeans);
        // An empty slot (255) has nothing to log, so its tick box is dimmed even where the slot
        // itself can be edited.
        Dim(lmean_ctrl[i], noMeans || Konf.MeanMeas()[i] == 255);
    }
    // Starts at 2 because the first two integral channels, controls 89 and 86, need only the
    // module; the other three need the extended model as well.
    for (int i = 2; i < 5; ++i) Dim(lint_ctrl[i], noMeans);
    const bool minMax = Extended() && EthernetLink() && WithModule();
    for (int i = 0; i < 9; ++i) {
        Dim(mm_ctrl[i], !minMax);
        Dim(lmm_ctrl[i], !minMax);
    }
}

// ---------------------------------------------------------------- ShowAll

std::string RecordingTimeText(int ethernetLink, int loggerMode, int recordSize, int channels, int interval) {
    // Whole records that fit, divided by the records per day (1440 minutes over the interval).
    // Over Ethernet the record size counts, otherwise two bytes per channel. Example without
    // Ethernet: 8 channels every 9 minutes give 32000 / 16 = 2000 records at 160 a day, 12.5 days,
    // shown as ">12:12:00".
    const float t = static_cast<float>(interval);
    float d = 0.0f;
    bool made = false;
    if (ethernetLink) {
        // 8 is the size ShowAll starts from, so a record no larger than that logs nothing and the
        // text stays "- - -". In the other branch the test on channels also prevents an integer
        // division by zero.
        if (interval > 0 && recordSize > 8) {
            d = static_cast<float>(2097117 / recordSize) / (1440.0f / t);
            d *= loggerMode == 1 ? 0.96875f : 0.9375f;
            made = true;
        }
    } else if (interval > 0 && channels > 0) {
        d = static_cast<float>(32000 / (2 * channels)) / (1440.0f / t);
        made = true;
    }
    if (!made) return "- - -";
    // Each part is cut off, not rounded, and the remainder is passed on to the next unit, so the
    // hours stay below 24 and the minutes below 60. Days above 99 simply take more digits.
    const unsigned days = static_cast<unsigned>(std::trunc(d));
    const float dayPart = 24.0f * (d - static_cast<float>(days));
    const unsigned hours = static_cast<unsigned>(std::trunc(dayPart));
    const unsigned minutes = static_cast<unsigned>(std::trunc(60.0f * (dayPart - static_cast<float>(hours))));
    char text[48];
    std::snprintf(text, sizeof text, ">%02u:%02u:%02u", days, hours, minutes);
    return text;
}

// The steps depend on each other: 7 and 8 add up the record size and channel count, 13 adds the
// min/max slots and 14 turns the sums into a time. On the way, log bits of empty mean slots are
// cleared in Konf and slot codes that do not suit the wiring are set to 255.
void ShowAll() {
    DeviceConfig& k = Konf;
    SetActivePanel(MainPanel);

    // 1. date and time
    Update_Time();

    // 2. network type and cos-phi correction
    SetCtrlVal(MainPanel, 6, k.System() & 0x1F);
    SetCtrlVal(MainPanel, 148, (k.System() >> 7) & 1);

    // 3., 4. transformers
    if (k.UrPrim() < 1000.0f) {
        SetCtrlVal(MainPanel, 7, static_cast<double>(k.UrPrim()));
        SetCtrlVal(MainPanel, 8, 0);
    } else {
        SetCtrlVal(MainPanel, 7, static_cast<double>(k.UrPrim() / 1000.0f));
        SetCtrlVal(MainPanel, 8, 1);
    }
    SetCtrlVal(MainPanel, 10, static_cast<int>(k.UrSec()));
    if (k.IrPrim() < 1000.0f) {
        SetCtrlVal(MainPanel, 18, static_cast<double>(k.IrPrim()));
        SetCtrlVal(MainPanel, 14, 0);
    } else {
        SetCtrlVal(MainPanel, 18, static_cast<double>(k.IrPrim() / 1000.0f));
        SetCtrlVal(MainPanel, 14, 1);
    }
    SetCtrlVal(MainPanel, 17, static_cast<double>(k.IrSec()));

    // 5. sync mode and interval
    const int interval = k.EnergyControl() & 0x3F;
    // Interval 0 takes precedence over bit 7: 0x80 shows mode 2, 0x8F shows mode 1. Over Ethernet
    // the mode stays 0, the only one the ring then offers.
    int syncMode = 0;
    if (!EthernetLink()) {
        if (interval == 0)
            syncMode = 2;
        else if (k.EnergyControl() & 0x80)
            syncMode = 1;
    }
    SetCtrlVal(MainPanel, 68, syncMode);
    SetCtrlVal(MainPanel, 70, interval);

    // 6. logger mode
    const int loggerMode = !WithModule() ? 0 : ((k.Logger() & 0x200) ? 2 : 1);
    SetCtrlVal(MainPanel, 73, loggerMode);

    // 7. logged measurands
    int recordSize = 8, channels = 0;
    // Logger bits 10 to 14 belong to the five boxes. Each one set adds 6 or 7 to the base size of
    // 8: with bits 10 and 14 set the size is 8 + 6 + 7 = 21, or 22 in the in/out form, where the
    // first channel also takes 7.
    for (int i = 0; i < 5; ++i) {
        const int bit = (k.Logger() >> (10 + i)) & 1;
        SetCtrlVal(MainPanel, lint_ctrl[i], bit);
        if (!bit) continue;
        ++channels;
        recordSize += (i == 4 || ((i == 0 || i == 2) && InOutForm())) ? 7 : 6;
    }

    // 8. logged mean values
    for (int i = 0; i < 9; ++i) {
        int bit = (k.Mean_Log() >> i) & 1;
        const int code = k.MeanMeas()[i];
        // ActivateObjects dims the tick box of an empty slot, so the user could not remove a
        // leftover log bit; it is removed from the record here and not counted.
        if (bit && code == 255) {
            bit = 0;
            k.setMean_Log(static_cast<uint16_t>(k.Mean_Log() & ~(1u << i)));
        } else if (bit) {
            ++channels;
            // Codes 58 to 64 change size with the reactive form: code 60 adds 6 normally and 7 in
            // the in/out form. Code 57 is in neither range and adds 7.
            const bool shortRecord = code <= 12 || (code >= 50 && code <= 56) ||
                                     (code >= 58 && code <= 64 && !InOutForm());
            recordSize += shortRecord ? 6 : 7;
        }
        SetCtrlVal(MainPanel, lmean_ctrl[i], bit);
    }

    // 9. labels that follow the model and the reactive form
    SetCtrlAttribute(MainPanel, 86, ATTR_LABEL_TEXT, Extended() ? "P.inc" : "Pinc-Pout");
    SetCtrlVal(MainPanel, 4, InOutForm() ? 1 : 0);
    SetCtrlAttribute(MainPanel, 87, ATTR_LABEL_TEXT, InOutForm() ? "Q.out" : "Q.cap");
    SetCtrlAttribute(MainPanel, 89, ATTR_LABEL_TEXT, !Extended() ? "Qind+Qcap" : (InOutForm() ? "Q.inc" : "Q.ind"));

    // 10. tariff
    const uint8_t ec = k.EnergyControl();
    // Over Ethernet bit 6 alone decides; otherwise bit 7 overrules it. 0xC0 therefore shows tariff
    // 2 over Ethernet and tariff 1 on the other links.
    const bool highLow = EthernetLink() ? (ec & 0x40) != 0 : ((ec & 0x40) && !(ec & 0x80));
    SetCtrlVal(MainPanel, 90, highLow ? 2 : 1);

    // 11. digital outputs
    ShowDigouts();

    // 12. display, refresh and frequency
    SetCtrlVal(MainPanel, 67, k.DispMode() & 0x03);
    SetCtrlVal(MainPanel, 85, (k.DispMode() >> 2) & 1);
    SetCtrlVal(MainPanel, 66, Extended() ? (k.Display() >> 4) : 1);
    SetCtrlVal(MainPanel, 64, (k.Freq() & 0x02) ? 0 : 1);
    SetCtrlVal(MainPanel, 84, (k.Freq() >> 7) & 1);

    // 13. mean-value and min/max-logger slots (extended model)
    if (Extended()) {
        const int w = Netzart(k);
        for (int c : mean_ctrl) ClearListCtrl(MainPanel, c);
        for (int i = 0; i < 54; ++i) {
            if (!MeanItemAvail[w][i]) continue;
            // Items 19 to 24 and 25 to 30 are alternatives: the in/out form drops the first group,
            // the other form the second.
            if (InOutForm() && i >= 19 && i <= 24) continue;
            if (!InOutForm() && i >= 25 && i <= 30) continue;
            // Item 54 has no column in the table, which ends at 53. It enters only here, in the
            // place of item 12, and so shares that item's availability.
            const int item = (i == 12 && w == WiringFourWire && (k.Freq() & 0x40)) ? 54 : i;
            for (int c : mean_ctrl) CopyItem(MainRingMeans, item, c);
        }
        for (int s = 0; s < 9; ++s) {
            // A reference into Konf, so a code that is reset is changed in the record as well. The
            // test against 64 comes before the lookup and keeps larger codes from being used as an
            // index.
            uint8_t& g = k.MeanMeas()[s];
            if (g != 255 && (g > 64 || !pmgr[w][g])) g = 255;
            SetCtrlVal(MainPanel, mean_ctrl[s], static_cast<int>(g));
        }
        if (EthernetLink()) {
            for (int c : mm_ctrl) ClearListCtrl(MainPanel, c);
            for (int i = 0; i < 43; ++i)
                if (MinMaxItemAvail[w][i])
                    for (int c : mm_ctrl) CopyItem(MainRingMinMax, i, c);
            for (int s = 0; s < 9; ++s) {
                uint8_t& c = k.MinMaxLogger()[s];
                // Codes 69 to 111 stand for ring items 0 to 42, and 0 and 255 both mean unused.
                // The range test keeps the index inside the table. Example: code 77 is item 8,
                // which row 2 does not offer, so there the slot becomes 255.
                if (c != 0 && c != 255 && (c < 69 || c > 111 || !MinMaxItemAvail[w][c - 69])) c = 255;
                SetCtrlVal(MainPanel, mm_ctrl[s], static_cast<int>(c));
                const bool used = c != 0 && c != 255;
                SetCtrlVal(MainPanel, lmm_ctrl[s], used ? 1 : 0);
                // Only the record size grows: this code runs over Ethernet only, where
                // RecordingTimeText does not use the channel count.
                if (used) recordSize += 7;
            }
        }
    }

    // 14. recording time
    if (loggerMode != 0)
        SetCtrlVal(MainPanel, MainRecordingTime,
                   RecordingTimeText(EthernetLink(), loggerMode, recordSize, channels, interval));

    // 15. description and the device's own serial settings
    SetCtrlVal(MainPanel, 91, k.DescriptionText());
    SetCtrlVal(MainPanel, 97, static_cast<int>(k.Address()));
    SetCtrlVal(MainPanel, 92, k.CommByte() & 0x07);
    SetCtrlVal(MainPanel, 93, (k.CommByte() >> 3) & 0x03);

    // 16., 17. model, modules, rated current
    SetCtrlVal(MainPanel, 150, k.DevType() == 1 ? 1 : 0);
    SetCtrlVal(MainPanel, 151, EthernetLink() ? 1 : 0);
    SetCtrlVal(MainPanel, 152, WithModule() ? 1 : 0);
    SetCtrlVal(MainPanel, 12, k.RatedI() == 100 ? 1 : 0);
    SetCtrlVal(MainPanel, 3, k.RatedI() == 100 ? 0 : 1);
}

// ---------------------------------------------------------------- editors

void AdaptDigoutsToModel() {
    // Replaces output codes the wiring does not have by their counterpart: 2 becomes 3 when
    // balanced, 3 becomes 2 with three wires, and 11, 15 and 16 become 0 without four wires. No
    // replacement is itself replaced under the same wiring, so a second run changes nothing.
    DeviceConfig& k = Konf;
    const int w = Netzart(k);
    for (int o = 0; o < 2; ++o) {
        const int code = k.Digout(o);
        if (code >= 0x40) continue;  // pulse and off bytes
        if (code == 2 && w == WiringBalanced)
            k.setDigout(o, 3);
        else if (code == 3 && w == WiringThreeWire)
            k.setDigout(o, 2);
        else if ((code == 11 || code == 15 || code == 16) && w != WiringFourWire)
            k.setDigout(o, 0);
    }
}

void AdaptToNetworkType() {
    DeviceConfig& k = Konf;
    const int w = Netzart(k);
    // Comes before the model test because the digital outputs are adapted on both models, the
    // mean-value slots only on the extended one.
    AdaptDigoutsToModel();
    if (!Extended()) return;
    // Slots move to a related code where one exists and are emptied otherwise. With three wires 0,
    // 1 and 2 become 3, 4 and 5; when balanced 1 to 5 become 0, and 41 and 42 become 40. A change
    // to four wires leaves every slot as it is.
    for (int s = 0; s < 9; ++s) {
        uint8_t& g = k.MeanMeas()[s];
        if (g == 255) continue;
        if (g >= 1 && g <= 5 && w == WiringBalanced)
            g = 0;
        else if (g <= 2 && w == WiringThreeWire)
            g = static_cast<uint8_t>(g + 3);
        else if ((g == 7 || g == 8) && w == WiringBalanced)
            g = 6;
        else if ((g == 12 || (g >= 21 && g <= 23) || (g >= 26 && g <= 39) || (g >= 50 && g <= 64)) &&
                 w != WiringFourWire)
            g = 255;
        else if ((g == 41 || g == 42) && w == WiringBalanced)
            g = 40;
        else if ((g == 44 || g == 45) && w == WiringBalanced)
            g = 43;
    }
    InitDispModeSelection();
}

int CmSelSystem(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    if (v < 0 || v > 0x1F || v == (Konf.System() & 0x1F)) return 0;
    // The upper three bits are kept, among them bit 7, the cos-phi correction: 0x82 with a choice
    // of 4 becomes 0x84. The record is adapted to the new wiring before the redraw, since ShowAll
    // would otherwise empty slots that could have been converted.
    Konf.setSystem(static_cast<uint8_t>((Konf.System() & 0xE0) | v));
    AdaptToNetworkType();
    ActivateObjects();
    ShowAll();
    return 0;
}

int CmCosPhiCorr(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    Konf.setSystem(static_cast<uint8_t>((Konf.System() & 0x7F) | (v ? 0x80 : 0)));
    ActivateObjects();
    ShowAll();
    return 0;
}

int CmSelQMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const bool v = CtrlInt(panel, control) != 0;
    if (v == InOutForm()) return 0;
    Konf.setDispMode(static_cast<uint8_t>(v ? (Konf.DispMode() | 0x80) : (Konf.DispMode() & 0x7F)));
    // The Q labels, the mean-value rings and the record sizes all follow this bit, so the whole
    // panel is filled again.
    ShowAll();
    return 0;
}

namespace {
// The entered value was not a usable ratio value: the panel shows Konf again.
bool Usable(double v) { return std::isfinite(v) && v > 0.0 && v <= 3.4e38; }

// Runs after every ratio entry, refused ones included, so that a rejected number on the panel
// gives way to the value Konf still holds.
void StoreRatios() {
    SetupInputData(Konf);
    RestoreInputData(Konf);
    ShowAll();
}
}  // namespace

int CmUrPrim(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    double v = CtrlDouble(panel, control);
    if (Usable(v)) {
        // Must come before the unit is read: 20 entered with the unit at volts switches the ring
        // to 1 and is stored as 20000, while 400 stays 400 V. The value is tested again after
        // scaling, because the factor 1000 can take it beyond the range of a float.
        if (v < 100.0) SetCtrlVal(panel, 8, 1);  // small numbers are kilovolts
        if (CtrlInt(panel, 8) == 1) v *= 1000.0;
        if (Usable(v)) Konf.setUrPrim(static_cast<float>(v));
    }
    StoreRatios();
    return 0;
}

int CmUrSec(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    if (v >= 1 && v <= 0xFFFF && v != Konf.UrSec()) {
        // The limits are rescaled only when the value really changes, and only after the new one
        // is in Konf.
        Konf.setUrSec(static_cast<uint16_t>(v));
        RescaleLimits();
    }
    StoreRatios();
    return 0;
}

int CmIrPrim(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    double v = CtrlDouble(panel, control);
    if (CtrlInt(panel, 14) == 1) v *= 1000.0;
    // One test after scaling is enough here, as no unit is switched on the strength of the entered
    // number. Small currents are taken as they are, unlike small voltages in CmUrPrim.
    if (Usable(v)) Konf.setIrPrim(static_cast<float>(v));
    StoreRatios();
    return 0;
}

int CmIrSec(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const double v = CtrlDouble(panel, control);
    // Compared as float because Konf holds a float: 1.2 as a double differs from the stored 1.2f
    // and would count as a change each time.
    if (Usable(v) && static_cast<float>(v) != Konf.IrSec()) {
        Konf.setIrSec(static_cast<float>(v));
        RescaleLimits();
    }
    SetCtrlVal(panel, control, static_cast<double>(Konf.IrSec()));
    StoreRatios();
    return 0;
}

int CmReadDescr(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string text;
    GetCtrlVal(panel, control, text);
    Konf.setDescriptionText(text);
    // Shows what Konf returns, not what was typed, so the box agrees with the stored text.
    ResetTextBox(panel, control, Konf.DescriptionText().c_str());
    return 0;
}

int CmSelDevBaudrate(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    Konf.setCommByte(static_cast<uint8_t>((Konf.CommByte() & 0xF8) | (v & 0x07)));
    return 0;
}

int CmSelDevParity(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    // CommByte holds the baud rate in bits 0 to 2 and the parity in bits 3 and 4; each of the two
    // callbacks leaves the other's bits alone. Parity 2 turns 0x02 into 0x12.
    Konf.setCommByte(static_cast<uint8_t>((Konf.CommByte() & ~0x18) | ((v & 0x03) << 3)));
    return 0;
}

int CmSelDeviceAddr(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    // A number outside 1 to 247 leaves the stored address unchanged.
    if (v >= 1 && v <= 247) Konf.setAddress(static_cast<uint8_t>(v));
    return 0;
}

int CmSelFreq(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    // The low four bits are replaced as a whole by 2 or 4, the upper four, with the lock in bit 7,
    // are kept. ShowAll needs only bit 1 to tell the two choices apart.
    Konf.setFreq(static_cast<uint8_t>((Konf.Freq() & 0xF0) | (v == 0 ? 2 : 4)));
    return 0;
}

int CmLockFreq(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    Konf.setFreq(static_cast<uint8_t>((Konf.Freq() & 0x7F) | (v ? 0x80 : 0)));
    ActivateObjects();
    ShowAll();
    return 0;
}

// ---------------------------------------------------------------- agreement

namespace {

// A control that cannot be read counts as a mismatch. The tolerance absorbs float rounding:
// 0.000001 for values up to 1, in proportion above that, so 0.0005 at 500.
bool shows(int ctrl, double expected) {
    double v = 0.0;
    if (GetCtrlVal(MainPanel, ctrl, &v) < 0) return false;
    return std::fabs(v - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

}  // namespace

// Changes nothing and stops at the first difference. It covers network type, ratios, serial
// settings, interval and digital outputs; the mean-value and min/max slots are not compared.
bool PanelShowsRecord() {
    const DeviceConfig& k = Konf;
    const double u = k.UrPrim() < 1000.0f ? k.UrPrim() : k.UrPrim() / 1000.0f;
    const double i = k.IrPrim() < 1000.0f ? k.IrPrim() : k.IrPrim() / 1000.0f;
    if (!shows(6, k.System() & 0x1F) || !shows(7, u) || !shows(10, k.UrSec()) || !shows(18, i) ||
        !shows(17, k.IrSec()))
        return false;
    if (!shows(97, k.Address()) || !shows(92, k.CommByte() & 0x07) || !shows(93, (k.CommByte() >> 3) & 0x03))
        return false;
    if (!shows(70, k.EnergyControl() & 0x3F)) return false;
    for (int o = 0; o < 2; ++o) {
        const int f = DigoutFunc(o);
        if (!shows(dout_func[o], f)) return false;
        // The code of an output is compared only for function 3; for the others the function alone
        // has to agree.
        if (f == 3 && !shows(dout_ctrl[o][0], k.Digout(o))) return false;
    }
    return true;
}

}  // namespace kolv
