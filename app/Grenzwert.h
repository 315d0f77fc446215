#pragma once
// Limit outputs: the full scale of each limit quantity, the unit text and
// prefix of its limits, the raw limit values and their ranges.
//
// A limit value is stored raw: value = F x raw / d, with F the output's full
// scale in display units and d the code's divisor. Everything here works on
// Konf and needs no panel except SetupLimitUnit and CmDigOutLimit.

#include <cstdint>

#include "app/DeviceConfig.h"

namespace kolv {

inline constexpr int NumLimitCodes = 24;   // LimitMeasCode 0..23
inline constexpr int NumLimitItems = 40;   // items 0..39 of ring 103

// Unit text of each limit code and decimal prefix (none, k, M, G).
extern const char* const LimitUnitText[NumLimitCodes][4];
// Items 0..39 of ring 103 a limit output may choose, by DevType and WiringClass.
extern const uint8_t (&LimitItemAvail)[2][3][NumLimitItems];

// The code's divisor d: 10000, 5000 for code 12, 1000 for 13, 14, 16.
int LimitDivisor(int code);

// Full scale of output k's limit quantity (ref 0 rated inputs, ref 1
// transformer secondaries). A code outside 0..23 has full scale 1.
float Messgr100(int k, int ref);
// Limit scale N of output k (raw value at the top of its range).
float MaxNenn(int k);
// Unit text of output k's limits ("" for a code outside 0..23) and its prefix factor.
const char* GrenzwEinh(int k);
float KorrEinh(int k);
// Display full scale F = Messgr100(k, 0) / KorrEinh(k).
float DisplayFullScale(int k);

// Raw limit of a value entered in display units: rounded to the nearest
// count and saturated to 16 bits. False when F is not finite and above 0.
bool LimitRaw(double value, int code, float fullScale, int16_t* raw);
// A 16-bit raw value, rounded to the nearest count and saturated.
int16_t SaturateRaw(double raw);

// Range and decimals of output k's limit fields.
struct LimitRange {
    double min = 0.0, max = 0.0;
    int precision = 2;
};
LimitRange LimitFieldRange(int k);

// Limit defaults by code when the measurand of a limit output changes:
// false (limits unchanged) for a code outside 0..23.
bool LimitDefaults(int code, int16_t* limit1, int16_t* limit2);

// After a transformer secondary changed: raw limits above N / 0.832 are
// scaled by (N / 0.832) / 10000, for each limit output.
void RescaleLimits();

// Writes GrenzwEinh(k) into both unit texts of output k.
void SetupLimitUnit(int k);

// Limit fields 23, 45 (output 1), 49, 53 (output 2).
int CmDigOutLimit(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace kolv
