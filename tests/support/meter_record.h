#pragma once
// The configuration record of a meter as a window reads it from the device
// (Lese): 400 V : 400 V and 5 A : 5 A, rated 400 V and 5 A, of the network
// type and model asked for.

#include <cstdint>

#include "app/DeviceConfig.h"

namespace kolv::test {

inline DeviceConfig MeterRecord(int networkType, int devType, uint8_t freq = 2, uint8_t dispMode = 0) {
    DeviceConfig r{};
    r.setUrPrim(400.0f);
    r.setUrSec(400);
    r.setIrPrim(5.0f);
    r.setIrSec(5.0f);
    r.setRatedU(400);
    r.setRatedI(500);
    r.setSystem(static_cast<uint8_t>(networkType));
    r.setDevType(static_cast<int16_t>(devType));
    r.setFreq(freq);
    r.setDispMode(dispMode);
    return r;
}

}  // namespace kolv::test
