#pragma once
// The device configuration record: 176 bytes, whose bytes 26..175 are the
// device's registers 500..574 (register r at byte 26 + 2 x (r - 500)). Byte
// fields and the text keep the device's order; the multi-byte fields are held
// in host order. The fields are read and written through memcpy accessors, so
// the record has no padding and no alignment of its own.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace kolv {

struct DeviceConfig {
    // Byte offsets of the fields.
    static constexpr int OffUrPrim = 0;             // float32
    static constexpr int OffUrSec = 4;              // uint16
    static constexpr int OffIrPrim = 6;             // float32
    static constexpr int OffIrSec = 10;             // float32
    static constexpr int OffModule = 14;            // int16
    static constexpr int OffDevType = 16;           // int16
    static constexpr int OffFirmwareVersion = 18;   // int16, register 402
    static constexpr int OffSecondVersion = 20;     // int16, register 403
    static constexpr int OffRatedI = 22;            // int16, register 404
    static constexpr int OffRatedU = 24;            // int16, register 405
    static constexpr int OffRegisters = 26;         // register 500
    static constexpr int OffPulseConst = 26;        // int16 x 2, registers 500, 501
    static constexpr int OffRatioMant = 30;         // int16 x 4, registers 502..505
    static constexpr int OffRatioExp = 38;          // int8 x 4, registers 506, 507
    static constexpr int OffAddress = 42;           // uint8, 508 high
    static constexpr int OffCommByte = 43;          // uint8, 508 low
    static constexpr int OffDescription = 44;       // char x 48, 509..532
    static constexpr int OffLimit1 = 92;            // int16 x 2, 533, 534
    static constexpr int OffLimit2 = 96;            // int16 x 2, 535, 536
    static constexpr int OffDisplay = 100;          // uint8, 537 high
    static constexpr int OffSystem = 101;           // uint8, 537 low
    static constexpr int OffImage = 102;            // int8, 538 high
    static constexpr int OffDigout = 103;           // uint8 x 2, 538 low, 539 high
    static constexpr int OffEnergyControl = 105;    // uint8, 539 low
    static constexpr int OffLogger = 106;           // uint16, 540
    static constexpr int OffFreq = 108;             // uint8, 541 high
    static constexpr int OffDispMode = 109;         // uint8, 541 low
    static constexpr int OffLoop = 110;             // uint8 x 22, 542..552
    static constexpr int OffUser = 132;             // uint8 x 22, 553..563
    static constexpr int OffMean_Log = 154;         // uint16, 564
    static constexpr int OffMeanMeas = 156;         // uint8 x 10, 565..569
    static constexpr int OffMinMaxLogger = 166;     // uint8 x 10, 570..574
    static constexpr int Size = 176;
    static constexpr int DescriptionSize = 48;
    static constexpr int PagesSize = 22;

    unsigned char raw[Size] = {};

    // Byte offset of device register r (500..574).
    static constexpr int RegisterOffset(int r) { return OffRegisters + 2 * (r - 500); }

    template <class T>
    T get(int off) const {
        T v;
        std::memcpy(&v, raw + off, sizeof v);
        return v;
    }
    template <class T>
    void put(int off, T v) {
        std::memcpy(raw + off, &v, sizeof v);
    }

    float UrPrim() const { return get<float>(OffUrPrim); }
    void setUrPrim(float v) { put(OffUrPrim, v); }
    uint16_t UrSec() const { return get<uint16_t>(OffUrSec); }
    void setUrSec(uint16_t v) { put(OffUrSec, v); }
    float IrPrim() const { return get<float>(OffIrPrim); }
    void setIrPrim(float v) { put(OffIrPrim, v); }
    float IrSec() const { return get<float>(OffIrSec); }
    void setIrSec(float v) { put(OffIrSec, v); }
    int16_t Module() const { return get<int16_t>(OffModule); }
    void setModule(int16_t v) { put(OffModule, v); }
    int16_t DevType() const { return get<int16_t>(OffDevType); }
    void setDevType(int16_t v) { put(OffDevType, v); }
    int16_t FirmwareVersion() const { return get<int16_t>(OffFirmwareVersion); }
    void setFirmwareVersion(int16_t v) { put(OffFirmwareVersion, v); }
    int16_t SecondVersion() const { return get<int16_t>(OffSecondVersion); }
    void setSecondVersion(int16_t v) { put(OffSecondVersion, v); }
    int16_t RatedI() const { return get<int16_t>(OffRatedI); }
    void setRatedI(int16_t v) { put(OffRatedI, v); }
    int16_t RatedU() const { return get<int16_t>(OffRatedU); }
    void setRatedU(int16_t v) { put(OffRatedU, v); }

    int16_t PulseConst(int i) const { return get<int16_t>(OffPulseConst + 2 * i); }
    void setPulseConst(int i, int16_t v) { put(OffPulseConst + 2 * i, v); }
    // i: 0 UrPrim, 1 UrSec, 2 IrPrim, 3 IrSec.
    int16_t RatioMant(int i) const { return get<int16_t>(OffRatioMant + 2 * i); }
    void setRatioMant(int i, int16_t v) { put(OffRatioMant + 2 * i, v); }
    int8_t RatioExp(int i) const { return get<int8_t>(OffRatioExp + i); }
    void setRatioExp(int i, int8_t v) { put(OffRatioExp + i, v); }
    uint8_t Address() const { return raw[OffAddress]; }
    void setAddress(uint8_t v) { raw[OffAddress] = v; }
    uint8_t CommByte() const { return raw[OffCommByte]; }
    void setCommByte(uint8_t v) { raw[OffCommByte] = v; }
    // 48 bytes, NUL-terminated text of at most 47 characters.
    char* Description() { return reinterpret_cast<char*>(raw + OffDescription); }
    const char* Description() const { return reinterpret_cast<const char*>(raw + OffDescription); }
    // The text up to its NUL, at most 47 characters even when the bytes hold no NUL.
    std::string DescriptionText() const {
        const char* d = Description();
        size_t n = 0;
        while (n < DescriptionSize - 1 && d[n]) ++n;
        return std::string(d, n);
    }
    // Stores at most 47 characters and fills the rest with NUL.
    void setDescriptionText(const std::string& text) {
        std::memset(raw + OffDescription, 0, DescriptionSize);
        std::memcpy(raw + OffDescription, text.data(), std::min<size_t>(text.size(), DescriptionSize - 1));
    }
    int16_t Limit1(int i) const { return get<int16_t>(OffLimit1 + 2 * i); }
    void setLimit1(int i, int16_t v) { put(OffLimit1 + 2 * i, v); }
    int16_t Limit2(int i) const { return get<int16_t>(OffLimit2 + 2 * i); }
    void setLimit2(int i, int16_t v) { put(OffLimit2 + 2 * i, v); }
    uint8_t Display() const { return raw[OffDisplay]; }
    void setDisplay(uint8_t v) { raw[OffDisplay] = v; }
    uint8_t System() const { return raw[OffSystem]; }
    void setSystem(uint8_t v) { raw[OffSystem] = v; }
    int8_t Image() const { return get<int8_t>(OffImage); }
    void setImage(int8_t v) { put(OffImage, v); }
    uint8_t Digout(int i) const { return raw[OffDigout + i]; }
    void setDigout(int i, uint8_t v) { raw[OffDigout + i] = v; }
    uint8_t EnergyControl() const { return raw[OffEnergyControl]; }
    void setEnergyControl(uint8_t v) { raw[OffEnergyControl] = v; }
    uint16_t Logger() const { return get<uint16_t>(OffLogger); }
    void setLogger(uint16_t v) { put(OffLogger, v); }
    uint8_t Freq() const { return raw[OffFreq]; }
    void setFreq(uint8_t v) { raw[OffFreq] = v; }
    uint8_t DispMode() const { return raw[OffDispMode]; }
    void setDispMode(uint8_t v) { raw[OffDispMode] = v; }
    // 22 bytes each.
    uint8_t* Loop() { return raw + OffLoop; }
    const uint8_t* Loop() const { return raw + OffLoop; }
    uint8_t* User() { return raw + OffUser; }
    const uint8_t* User() const { return raw + OffUser; }
    uint16_t Mean_Log() const { return get<uint16_t>(OffMean_Log); }
    void setMean_Log(uint16_t v) { put(OffMean_Log, v); }
    // 10 bytes each (9 used).
    uint8_t* MeanMeas() { return raw + OffMeanMeas; }
    const uint8_t* MeanMeas() const { return raw + OffMeanMeas; }
    uint8_t* MinMaxLogger() { return raw + OffMinMaxLogger; }
    const uint8_t* MinMaxLogger() const { return raw + OffMinMaxLogger; }

    // NetworkType: bits 0..4 of System.
    int NetworkType() const { return System() & 0x1F; }
};
static_assert(sizeof(DeviceConfig) == DeviceConfig::Size);

// Offsets of the twelve 16-bit register fields held in host order.
inline constexpr int HostOrderFields[12] = {26, 28, 30, 32, 34, 36, 92, 94, 96, 98, 106, 154};

// WiringClass: 0 single-phase or balanced, 1 three-wire unbalanced, 2 four-wire unbalanced.
enum WiringClass : int { WiringBalanced = 0, WiringThreeWire = 1, WiringFourWire = 2 };

extern DeviceConfig Konf;  // the configuration being edited, saved and sent
extern DeviceConfig Lese;  // the configuration read from the device

// Default display-page masks, one row per WiringClass.
extern const uint8_t loop_def[3][DeviceConfig::PagesSize];
extern const uint8_t user_def[3][DeviceConfig::PagesSize];

// WiringClass of the record's NetworkType; always 0..2.
int Netzart(const DeviceConfig& record);
// Konf's Loop and User from the row of its wiring class.
void InitDispModeSelection();
// Konf with the defaults of a new configuration (Module, DevType, RatedI and
// RatedU hold the INI file's values).
void InitNeueDatei();
// RatioMant / RatioExp from UrPrim, UrSec, IrPrim, IrSec.
void SetupInputData(DeviceConfig& record);
// UrPrim, UrSec, IrPrim, IrSec from RatioMant / RatioExp.
void RestoreInputData(DeviceConfig& record);

// Largest ratio exponent: 32767 x 10^33 is still a finite single.
inline constexpr int MaxRatioExp = 33;

}  // namespace kolv
