// Display scaling and value formatting shared by the live windows.

#include "measure/Scaling.h"

#include <cmath>
#include <cstring>

#include "runtime/files/fmt.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Turns the rated values of the device into a unit, divisor and decimals per quantity, and formats
// readings with them. InitAnzeige fills these arrays from Lese; ShowReading looks up divisor and
// decimals by group and passes them through CheckMeas to FormatMeas, which decides text and
// colour, and ShowMeas, which writes them to the control. InitAnzeige must run first: until then
// the divisors are 0 and an ordinary reading comes out as "OVL". FormatMeas and DisturbedMeas
// touch no control, so they can be used without a panel.
char Einh[ScaleGroupCount][UnitTextSize];
float Skalierung[ScaleGroupCount];
int Stellen[ScaleGroupCount];
float Nennwert[5];

static_assert(ATTR_CTRL_VAL == ATTR_CTRL_VAL && ATTR_TEXT_COLOR == ATTR_TEXT_COLOR &&
              ATTR_VALUE_TEXT_COLOR == ATTR_VALUE_TEXT_COLOR && ATTR_TEXT_BOLD == ATTR_TEXT_BOLD);
static_assert(ColourMarked == VAL_RED && ColourNormal == VAL_BLACK);

namespace {

constexpr float Sqrt3 = 1.73205081f;

// Unit texts of groups 0..4 by prefix 0..3.
const char* const UnitByPrefix[5][4] = {
    {"V", "kV", "MV", "GV"},
    {"A", "kA", "MA", "GA"},
    {"[W]", "[kW]", "[MW]", "[GW]"},
    {"[var]", "[kvar]", "[Mvar]", "[Gvar]"},
    {"[VA]", "[kVA]", "[MVA]", "[GVA]"},
};

// Power-factor codes (four in a row) and frequency codes of each numbering.
struct CodeSet {
    int firstPowerFactor;
    int frequency;
    int frequency2;  // -1: none
};
// Indexed by MeasNumbering, so the order of the rows must follow that enum. The last row has to
// match the positions of the power factors and frequencies in the min/max value table.
const CodeSet CodesByNumbering[3] = {
    {29, 28, -1},  // Measurands
    {26, 25, -1},  // mean-value codes
    {35, 39, 40},  // MinMax
};

// Transformer ratio; a secondary of 0 gives the ratio 1 rather than an
// infinite ratio, so the window scales in base units instead of showing
// nothing but NaN.
float Ratio(float primary, float secondary) {
    if (secondary == 0.0f) return 1.0f;
    return primary / secondary;
}

// Unit prefix of a rated value: 832 x 1000^p up to 832 x 1000^(p+1).
int Prefix(float x) {
    // A NaN fails every comparison below and would otherwise end up with prefix 0.
    if (std::isnan(x)) return 3;
    if (x >= 832000000.0f) return 3;
    if (x >= 832000.0f) return 2;
    if (x >= 832.0f) return 1;
    return 0;
}

void SetUnit(int g, const char* text) {
    // strncpy adds no terminator when the text fills the space, so the last byte is set
    // separately.
    std::strncpy(Einh[g], text, UnitTextSize - 1);
    Einh[g][UnitTextSize - 1] = '\0';
}

}  // namespace

// Example for group 0: primary 20000 and secondary 100 with a type other than 0 or 2 give a ratio
// of 200 and a rated value of 20000. That means prefix 1 ("kV"), divisor 1000 and 3 - 4 + 3 = 2
// decimals, so the rated voltage reads 20.00.
void InitAnzeige() {
    const DeviceConfig& r = Lese;
    const int type = r.NetworkType();
    const float urSec = static_cast<float>(r.UrSec());
    const float irSec = r.IrSec();

    const float ku = Ratio(r.UrPrim(), urSec);
    const float ki = Ratio(r.IrPrim(), irSec);
    const float kp = ku * ki;

    // Secondary times ratio gives the primary value back. With a secondary of 0 the result is 0,
    // which leads to prefix 0 and 3 decimals.
    Nennwert[0] = urSec * ku;
    // The division can change the prefix: 1000 becomes 577.4 and stays in "V" with one decimal,
    // where 1000 itself would be shown in "kV".
    if (type == 0 || type == 2) Nennwert[0] = Nennwert[0] / Sqrt3;
    Nennwert[1] = irSec * ki;
    Nennwert[2] = static_cast<float>(BerechneSr(&r, 1)) * kp;
    // Active and reactive power take the rated apparent power too, so the three power groups share
    // prefix, divisor and decimals.
    Nennwert[3] = Nennwert[2];
    Nennwert[4] = Nennwert[2];

    for (int g = 0; g < 5; ++g) {
        const float x = Nennwert[g];
        const int p = Prefix(x);
        SetUnit(g, UnitByPrefix[g][p]);
        // Each prefix step moves the decimal point by three places, so 3 * p gives back the digits
        // that the divisor takes away.
        Stellen[g] = 3 - AnzahlStellen(x) + 3 * p;
        float divisor = 1.0f;
        for (int i = 0; i < p; ++i) divisor *= 1000.0f;
        Skalierung[g] = divisor;
    }

    SetUnit(ScaleFrequency, "Hz");
    SetUnit(ScalePowerFactor, "");
    SetUnit(ScalePercent, "%");
    Skalierung[ScaleFrequency] = 1.0f;
    Skalierung[ScalePowerFactor] = 1.0f;
    Skalierung[ScalePercent] = 1.0f;
    Stellen[ScaleFrequency] = 2;
    Stellen[ScalePowerFactor] = 3;
    Stellen[ScalePercent] = 1;
}

// Examples: 5 gives 0, 400 gives 2 and 20000 gives 4. The limit of 12 ends the loop for a NaN or
// an infinity, which division never brings below the bound.
int AnzahlStellen(float x) {
    int n = 0;
    while ((x > 8.32f || std::isnan(x)) && n < 12) {
        x = x / 10.0f;
        ++n;
    }
    return n;
}

// Example: secondaries of 100 and 5 give 500, which becomes about 866, or about 289 for network
// type 0. RatedI is divided by 100 first, so 500 counts as 5.
double BerechneSr(const DeviceConfig* record, int useSecondary) {
    float a, b;
    if (useSecondary != 0) {
        a = static_cast<float>(record->UrSec());
        b = record->IrSec();
    } else {
        a = static_cast<float>(record->RatedU());
        b = static_cast<float>(record->RatedI() / 100.0);
    }
    const float s = b * a;
    if (record->NetworkType() == 0) return s / 1.73205081;
    return s * 1.73205081;
}

// ---------------------------------------------------------------- formatting

bool IsPowerFactorCode(int code, int numbering) {
    // An unknown numbering has no special codes; its values are then checked only for over range.
    if (numbering < 0 || numbering > 2) return false;
    const int first = CodesByNumbering[numbering].firstPowerFactor;
    return code >= first && code < first + 4;
}

bool IsFrequencyCode(int code, int numbering) {
    if (numbering < 0 || numbering > 2) return false;
    const CodeSet& c = CodesByNumbering[numbering];
    // The test for >= 0 keeps a code of -1 from matching a numbering without a second frequency.
    return code == c.frequency || (c.frequency2 >= 0 && code == c.frequency2);
}

// The limits apply to the raw value, before the divisor. The special codes are tested before the
// general case, so a power factor of 1e31 shows "---" and not "OVL".
MeasShow FormatMeas(int code, float value, float divisor, int decimals, int numbering) {
    MeasShow s;
    int marked = 0;

    // A NaN and anything above 9e30 count as over range.
    if (value > 9e30f || std::isnan(value)) marked = 1;

    // The margin of 0.001 lets a value that is slightly beyond 1 through rounding still be shown
    // as a number.
    if (IsPowerFactorCode(code, numbering) && (value < -1.001f || value > 1.001f || std::isnan(value))) {
        marked = 1;
        Fmt(s.text, "%s<%s", "---");
    } else if (IsFrequencyCode(code, numbering) &&
               (value < 45.0f || value > 65.0f || std::isnan(value))) {
        marked = 1;
        Fmt(s.text, "%s<%s", value < 45.0f ? "< 45" : "> 65");
    } else if (marked == 1) {
        Fmt(s.text, "%s<%s", "OVL");
    }

    if (marked == 0) {
        const float v = value / divisor;
        // The bound is the widest text the value controls take, 99999999.9;
        // compared in double since the nearest single (1e8) would let a ninth
        // integer digit through. A NaN quotient (a zero divisor) is no
        // number to show either.
        if (std::fabs(static_cast<double>(v)) > 99999999.9 || std::isnan(v)) {
            Fmt(s.text, "%s<%s", "OVL");
            // Unlike the over-range case above, this one leaves marked at 0 and the colours
            // unchanged. A large negative value such as -1e31 also ends here, since the first test
            // looks only at the positive side.
            s.colour = MeasColour::Keep;
        } else {
            switch (decimals) {
                case 2: Fmt(s.text, "%s<%f[p2]", v); break;
                case 3: Fmt(s.text, "%s<%f[p3]", v); break;
                case 4: Fmt(s.text, "%s<%f[p4]", v); break;
                // Also takes 0 decimals, which InitAnzeige computes for a NaN rated value.
                default: Fmt(s.text, "%s<%f[p1]", v); break;
            }
            s.colour = MeasColour::Normal;
        }
    } else {
        s.colour = MeasColour::Marked;
    }
    s.marked = marked;
    return s;
}

MeasShow DisturbedMeas() {
    MeasShow s;
    Fmt(s.text, "%s<%s", "----");
    s.colour = MeasColour::Marked;
    s.marked = 1;
    return s;
}

void ShowMeas(int panel, int control, const MeasShow& show) {
    // Keep skips only the colours and bold; the text is written in every case.
    if (show.colour != MeasColour::Keep) {
        const bool red = show.colour == MeasColour::Marked;
        const int colour = red ? ColourMarked : ColourNormal;
        SetCtrlAttribute(panel, control, ATTR_VALUE_TEXT_COLOR, colour);
        SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, colour);
        SetCtrlAttribute(panel, control, ATTR_TEXT_BOLD, red ? 1 : 0);
    }
    SetCtrlVal(panel, control, show.text);
}

int CheckMeas(int code, float value, float divisor, int decimals, int panel, int control, int numbering) {
    const MeasShow show = FormatMeas(code, value, divisor, decimals, numbering);
    ShowMeas(panel, control, show);
    return show.marked;
}

void Meas_Disturbed(int panel, int control) { ShowMeas(panel, control, DisturbedMeas()); }

int ShowReading(int status, int code, float value, int group, int panel, int control, int numbering) {
    if (status) return CheckMeas(code, value, Skalierung[group], Stellen[group], panel, control, numbering);
    Meas_Disturbed(panel, control);
    return 0;
}

}  // namespace kolv
