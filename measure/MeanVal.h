#pragma once
// Mean values and power intervals: the tables the window shares with the main
// panel and the device logger.

#include <cstdint>

namespace kolv {

// pmgr[w][m]: 1 when a device of WiringClass w offers MeanValueCode m (0..64).
extern const uint8_t (&pmgr)[3][65];

// The OR of the reset words of every mean-value reset since start-up (words
// 0..2); decides where a smallest value above its largest is shown as "----".
extern unsigned short ResetMinMaxSave[3];

}  // namespace kolv
