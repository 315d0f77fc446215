// The device configuration record: defaults of a new configuration, display
// page masks, wiring class and the transformer ratios in the device's
// mantissa / exponent form. All ratio arithmetic is single precision.

#include "app/DeviceConfig.h"

#include <cmath>

#include "link/Kommun.h"

namespace kolv {

DeviceConfig Konf;
DeviceConfig Lese;

const uint8_t loop_def[3][DeviceConfig::PagesSize] = {
    {0x03, 0x00, 0x02},
    {0x09, 0x00, 0x20},
    {0x01, 0x01, 0x00, 0x00, 0x04},
};

const uint8_t user_def[3][DeviceConfig::PagesSize] = {
    {0xC3, 0x07, 0xBE, 0x3F, 0x00, 0x00, 0x00, 0xA8, 0x2A},
    {0x1D, 0x74, 0xE0, 0x8F, 0x3F, 0x00, 0x00, 0x00, 0xA8, 0x2A, 0xAA, 0x8A, 0xAA, 0x20},
    {0xC5, 0x13, 0xC0, 0x0E, 0xFC, 0x71, 0xFC, 0x01, 0x00, 0x00, 0x40, 0x55, 0x51, 0x55, 0x54, 0x15},
};

int Netzart(const DeviceConfig& record) {
    switch (record.NetworkType()) {
        case 3:
        case 19: return WiringThreeWire;
        case 4:
        case 20: return WiringFourWire;
        default: return WiringBalanced;  // 0, 1, 2 and codes no editor produces
    }
}

void InitDispModeSelection() {
    const int w = Netzart(Konf);
    std::memcpy(Konf.Loop(), loop_def[w], DeviceConfig::PagesSize);
    std::memcpy(Konf.User(), user_def[w], DeviceConfig::PagesSize);
}

void InitNeueDatei() {
    DeviceConfig& k = Konf;
    k.setUrPrim(static_cast<float>(k.RatedU()));
    k.setUrSec(static_cast<uint16_t>(k.RatedU()));
    const float ir = static_cast<float>(k.RatedI()) / 100.0f;
    k.setIrPrim(ir);
    k.setIrSec(ir);

    k.setSystem(4);
    k.setDigout(0, 0x80);
    k.setDigout(1, 0x80);
    for (int i = 0; i < 2; ++i) {
        k.setLimit1(i, 0);
        k.setLimit2(i, 0);
        k.setPulseConst(i, 100);
    }
    k.setEnergyControl(15);

    // The link's serial settings, clamped to their tables first.
    int comm = ValidBaudIndex(Baudrate) + 8 * ValidParityIndex(Parity);
    if (k.Module() == 0) comm |= 0x80;
    if (CommType == LinkOstrabox) comm |= 0x40;
    k.setCommByte(static_cast<uint8_t>(comm));

    k.setImage(0);
    k.setDisplay(8);
    k.setLogger(0);
    std::memset(k.Description(), 0, DeviceConfig::DescriptionSize);

    InitDispModeSelection();

    k.setFreq(2);
    k.setDispMode(0x10);
    std::memset(k.MeanMeas(), 255, 9);
    std::memset(k.MinMaxLogger(), 255, 9);
    k.setMean_Log(0);
}

namespace {

// v + 0.5 truncated toward zero, kept inside a signed 16-bit field.
int16_t mantissa(float v) {
    const float r = v + 0.5f;
    if (std::isnan(r)) return 0;
    if (r >= 32767.0f) return 32767;
    if (r <= -32768.0f) return -32768;
    return static_cast<int16_t>(r);
}

// The primary rule: divide by 10 while 1000 or more, raising the exponent.
// The exponent stops at MaxRatioExp, so an infinite value ends too.
void primary(float v, int exponent, int16_t& mant, int8_t& exp) {
    while (v >= 1000.0f && exponent < MaxRatioExp) {
        v = v / 10.0f;
        ++exponent;
    }
    mant = mantissa(v);
    exp = static_cast<int8_t>(exponent);
}

// Number of times to multiply by 10: the stored exponent above its floor,
// never below the floor and never beyond MaxRatioExp.
int steps(int exponent, int floor) {
    if (exponent < floor) exponent = floor;
    if (exponent > MaxRatioExp) exponent = MaxRatioExp;
    return exponent - floor;
}

}  // namespace

void SetupInputData(DeviceConfig& r) {
    int16_t m;
    int8_t e;

    primary(r.UrPrim(), 0, m, e);
    r.setRatioMant(0, m);
    r.setRatioExp(0, e);

    r.setRatioMant(1, static_cast<int16_t>(r.UrSec()));
    r.setRatioExp(1, 0);

    primary(100.0f * r.IrPrim(), -2, m, e);
    r.setRatioMant(2, m);
    r.setRatioExp(2, e);

    const float irSec = r.IrSec();
    m = mantissa(1000.0f * irSec);
    e = -3;
    if (m >= 999) {
        m = mantissa(100.0f * irSec);
        e = -2;
    }
    r.setRatioMant(3, m);
    r.setRatioExp(3, e);
}

void RestoreInputData(DeviceConfig& r) {
    float v = static_cast<float>(r.RatioMant(0));
    for (int i = steps(r.RatioExp(0), 0); i > 0; --i) v = v * 10.0f;
    r.setUrPrim(v);

    uint16_t u = static_cast<uint16_t>(r.RatioMant(1));
    for (int i = steps(r.RatioExp(1), 0); i > 0; --i) u = static_cast<uint16_t>(u * 10u);
    r.setUrSec(u);

    v = static_cast<float>(r.RatioMant(2)) / 100.0f;
    for (int i = steps(r.RatioExp(2), -2); i > 0; --i) v = v * 10.0f;
    r.setIrPrim(v);

    v = static_cast<float>(r.RatioMant(3)) / 1000.0f;
    for (int i = steps(r.RatioExp(3), -3); i > 0; --i) v = v * 10.0f;
    r.setIrSec(v);
}

}  // namespace kolv
