// The mean-value window and its tables.

#include "measure/MeanVal.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/DeviceConfig.h"
#include "app/MainPanel.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/MeasDisp.h"
#include "measure/Scaling.h"
#include "measure/WindowCommon.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {
// The codes each wiring class offers, as lists; pmgr is built from them.
struct MeanAvail {
    // One row per wiring class, one flag per code. The zero initialiser makes a code unavailable
    // unless a list in the constructor names it, and since the object is constexpr, a listed code
    // of MeanCodeCount or more fails to compile.
    uint8_t t[3][MeanCodeCount] = {};
    constexpr MeanAvail() {
        for (int m : {0, 6, 25, 29, 40, 43}) t[0][m] = 1;
        for (int m : {3, 4, 5, 6, 7, 8, 25, 29, 31, 32, 40, 41, 42, 43, 44, 45}) t[1][m] = 1;
        for (int m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 21, 22, 23, 25, 26, 27, 28, 29, 31, 32, 33, 39, 40, 41, 42, 43,
                      44, 45, 50, 51, 52, 54, 55, 56, 58, 59, 60, 62, 63, 64})
            t[2][m] = 1;
    }
};
constexpr MeanAvail meanAvail;
}  // namespace

// A reference to the table inside meanAvail, not a copy, so a new code is added in the lists of
// the constructor. The first index is the wiring class, the second the code.
const uint8_t (&pmgr)[3][MeanCodeCount] = meanAvail.t;

// code        wiring class 0, 1, 2                   ScaleGroup
const MeanValueName mt1[MeanNameRows] = {
    /*  0 */ {{"U",      "",        "U1N"   }, 0},
    /*  1 */ {{"",       "",        "U2N"   }, 0},
    /*  2 */ {{"",       "",        "U3N"   }, 0},
    /*  3 */ {{"",       "U12",     "U12"   }, 0},
    /*  4 */ {{"",       "U23",     "U23"   }, 0},
    /*  5 */ {{"",       "U31",     "U31"   }, 0},
    /*  6 */ {{"I",      "I1",      "I1"    }, 1},
    /*  7 */ {{"",       "I2",      "I2"    }, 1},
    /*  8 */ {{"",       "I3",      "I3"    }, 1},
    /*  9 */ {{"",       "",        ""      }, 0},
    /* 10 */ {{"",       "",        ""      }, 0},
    /* 11 */ {{"",       "",        ""      }, 0},
    /* 12 */ {{"",       "",        "IN"    }, 1},
    /* 13 */ {{"",       "",        ""      }, 0},
    /* 14 */ {{"",       "",        ""      }, 0},
    /* 15 */ {{"",       "",        ""      }, 0},
    /* 16 */ {{"",       "",        ""      }, 0},
    /* 17 */ {{"",       "",        ""      }, 0},
    /* 18 */ {{"",       "",        ""      }, 0},
    /* 19 */ {{"",       "",        ""      }, 0},
    /* 20 */ {{"",       "",        ""      }, 0},
    /* 21 */ {{"",       "",        "S1"    }, 4},
    /* 22 */ {{"",       "",        "S2"    }, 4},
    /* 23 */ {{"",       "",        "S3"    }, 4},
    /* 24 */ {{"",       "",        ""      }, 0},
    /* 25 */ {{"F",      "F",       "F"     }, 5},
    /* 26 */ {{"",       "",        "PF1"   }, 6},
    /* 27 */ {{"",       "",        "PF2"   }, 6},
    /* 28 */ {{"",       "",        "PF3"   }, 6},
    /* 29 */ {{"PF",     "PF",      "PF"    }, 6},
    /* 30 */ {{"",       "",        ""      }, 0},
    /* 31 */ {{"",       "",        "Umean" }, 0},
    /* 32 */ {{"",       "",        "Imean "}, 1},
    /* 33 */ {{"",       "",        "UNE"   }, 0},
    /* 34 */ {{"",       "",        ""      }, 0},
    /* 35 */ {{"",       "",        ""      }, 0},
    /* 36 */ {{"",       "",        ""      }, 0},
    /* 37 */ {{"",       "",        ""      }, 0},
    /* 38 */ {{"",       "",        ""      }, 0},
    /* 39 */ {{"",       "",        "unb.U" }, 7},
    /* 40 */ {{"THD U",  "THD U12", "THD U1"}, 7},
    /* 41 */ {{"",       "THD U23", "THD U2"}, 7},
    /* 42 */ {{"",       "THD U31", "THD U3"}, 7},
    /* 43 */ {{"THD I",  "THD I1",  "THD I1"}, 7},
    /* 44 */ {{"",       "THD I2",  "THD I2"}, 7},
    /* 45 */ {{"",       "THD I3",  "THD I3"}, 7},
    /* 46 */ {{"",       "",        ""      }, 2},
};


// The bounds are tested before pmgr is indexed, so a code or class outside the table gives false.
// Example: code 7 is false for class 0 and true for classes 1 and 2.
bool MeanCodeAvailable(int w, int m) { return w >= 0 && w < 3 && m >= 0 && m < MeanCodeCount && pmgr[w][m]; }

// ---- control tables of PnlMeanExt ------------------------------------------------

const int pdsp[25] = {152, 146, 141, 136, 131, 150, 144, 139, 134, 129, 148, 142, 137,
                      132, 127, 151, 145, 140, 135, 130, 149, 143, 138, 133, 128};
const int ptrnd[5] = {157, 155, 153, 156, 154};
// Entries 0 to 4 show the largest values of the five power quantities, entries 5 to 9 the
// smallest, in the order of PowerIntMinMax.
const int pmm[10] = {126, 124, 122, 125, 123, 121, 119, 117, 120, 118};
const int mval[18] = {96, 94, 93, 91, 90, 61, 58, 57, 56, 89, 88, 87, 86, 85, 55, 54, 53, 52};
// The same split for the slots: entry k is the largest value of slot k, entry 9 + k its smallest.
const int mmm[18] = {84, 83, 82, 81, 80, 51, 50, 49, 48, 78, 77, 76, 75, 74, 46, 45, 44, 43};
const int slotName[9] = {79, 73, 104, 105, 106, 47, 42, 70, 71};
const PowerLabel lint[5] = {{109, ScaleActivePower},
                            {108, ScaleActivePower},
                            {169, ScaleReactivePower},
                            {170, ScaleReactivePower},
                            {171, ScaleApparentPower}};
const int headerCtrl[5][3] = {{168, 103, 69}, {158, 97, 62}, {63, 39, 63}, {165, 65, 40}, {107, 72, 41}};
// The reset boxes run the other way round from pmm: entries 0 to 4 reset the smallest values (word
// 1), entries 5 to 9 the largest (word 2). The two halves of mres follow the same order.
const int pres[10] = {3, 6, 8, 5, 7, 10, 12, 14, 11, 13};
const int mres[18] = {15, 16, 17, 18, 19, 26, 27, 28, 29, 21, 22, 23, 24, 25, 30, 31, 32, 33};
const int adsp[15] = {24, 21, 18, 15, 11, 22, 19, 16, 13, 9, 17, 14, 10, 8, 7};

// Scale group of each slot value, set by InitMeanDisp for slots k and 9 + k alike. An unused slot
// keeps whatever was there, so readers must test the slot's code before using its entry.
int Mean_Skal[18];
// Extremes reset from this program, one bit each: word 1 for smallest values, word 2 for largest.
// Bits 0 to 4 are the power quantities, bits 5 to 13 the slots.
unsigned short ResetMinMaxSave[3];

namespace {

// Item 0 of main-panel ring 102: the name of a slot not in use.
constexpr int UnusedSlotItem = 0;

// The per-phase power ranges: first code, the ring-6 item value of its name
// (and the one used while DispMode bit 7 shows reactive power as inc/out),
// and the ScaleGroup of its unit.
struct PhasePowerRange {
    int first;
    int itemValue;
    int itemValueIncOut;
    int unitGroup;
};
// Each row covers three consecutive codes, one per phase. Example: code 59 falls in the row
// starting at 58 and is phase 2. The ring item differs with the inc/out display in the two
// reactive rows, where it is one higher.
const PhasePowerRange PhasePowers[4] = {
    {50, 50, 50, ScaleActivePower},
    {54, 54, 54, ScaleActivePower},
    {58, 58, 59, ScaleReactivePower},
    {62, 62, 63, ScaleReactivePower},
};

constexpr uint8_t DispModeIncOut = 0x80;  // reactive quantities as inc/out
constexpr uint8_t FreqUnbalanceI = 0x40;  // the device shows the current unbalance in place of IN
constexpr int CodeIN = 12;
constexpr int CodeFrequency = 25;

// Looks at Lese, whose codes InitMeanDisp has already cleared of those the wiring lacks. k must be
// 0 to MeanSlots - 1.
bool SlotInUse(int k) { return Lese.MeanMeas()[k] != MeanSlotUnused; }

int LayoutTimer() { return Lese.DevType() == 1 ? int{MEANX_TIMER} : int{MEANB_TIMER}; }


// The format must hold exactly two %s, label first and unit second. Text beyond 63 characters is
// cut off.
void SetLabelCtrl(int panel, int control, const char* label, const char* unit, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, label, unit);
    SetCtrlVal(panel, control, text);
}

// The "----" of a largest or smallest value that is not a reading: the
// device reports a smallest value above the largest while it has recorded
// none since its own reset, unless this program reset that extreme.
void ShowExtreme(int panel, int control, MinMaxShow show) {
    // Called after CheckMeas has written the number, which therefore stays when the rule says
    // Number. In the reverse order the number would overwrite the dashes.
    if (show == MinMaxShow::Number) return;
    if (show == MinMaxShow::DashesNormal) {
        SetCtrlAttribute(panel, control, ATTR_VALUE_TEXT_COLOR, VAL_BLACK);
        SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_BLACK);
        SetCtrlAttribute(panel, control, ATTR_TEXT_BOLD, 0);
    }
    SetCtrlVal(panel, control, "----");
}

}  // namespace

// Example with largest 100 and smallest 200: unmarked and not reset gives Dashes, unmarked but
// reset gives Number. Once CheckMeas has marked the value the saved reset no longer counts: the
// frequency gets DashesNormal, other quantities Number.
MinMaxShow MinMaxRule(bool smallestAboveLargest, bool resetSaved, bool marked, bool frequency) {
    if (!smallestAboveLargest) return MinMaxShow::Number;
    if (!marked) return resetSaved ? MinMaxShow::Number : MinMaxShow::Dashes;
    return frequency ? MinMaxShow::DashesNormal : MinMaxShow::Number;
}

// The per-phase powers are tried first because their codes lie beyond the rows of mt1; their names
// come from a ring on the background panel. Other codes take name and group from mt1. The returned
// group later selects divisor and decimals through Mean_Skal.
MeanSlotText MeanSlotLabel(int bkgnd, int m, int w, uint8_t dispMode, uint8_t freq) {
    MeanSlotText t{};
    const bool incOut = (dispMode & DispModeIncOut) != 0;
    for (const PhasePowerRange& r : PhasePowers) {
        if (m < r.first || m > r.first + 2) continue;
        int index = -1;
        char label[64] = "";
        // If the ring has no item with this value, the label stays empty and the text is just a
        // space and the unit.
        if (GetIndexFromValue(bkgnd, BkgndMeanTexts, &index, incOut ? r.itemValueIncOut : r.itemValue) >= 0)
            GetLabelFromIndex(bkgnd, BkgndMeanTexts, index, label);
        // The second character becomes the phase digit: code 51 in the row starting at 50 gives
        // '1' + 1, so '2'. A shorter label is left alone, as index 1 would then be its terminator
        // or lie behind it.
        if (std::strlen(label) >= 2) label[1] = static_cast<char>('1' + (m - r.first));
        std::snprintf(t.text, sizeof t.text, "%s %s", label, Einh[r.unitGroup]);
        // The group comes from the shared per-phase row, not from r.unitGroup, which serves the
        // unit text alone. CmReadAverageKolt substitutes the same row for these codes.
        t.group = mt1[MeanPhasePowerRow].group;
        return t;
    }
    if (m < 0 || m >= MeanNameRows || w < 0 || w > 2) return t;  // no name, group 0
    const char* name = (w == WiringFourWire && (freq & FreqUnbalanceI) && m == CodeIN) ? "Unb.I" : mt1[m].name[w];
    const int g = mt1[m].group;
    // Apparent power and power factor get their unit without brackets, the other groups with them,
    // so code 25 reads F followed by its unit in brackets.
    std::snprintf(t.text, sizeof t.text, (g == ScaleApparentPower || g == ScalePowerFactor) ? "%s %s" : "%s [%s]",
                  name, Einh[g]);
    t.group = g;
    return t;
}

void InitMeanDisp() {
    const int panel = meandisp;

    // 1. On a bus, the device's address in the title.
    TitleWithBusAddress(panel);

    // 2.
    InitAnzeige();
    const int w = Netzart(Lese);

    // 3. The basic model: the interval values only.
    if (Lese.DevType() != 1) {
        // This layout has no slots or extremes to prepare, so after its three captions and its
        // timer the function is done. The MEANX controls used further down belong to the other
        // layout.
        SetLabelCtrl(panel, MEANB_P_CAPTION, "Pint", Einh[ScaleActivePower], "%s %s");
        SetLabelCtrl(panel, MEANB_Q_CAPTION, "Qint", Einh[ScaleReactivePower], "%s %s");
        SetLabelCtrl(panel, MEANB_S_CAPTION, "Sint", Einh[ScaleApparentPower], "%s %s");
        SetCtrlAttribute(panel, MEANB_TIMER, ATTR_ENABLED, 1);
        SetCtrlAttribute(panel, MEANB_TIMER, ATTR_INTERVAL, 0.0);
        return;
    }

    // 4. A code the wiring lacks (or no code at all) counts as not in use.
    uint8_t* codes = Lese.MeanMeas();
    // The codes are changed in Lese itself, so the refresh and the reset see the same slots as in
    // use. Example: with wiring class 0, code 7 becomes MeanSlotUnused, while code 6 stays.
    for (int k = 0; k < MeanSlots; ++k)
        if (codes[k] != MeanSlotUnused && !MeanCodeAvailable(w, codes[k])) codes[k] = MeanSlotUnused;

    // 5. Headers.
    char label[64];
    for (int r = 0; r < 5; ++r) {
        // Emptied on each pass so that a failed lookup leaves the header blank instead of
        // repeating the previous one.
        label[0] = '\0';
        GetLabelFromIndex(BkgndPanel, BkgndMeanTexts, r, label);
        for (int c : headerCtrl[r]) SetCtrlVal(panel, c, label);
    }

    // 6. Power quantities with their units.
    const bool incOut = (Lese.DispMode() & DispModeIncOut) != 0;
    for (int q = 0; q < 5; ++q) {
        // Quantities 0 to 3 use ring items 5 to 8, with 9 and 10 replacing 7 and 8 in the inc/out
        // display. Quantity 4 would land on 9 by the sum and is therefore set to 11 explicitly.
        int item = 5 + q;
        if (incOut && (q == 2 || q == 3)) item = 7 + q;  // 9 and 10
        if (q == 4) item = 11;
        label[0] = '\0';
        GetLabelFromIndex(BkgndPanel, BkgndMeanTexts, item, label);
        SetLabelCtrl(panel, lint[q].control, label, Einh[lint[q].group], "%s %s");
    }

    // 7. Slots.
    for (int k = 0; k < MeanSlots; ++k) {
        const int m = codes[k];
        if (m == MeanSlotUnused) {
            label[0] = '\0';
            GetLabelFromIndex(MainPanel, MainRingMeans, UnusedSlotItem, label);
            SetCtrlVal(panel, slotName[k], label);
            // An unused slot has six controls to dim: two values, two extremes and their two reset
            // boxes. The dimming matters because the refresh skips such slots and would leave them
            // looking like readings.
            for (int c : {mval[k], mval[9 + k], mmm[k], mmm[9 + k], mres[k], mres[9 + k]})
                SetCtrlAttribute(panel, c, ATTR_DIMMED, 1);
            continue;
        }
        const MeanSlotText t = MeanSlotLabel(BkgndPanel, m, w, Lese.DispMode(), Lese.Freq());
        // Values k and 9 + k belong to the same slot and so share its scale group.
        Mean_Skal[k] = Mean_Skal[9 + k] = t.group;
        SetCtrlVal(panel, slotName[k], t.text);
    }

    // 8. The first refresh at once.
    SetCtrlAttribute(panel, MEANX_TIMER, ATTR_ENABLED, 1);
    // An interval of zero makes the timer tick at once; CmReadAverageKolt then sets the regular
    // interval.
    SetCtrlAttribute(panel, MEANX_TIMER, ATTR_INTERVAL, 0.0);
}

int CmReadAverage(int panel, int control, int event, void*, int, int) {
    // Set before the event is examined, so the zero interval from InitMeanDisp or the short one
    // after a reset lasts for a single tick.
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, MeanRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;

    SetCtrlVal(panel, MEANB_LED, 1);
    status = Read(Lese, ReadPowerInt, 0);
    // The wait for a reply can run the event loop, and the window may be closed during it. In that
    // case no control of the panel may be touched, not even the LED.
    if (!LiveWindowOpen(panel)) return status;
    // The status is handed on with each value, so a failed read also passes through this loop and
    // needs no separate branch.
    for (int i = 0; i < 15; ++i)
        ShowReading(status, 0, PowerInt[i], ScaleActivePower, panel, adsp[i], NumberingMeanValues);
    SetCtrlVal(panel, MEANB_LED, 0);
    return status;
}

// The refresh has two independent halves, power intervals and slots. In each half a telegram is
// sent after the one before succeeded, and values are shown when all of that half arrived.
// Otherwise the whole half is shown as disturbed, so old and new values do not mix.
int CmReadAverageKolt(int panel, int control, int event, void*, int, int) {
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, MeanRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;
    SetCtrlVal(panel, MEANX_LED, 1);

    // 2. The power intervals, their trends and extremes.
    status = Read(Lese, ReadPowerIntExt, 0);
    if (!LiveWindowOpen(panel)) return status;
    if (status) {
        status = Read(Lese, ReadPowerIntTrnd, 0);
        if (!LiveWindowOpen(panel)) return status;
    }
    if (status) {
        status = Read(Lese, ReadPowerIntMinMax, 0);
        if (!LiveWindowOpen(panel)) return status;
    }

    // One divisor and one number of decimals serve all five quantities, reactive and apparent
    // power included.
    const float div = Skalierung[ScaleActivePower];
    const int dec = Stellen[ScaleActivePower];
    if (status) {
        // 3.
        for (int q = 0; q < 5; ++q) CheckMeas(0, PowerIntTrnd[q], div, dec, panel, ptrnd[q], NumberingMeanValues);
        for (int i = 0; i < 25; ++i) CheckMeas(0, PowerInt[i], div, dec, panel, pdsp[i], NumberingMeanValues);
        for (int i = 0; i < 10; ++i) {
            // The result tells whether CheckMeas marked the value, which MinMaxRule needs.
            // Example: i = 7 is the smallest value of quantity 2, so entries 7 and 2 are compared
            // and bit 2 of saved word 1 is tested.
            const int marked = CheckMeas(0, PowerIntMinMax[i], div, dec, panel, pmm[i], NumberingMeanValues);
            const int q = i % 5;
            const unsigned short saved = ResetMinMaxSave[i < 5 ? 2 : 1];
            // The frequency exception belongs to the slots only: code 0 here.
            ShowExtreme(panel, pmm[i],
                        MinMaxRule(PowerIntMinMax[5 + q] > PowerIntMinMax[q], (saved & (1u << q)) != 0, marked != 0,
                                   false));
        }
    } else {
        // 4.
        for (int c : ptrnd) Meas_Disturbed(panel, c);
        for (int c : pdsp) Meas_Disturbed(panel, c);
        for (int c : pmm) Meas_Disturbed(panel, c);
    }

    // 5. The slots, whatever the intervals gave.
    status = Read(Lese, ReadAvgTrend, 0);
    // The status has been overwritten by the slot read, so the value returned at the end reports
    // the slots, not the power intervals.
    if (!LiveWindowOpen(panel)) return status;
    if (status) {
        status = Read(Lese, ReadAvgMinMax, 0);
        if (!LiveWindowOpen(panel)) return status;
    }

    const uint8_t* codes = Lese.MeanMeas();
    if (status) {
        // 6.
        for (int i = 0; i < 18; ++i) {
            // Both halves of the 18 values map to the nine slots: i = 4 and i = 13 are both slot
            // 4.
            const int m = codes[i % 9];
            if (m == MeanSlotUnused) continue;
            // Codes above 45 are the per-phase powers, which share one row for the check. Code 58,
            // for instance, is passed as MeanPhasePowerRow.
            const int code = m > 45 ? MeanPhasePowerRow : m;
            // Relies on InitMeanDisp having run for this panel, since the group is not derived
            // again here.
            const int g = Mean_Skal[i];
            CheckMeas(code, AvgTrend[i], Skalierung[g], Stellen[g], panel, mval[i], NumberingMeanValues);
        }
        for (int i = 0; i < 18; ++i) {
            const int k = i % 9;
            const int m = codes[k];
            if (m == MeanSlotUnused) continue;
            const int code = m > 45 ? MeanPhasePowerRow : m;
            const int g = Mean_Skal[i];
            const int marked = CheckMeas(code, AvgMinMax[i], Skalierung[g], Stellen[g], panel, mmm[i],
                                         NumberingMeanValues);
            // The slot bits start at bit 5, behind the five power quantities. Slot 3 tests 0x20 <<
            // 3 = 0x100, which is bit 8, the one ResetMeanValues sets for j = 8.
            const unsigned short saved = ResetMinMaxSave[i < 9 ? 2 : 1];
            ShowExtreme(panel, mmm[i],
                        MinMaxRule(AvgMinMax[9 + k] > AvgMinMax[k], (saved & (0x20u << k)) != 0, marked != 0,
                                   m == CodeFrequency));
        }
    } else {
        // 7.
        for (int i = 0; i < 18; ++i) {
            // Unused slots stay dimmed and are not marked as disturbed, as nothing was to be read
            // for them.
            if (codes[i % 9] == MeanSlotUnused) continue;
            Meas_Disturbed(panel, mval[i]);
            Meas_Disturbed(panel, mmm[i]);
        }
    }

    SetCtrlVal(panel, MEANX_LED, 0);
    return status;
}

int ResetMeanValues(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // A reset clicked while a refresh waits for its reply would not be sent
    // (one request at a time): leave the boxes and the saved words as they are.
    if (RequestPending()) return 0;
    const int timer = LayoutTimer();
    // Stopped while the boxes are collected and the request is written, so that no refresh tick
    // starts in between.
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 0);

    // The words must start at zero because take can only add bits; a leftover bit would reset an
    // extreme nobody ticked.
    ResetMinMax[0] = ResetMinMax[1] = ResetMinMax[2] = 0;
    // Reads box c into bit of word, clearing the box.
    auto take = [panel](int c, uint16_t& word, int bit) {
        // Stays 0 if the box cannot be read, so such a box does not request a reset.
        int ticked = 0;
        GetCtrlVal(panel, c, &ticked);
        SetCtrlVal(panel, c, 0);
        if (ticked) word = static_cast<uint16_t>(word | (1u << bit));
    };
    // Five quantities and nine slots make 14 bits. Example: j = 7 is slot 2, whose boxes mres[2]
    // and mres[11] set bit 7 in words 1 and 2.
    for (int j = 0; j < 14; ++j) {
        if (j < 5) {
            take(pres[j], ResetMinMax[1], j);
            take(pres[5 + j], ResetMinMax[2], j);
        } else if (SlotInUse(j - 5)) {
            take(mres[j - 5], ResetMinMax[1], j);
            take(mres[4 + j], ResetMinMax[2], j);
        }
    }

    Write(Lese, WriteResetMean, 1, 0);
    // Added to the earlier resets rather than replacing them: a saved 0x0001 and a new 0x0020 give
    // 0x0021, so the first extreme still counts as reset by this program.
    for (int j = 0; j < 3; ++j) ResetMinMaxSave[j] = static_cast<unsigned short>(ResetMinMaxSave[j] | ResetMinMax[j]);

    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
    // Brings the next refresh forward so the effect of the reset shows soon; that tick restores
    // the regular interval.
    SetCtrlAttribute(panel, timer, ATTR_INTERVAL, MeanResetInterval);
    return 0;
}

// Copies the state of the clicked box to the others, so it clears them as well as ticking them.
// Nothing is sent until ResetMeanValues collects the boxes.
int CmResAllMean(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    for (int c : pres) SetCtrlVal(panel, c, v);
    for (int k = 0; k < MeanSlots; ++k) {
        // Boxes of unused slots are dimmed and are left out here, just as the reset leaves them
        // out.
        if (!SlotInUse(k)) continue;
        SetCtrlVal(panel, mres[k], v);
        SetCtrlVal(panel, mres[9 + k], v);
    }
    return 0;
}

int CmPrintMeanValues(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Prints the active panel rather than the one passed to the callback. The date, time and print
    // button are those of the extended layout.
    PrintLiveWindow(GetActivePanel(), MEANX_DATE, MEANX_TIME, MEANX_PRINT);
    return 0;
}

int CmMeanDone(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The timer is picked by the same device type test that chose the layout in InitMeanDisp, so
    // the one that was started is the one handed over.
    CloseLiveWindow(panel, panel, LayoutTimer());
    return 0;
}

// Works on Konf, the configuration being edited, whereas the window above works on Lese. The slot
// number is the position of the control in mean_ctrl; a control not listed there changes nothing.
int CmSelMean(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int k = 0;
    while (k < MeanSlots && mean_ctrl[k] != control) ++k;
    if (k == MeanSlots) return 0;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    uint8_t* codes = Konf.MeanMeas();
    // Selecting the same code again ends here and spares the update of the whole display.
    if (codes[k] == v) return 0;
    codes[k] = static_cast<uint8_t>(v);
    if (v == MeanSlotUnused) {
        // A slot without a quantity cannot stay ticked in its lmean_ctrl box, so the tick is
        // removed along with the code.
        int logged = 0;
        GetCtrlVal(panel, lmean_ctrl[k], &logged);
        if (logged) SetCtrlVal(panel, lmean_ctrl[k], 0);
    }
    // Both calls come after the new code is stored, so that they work from the changed
    // configuration.
    ActivateObjects();
    ShowAll();
    return 0;
}

// Covers the timers of both layouts, the buttons of the window and the slot selection, which acts
// on the configuration.
void RegisterMeanValCallbacks() {
    RT_REGISTER_CALLBACK(CmReadAverage);
    RT_REGISTER_CALLBACK(CmReadAverageKolt);
    RT_REGISTER_CALLBACK(ResetMeanValues);
    RT_REGISTER_CALLBACK(CmResAllMean);
    RT_REGISTER_CALLBACK(CmPrintMeanValues);
    RT_REGISTER_CALLBACK(CmMeanDone);
    RT_REGISTER_CALLBACK(CmSelMean);
}

}  // namespace kolv
