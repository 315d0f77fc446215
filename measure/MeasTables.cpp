// The tables of the measurements window.

#include "measure/MeasTables.h"

#include "runtime/files/fmt.h"
#include "runtime/ui/userint.h"

namespace kolv {

const MeasValueRow msd[MeasValueRows] = {
    // control, shown for 1..5, ScaleGroup
    {27, "11100", ScaleVoltage},        //  0 U
    {27, "00001", ScaleVoltage},        //  1 U1N
    {26, "00001", ScaleVoltage},        //  2 U2N
    {52, "00001", ScaleVoltage},        //  3 U3N
    {25, "00011", ScaleVoltage},        //  4 U12
    {15, "00011", ScaleVoltage},        //  5 U23
    {16, "00011", ScaleVoltage},        //  6 U31
    {24, "11100", ScaleCurrent},        //  7 I
    {24, "00011", ScaleCurrent},        //  8 I1
    {22, "00011", ScaleCurrent},        //  9 I2
    {19, "00011", ScaleCurrent},        // 10 I3
    {23, "11100", ScaleCurrent},        // 11 Iavg
    {23, "00011", ScaleCurrent},        // 12 I1avg
    {21, "00011", ScaleCurrent},        // 13 I2avg
    {20, "00011", ScaleCurrent},        // 14 I3avg
    {17, "00001", ScaleCurrent},        // 15 IN (or the current unbalance)
    {47, "00001", ScaleActivePower},    // 16 P1
    {46, "00001", ScaleActivePower},    // 17 P2
    {45, "00001", ScaleActivePower},    // 18 P3
    {37, "11111", ScaleActivePower},    // 19 P
    {44, "00001", ScaleReactivePower},  // 20 Q1
    {39, "00001", ScaleReactivePower},  // 21 Q2
    {38, "00001", ScaleReactivePower},  // 22 Q3
    {34, "11111", ScaleReactivePower},  // 23 Q
    {36, "00001", ScaleApparentPower},  // 24 S1
    {35, "00001", ScaleApparentPower},  // 25 S2
    {33, "00001", ScaleApparentPower},  // 26 S3
    {31, "11111", ScaleApparentPower},  // 27 S
    {48, "11111", ScaleFrequency},      // 28 F
    {32, "00001", ScalePowerFactor},    // 29 PF1
    {30, "00001", ScalePowerFactor},    // 30 PF2
    {29, "00001", ScalePowerFactor},    // 31 PF3
    {28, "11111", ScalePowerFactor},    // 32 PF
    {51, "00011", ScaleVoltage},        // 33 Umean
    {18, "00011", ScaleCurrent},        // 34 Imean
    {50, "00001", ScaleVoltage},        // 35 UNE
};

const MeasObjRow obj[MeasObjRows] = {
    // rows 0..37: labels and unit texts
    {10, "11111"}, {12, "01111"}, {13, "01111"}, {14, "10101"}, {8, "00001"},
    {9, "00001"}, {84, "00001"}, {69, "10001"}, {78, "00011"}, {82, "00011"},
    {71, "00011"}, {81, "00011"}, {75, "00011"}, {72, "00011"}, {70, "10001"},
    {73, "00001"}, {76, "00001"}, {6, "01111"}, {5, "01111"}, {3, "10101"},
    {68, "10001"}, {77, "00011"}, {83, "00001"}, {79, "00011"}, {74, "00001"},
    {80, "00011"}, {87, "00001"}, {86, "11110"}, {67, "11101"}, {65, "00011"},
    {66, "00001"}, {64, "00011"}, {57, "00001"}, {63, "00011"}, {62, "11111"},
    {60, "00011"}, {59, "00011"}, {55, "00001"},
    // rows 38..62: value controls
    {27, "11101"}, {25, "00011"},
    {26, "00001"}, {15, "00011"}, {52, "00001"}, {16, "00011"}, {24, "11111"},
    {23, "11111"}, {22, "00011"}, {21, "00011"}, {19, "00011"}, {20, "00011"},
    {17, "00001"}, {47, "00001"}, {46, "00001"}, {45, "00001"}, {44, "00001"},
    {39, "00001"}, {38, "00001"}, {36, "00001"}, {35, "00001"}, {33, "00001"},
    {32, "00001"}, {30, "00001"}, {29, "00001"},
    // rows 63..68: the extended model's Umean, UNE, Imean with their units
    {51, "00011"}, {50, "00001"}, {56, "00011"}, {54, "00001"}, {18, "00011"},
    {61, "00011"},
};

int AnschlIx(int networkType) {
    switch (networkType) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: return networkType + 1;
        case 19: return 4;
        case 20: return 5;
        default: return 1;
    }
}

bool ShownFor(const char (&shown)[NumConnections + 1], int anschlIx) {
    if (anschlIx < 1 || anschlIx > NumConnections) return false;
    return shown[anschlIx - 1] == '1';
}

bool MsdShown(int i, int anschlIx) {
    if (i < 0 || i >= MeasValueRows) return false;
    return ShownFor(msd[i].shown, anschlIx);
}

bool ObjFlag(int r, int anschlIx) {
    if (r < 0 || r >= MeasObjRows) return false;
    return ShownFor(obj[r].shown, anschlIx);
}

// The separator lines that only close off the extended model's Umean, UNE
// and Imean rows, with the connection indexes they do that for: on the basic
// model, which hides those rows, they would frame empty space.
namespace {
const MeasObjRow extendedFrames[] = {
    {80, "00011"},  // LL_LINE above Umean
    {77, "00011"},  // IMEAN_LINE above Imean
    {84, "00001"},  // IN_FRAME below Imean
    {75, "00010"},  // I_LINE, with no IN row below it
};

bool ExtendedFrame(int control, int anschlIx) {
    for (const MeasObjRow& f : extendedFrames)
        if (f.control == control && ShownFor(f.shown, anschlIx)) return true;
    return false;
}
}  // namespace

bool ObjVisible(int r, int anschlIx, int devType) {
    if (!ObjFlag(r, anschlIx)) return false;
    if (devType == 1) return true;
    return r < ObjExtendedFirst && !ExtendedFrame(obj[r].control, anschlIx);
}

ObjUnit ObjUnitOf(int r) {
    if ((r >= 28 && r <= 33) || r == 65 || r == 66) return ObjUnit::Voltage;
    if ((r >= 34 && r <= 37) || r == 68) return ObjUnit::Current;
    return ObjUnit::None;
}

void SetUnitCaption(int panel, int control, const char* quantity, const char* unit) {
    char text[32];
    Fmt(text, "%s<%s%s", quantity, unit);
    SetCtrlVal(panel, control, text);
}

void ClearValueRows(int panel, const MeasValueRow* rows, int n, int anschlIx) {
    for (int i = 0; i < n; ++i)
        if (ShownFor(rows[i].shown, anschlIx)) SetCtrlVal(panel, rows[i].control, "");
}

void ShowObjRows(int panel, const MeasObjRow* rows, int n, int anschlIx, int devType,
                 bool (*visible)(int r, int anschlIx, int devType), ObjUnit (*unitOf)(int r)) {
    for (int r = 0; r < n; ++r) {
        SetCtrlAttribute(panel, rows[r].control, ATTR_VISIBLE, visible(r, anschlIx, devType) ? 1 : 0);
        if (!ShownFor(rows[r].shown, anschlIx)) continue;
        switch (unitOf(r)) {
            case ObjUnit::Voltage: SetCtrlVal(panel, rows[r].control, Einh[ScaleVoltage]); break;
            case ObjUnit::Current: SetCtrlVal(panel, rows[r].control, Einh[ScaleCurrent]); break;
            case ObjUnit::None: break;
        }
    }
}

void ShowValueRows(int panel, const MeasValueRow* rows, int count, const float* values, int anschlIx,
                   int numbering, int status) {
    for (int i = 0; i < count; ++i)
        if (ShownFor(rows[i].shown, anschlIx))
            ShowReading(status, i, values[i], rows[i].group, panel, rows[i].control, numbering);
}

}  // namespace kolv
