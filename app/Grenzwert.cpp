// Limit outputs (see Grenzwert.h).

#include "app/Grenzwert.h"

#include <cmath>
#include <initializer_list>

#include "app/MainPanel.h"
#include "app/Pulsausgang.h"
#include "measure/Scaling.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

// Converts the limits of the two digital outputs between the display units a user types and the
// 16-bit raw values in Konf, and chooses units, ranges and defaults for them. Messgr100 derives
// the full scale from the measurement code and the transformer ratios, and PrefixColumn picks the
// prefix from it. GrenzwEinh and DisplayFullScale both build on that choice, so text and number
// agree. CmDigOutLimit takes an entry through LimitRaw into Konf.
enum UnitFamily { FamA, FamV, FamW, FamVar, FamVA, FamNone, FamHz, FamPct };

// Unit family of each LimitMeasCode.
constexpr UnitFamily CodeFamily[NumLimitCodes] = {
    FamA,   FamA,  FamV,   FamV,   FamW,  FamVar, FamVA,  FamNone,  // 0..7
    FamW,   FamVar, FamVA, FamA,   FamHz, FamPct, FamPct, FamV,     // 8..15
    FamPct, FamW,  FamVar, FamW,   FamVar, FamVA, FamW,   FamVar,   // 16..23
};

// Has to pass before a code is used as an index into the tables by code.
constexpr bool ValidCode(int code) { return code >= 0 && code < NumLimitCodes; }

using ItemList = std::initializer_list<int>;
struct AvailRow { int model, wiring; ItemList items; };

}  // namespace

#define KOLV_A {"A", "kA", "MA", "GA"}
#define KOLV_V {"V", "kV", "MV", "GV"}
#define KOLV_W {"W", "kW", "MW", "GW"}
#define KOLV_VAR {"var", "kvar", "Mvar", "Gvar"}
#define KOLV_VA {"VA", "kVA", "MVA", "GVA"}
#define KOLV_SAME(t) {t, t, t, t}
// The column is the prefix index from PrefixColumn. Units without a prefix repeat their text, so
// any column is valid for them.
const char* const LimitUnitText[NumLimitCodes][4] = {
    KOLV_A,  KOLV_A,   KOLV_V,   KOLV_V,   KOLV_W,   KOLV_VAR, KOLV_VA,  KOLV_SAME("-"),
    KOLV_W,  KOLV_VAR, KOLV_VA,  KOLV_A,   KOLV_SAME("Hz"), KOLV_SAME("%"), KOLV_SAME("%"), KOLV_V,
    KOLV_SAME("%"), KOLV_W, KOLV_VAR, KOLV_W, KOLV_VAR, KOLV_VA, KOLV_W, KOLV_VAR,
};
#undef KOLV_A
#undef KOLV_V
#undef KOLV_W
#undef KOLV_VAR
#undef KOLV_VA
#undef KOLV_SAME

namespace {
// The items of ring 103 offered to a limit output, by model and wiring class.
struct AvailTable {
    // Indexed by model, wiring class and ring item; 1 means offered, and items not listed stay 0.
    uint8_t t[2][3][NumLimitItems] = {};
    constexpr AvailTable() {
        const AvailRow rows[] = {
            {0, 0, {0, 3, 6, 8, 10, 12, 14, 23, 24, 27, 32}},
            {0, 1, {1, 4, 5, 8, 10, 12, 14, 23, 24, 27, 32}},
            {0, 2, {1, 2, 4, 5, 7, 9, 11, 13, 15, 23, 24, 27, 32}},
            {1, 0, {0, 3, 6, 8, 10, 12, 14, 16, 19, 23, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
            {1, 1, {1, 4, 5, 8, 10, 12, 14, 17, 20, 23, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
            {1, 2, {1, 2, 4, 5, 7, 9, 11, 13, 15, 18, 20, 21, 22, 23, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                    37, 38, 39}},
        };
        // Runs at compile time, so an item number outside the table stops the build.
        for (const AvailRow& r : rows)
            for (int i : r.items) t[r.model][r.wiring][i] = 1;
    }
};
constexpr AvailTable availTable;
}  // namespace

const uint8_t (&LimitItemAvail)[2][3][NumLimitItems] = availTable.t;

// Gives the raw count that stands for full scale. Code 12 has a full scale of 50, so 5000 makes
// one count 0.01 Hz; the codes with 1000 on 100 resolve 0.1 %.
int LimitDivisor(int code) {
    if (code == 12) return 5000;
    if (code == 13 || code == 14 || code == 16) return 1000;
    return 10000;
}

// With ref 0 the device ratings are the base, otherwise the transformer secondaries. Both are then
// scaled to the primary side: RatedI 500 is 5 A, and a 1000/5 transformer makes it 1000 A. An
// invalid code gives 1, so callers can still divide by the result.
float Messgr100(int k, int ref) {
    const DeviceConfig& c = Konf;
    const int code = c.Digout(k);
    if (!ValidCode(code)) return 1.0f;
    float u, i;
    if (ref == 0) {
        u = static_cast<float>(c.RatedU());
        i = static_cast<float>(c.RatedI() / 100.0);
    } else {
        u = static_cast<float>(c.UrSec());
        i = c.IrSec();
    }
    // A secondary of 0 yields infinity or NaN here, which LimitRaw and LimitFieldRange test for.
    const float ku = c.UrPrim() / static_cast<float>(c.UrSec());
    const float ki = c.IrPrim() / c.IrSec();
    const float s = static_cast<float>(BerechneSr(&c, ref)) * ku * ki;
    switch (code) {
        case 0: case 1: case 11: return i * ki;
        case 2: return u * ku;
        // Dividing by the square root of 3 turns the phase-to-phase voltage into the phase
        // voltage: 400 V becomes about 231 V.
        case 3: case 15: return static_cast<float>(u * ku / 1.73205081);
        case 4: case 5: case 6: {
            const int type = c.NetworkType();
            return (type == 4 || type == 20) ? static_cast<float>(s / 3.0) : s;
        }
        case 7: return 1.0f;
        case 12: return 50.0f;
        case 13: case 14: case 16: return 100.0f;
        default: return s;  // 8..10, 17..23
    }
}

float MaxNenn(int k) {
    // Both full scales come from the transformer secondaries, so N is 10000
    // for every configuration; the general rule is kept for its callers.
    const float a = Messgr100(k, 1);
    const float b = Messgr100(k, 1);
    const int na = AnzahlStellen(a);
    const int nb = AnzahlStellen(b);
    if (nb >= na) return 10000.0f;
    const float p = std::pow(10.0f, static_cast<float>(nb));
    if (nb + 1 == na) return p * 8.32f * 10000.0f / a;
    return p * 8.32f * 1000.0f / a;
}

namespace {
// The prefix changes above 832 and not at 1000: a full scale of 1000 A is shown as 1 kA, while 800
// A stays in A. Text column and factor come from one decision and must stay paired.
int PrefixColumn(int k, float* factor) {
    const float s = Messgr100(k, 0) * MaxNenn(k) / 10000.0f;
    if (s > 832000000.0f) { *factor = 1e9f; return 3; }
    if (s > 832000.0f) { *factor = 1e6f; return 2; }
    if (s > 832.0f) { *factor = 1e3f; return 1; }
    *factor = 1.0f;
    return 0;
}
}  // namespace

const char* GrenzwEinh(int k) {
    const int code = Konf.Digout(k);
    if (!ValidCode(code)) return "";
    float f;
    return LimitUnitText[code][PrefixColumn(k, &f)];
}

float KorrEinh(int k) {
    float f;
    PrefixColumn(k, &f);
    return f;
}

// This is the full scale in the unit that GrenzwEinh names, so it can be set directly against a
// typed value.
float DisplayFullScale(int k) { return Messgr100(k, 0) / KorrEinh(k); }

// Clamps before the cast because converting a double outside the range of int16_t is undefined.
// Halves round away from zero, so 2.5 gives 3.
int16_t SaturateRaw(double raw) {
    if (std::isnan(raw)) return 0;
    const double r = std::round(raw);
    if (r > 32767.0) return 32767;
    if (r < -32768.0) return -32768;
    return static_cast<int16_t>(r);
}

// With a full scale of 1 kA, an entry of 0.5 becomes 0.5 * 10000 / 1 = 5000. On false, raw is left
// untouched.
bool LimitRaw(double value, int code, float fullScale, int16_t* raw) {
    // The negated comparison also rejects a full scale of zero or below, which could not be
    // divided by.
    if (!std::isfinite(fullScale) || !(fullScale > 0.0f) || !std::isfinite(value)) return false;
    *raw = SaturateRaw(value * LimitDivisor(code) / static_cast<double>(fullScale));
    return true;
}

LimitRange LimitFieldRange(int k) {
    LimitRange r;
    const int code = Konf.Digout(k);
    const float f = DisplayFullScale(k);
    const float n = MaxNenn(k);
    if (!std::isfinite(f) || !(f > 0.0f) || !std::isfinite(n)) return r;  // nothing can be entered
    // Allows almost 120 % of full scale, so the largest entry is about 11999 counts where the
    // divisor is 10000.
    r.max = 1.1999 * f * n / 10000.0;
    switch (code) {
        case 4: case 5: r.min = -r.max; break;
        // Code 8 takes negative limits only on device type 1, while codes 4 and 5 take them on
        // every type.
        case 8: if (Konf.DevType() == 1) r.min = -r.max; break;
        case 7: r.min = -f; r.max = f; break;
        case 12: r.min = 45.0; r.max = 65.0; break;
        case 13: case 14: case 16: r.max = 100.0; break;
        default: break;
    }
    r.precision = std::fabs(r.max) < 9.999 ? 3 : 2;
    return r;
}

// The defaults are raw counts, to be read with LimitDivisor: 4800 and 5000 are 48 and 50 Hz, and
// 50 and 20 are 5 % and 2 %. An invalid code leaves both outputs unwritten.
bool LimitDefaults(int code, int16_t* limit1, int16_t* limit2) {
    if (!ValidCode(code)) return false;
    switch (code) {
        case 7: *limit1 = 9000; *limit2 = 9500; break;
        case 12: *limit1 = 4800; *limit2 = 5000; break;
        case 13: case 14: case 16: *limit1 = 50; *limit2 = 20; break;
        default: *limit1 = 0; *limit2 = 0; break;
    }
    return true;
}

void RescaleLimits() {
    for (int k = 0; k < 2; ++k) {
        if (DigoutFunc(k) != 3) continue;
        const double r = MaxNenn(k) / 0.832;
        const int16_t l1 = Konf.Limit1(k), l2 = Konf.Limit2(k);
        if (l1 > r || l2 > r) {
            Konf.setLimit1(k, SaturateRaw(l1 * r / 10000.0));
            Konf.setLimit2(k, SaturateRaw(l2 * r / 10000.0));
        }
    }
}

// The unit depends on the code and the ratios in Konf, so the two unit fields are stale after a
// change of either until this runs.
void SetupLimitUnit(int k) {
    const char* unit = GrenzwEinh(k);
    SetCtrlVal(MainPanel, dout_ctrl[k][4], unit);
    SetCtrlVal(MainPanel, dout_ctrl[k][6], unit);
}

int CmDigOutLimit(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Any control that is not a limit field of output 0 counts as output 1, so bind this only to
    // the four limit fields.
    const int k = (control == dout_ctrl[0][3] || control == dout_ctrl[0][5]) ? 0 : 1;
    const bool second = control == dout_ctrl[0][5] || control == dout_ctrl[1][5];
    double v = 0.0;
    GetCtrlVal(panel, control, &v);
    int16_t raw = 0;
    // A full scale that cannot be used leaves the stored limit as it was.
    if (!LimitRaw(v, Konf.Digout(k), DisplayFullScale(k), &raw)) return 0;
    if (second)
        Konf.setLimit2(k, raw);
    else
        Konf.setLimit1(k, raw);
    return 0;
}

}  // namespace kolv
