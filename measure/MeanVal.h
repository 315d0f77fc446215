#pragma once
// Mean values and power intervals: the tables the window shares with the main
// panel and the device logger.

#include <cstdint>

namespace kolv {

// pmgr[w][m]: 1 when a device of WiringClass w offers MeanValueCode m (0..64).
inline constexpr int MeanCodeCount = 65;
extern const uint8_t (&pmgr)[3][MeanCodeCount];

// mt1[m]: the name of MeanValueCode m for each WiringClass (empty where the
// wiring has no name for it) and its ScaleGroup. Row 46 carries only the group
// of the per-phase powers (codes 50..64), which have no row of their own.
struct MeanValueName {
    const char* name[3];
    int group;
};
inline constexpr int MeanNameRows = 47;
inline constexpr int MeanPhasePowerRow = 46;
extern const MeanValueName mt1[MeanNameRows];

// The OR of the reset words of every mean-value reset since start-up (words
// 0..2); decides where a smallest value above its largest is shown as "----".
extern unsigned short ResetMinMaxSave[3];

}  // namespace kolv
