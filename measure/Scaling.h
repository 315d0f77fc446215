#pragma once
// Display scaling and value formatting shared by the live windows.
//
// InitAnzeige turns the configuration read from the device (Lese) into one
// display scaling per kind of quantity: a unit text with its prefix (Einh), a
// divisor (Skalierung) and a number of decimals (Stellen). CheckMeas formats
// one value with its range marks into a value control; Meas_Disturbed marks a
// value that could not be read.
//
// All arithmetic is single precision, as the device delivers its values.
//
// The formatting is split in two so other windows can use it without a
// panel: FormatMeas computes the text, the colour decision and the result;
// ShowMeas applies it to a value control.

#include "app/DeviceConfig.h"
#include "runtime/ui/userint.h"

namespace kolv {

// The kind of a displayed quantity: the index into Einh, Skalierung, Stellen.
enum ScaleGroup : int {
    ScaleVoltage = 0,
    ScaleCurrent = 1,
    ScaleActivePower = 2,
    ScaleReactivePower = 3,
    ScaleApparentPower = 4,
    ScaleFrequency = 5,
    ScalePowerFactor = 6,
    ScalePercent = 7,
};
inline constexpr int ScaleGroupCount = 8;
inline constexpr int UnitTextSize = 10;

// Rewritten completely by every InitAnzeige; valid from the first call on.
extern char Einh[ScaleGroupCount][UnitTextSize];  // unit text of each group
extern float Skalierung[ScaleGroupCount];         // divisor: shown = value / divisor
extern int Stellen[ScaleGroupCount];              // decimals
extern float Nennwert[5];                         // rated primary U, I, S, S, S

// Fills Einh, Skalierung, Stellen and Nennwert from Lese.
void InitAnzeige();

// Number of divisions by 10 until x is at most 8.32 (a NaN keeps dividing),
// at most 12.
int AnzahlStellen(float x);

// Rated apparent power: from the transformer secondaries (useSecondary not 0)
// or from the rated input values (useSecondary 0), times or divided by the
// square root of 3 by the record's network type.
double BerechneSr(const DeviceConfig* record, int useSecondary);

// ---------------------------------------------------------------- formatting

// The formatting sets the value's text (ATTR_CTRL_VAL), its two text colours
// (ATTR_TEXT_COLOR, ATTR_VALUE_TEXT_COLOR) and ATTR_TEXT_BOLD (1 while marked).
inline constexpr int ColourMarked = 0xFF0000;
inline constexpr int ColourNormal = 0x000000;

// The numberings of the value codes CheckMeas receives.
enum MeasNumbering : int {
    NumberingMeasurands = 0,  // index into Measurands
    NumberingMeanValues = 1,  // MeanValueCode of a mean-value slot
    NumberingMinMax = 2,      // index into MinMax
};

// What the value's colours become.
enum class MeasColour {
    Keep,    // leave the colours of the previous text
    Normal,  // both text colours black, not bold
    Marked,  // both text colours red, bold
};

struct MeasShow {
    char text[32] = {};
    MeasColour colour = MeasColour::Keep;
    int marked = 0;  // CheckMeas' result
};

// True when code is one of the numbering's power-factor (frequency) codes.
bool IsPowerFactorCode(int code, int numbering);
bool IsFrequencyCode(int code, int numbering);

// The text, colours and result of CheckMeas without touching a control.
MeasShow FormatMeas(int code, float value, float divisor, int decimals, int numbering);
// The red "----" of Meas_Disturbed.
MeasShow DisturbedMeas();

// Applies show to (panel, control): the colours first, then the text.
void ShowMeas(int panel, int control, const MeasShow& show);

// Formats value into (panel, control) with its range marks; returns 1 when it
// was marked as an error (red), 0 otherwise.
int CheckMeas(int code, float value, float divisor, int decimals, int panel, int control, int numbering);

// Marks (panel, control) as unreadable: red "----".
void Meas_Disturbed(int panel, int control);

// One value of a window's refresh: after a good read (status not 0) formatted
// with its range marks by CheckMeas with the scaling of ScaleGroup group, after
// a failed read marked as unreadable. CheckMeas's result, 0 after a failed read.
int ShowReading(int status, int code, float value, int group, int panel, int control, int numbering);

}  // namespace kolv
