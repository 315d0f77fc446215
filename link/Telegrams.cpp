// The register map: read and write telegrams, the data model, Read and Write.

#include "link/Telegrams.h"

#include <bit>
#include <cstring>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"

static_assert(std::endian::native == std::endian::little, "the byte-order rules assume a little-endian host");

namespace kolv {

float Measurands[36];
float MinMax[42];
uint32_t Meters[8];
int16_t MeterScale;
float PowerInt[25];
float PowerIntTrnd[5];
float PowerIntMinMax[10];
float AvgTrend[18];
float AvgMinMax[18];
uint16_t UnbU;
uint16_t UnbUmax;
uint16_t THDU[3];
uint16_t THDUmax[3];
uint16_t THDI[3];
uint16_t THDImax[3];
uint16_t Harm_U[42];
uint16_t Harm_I[42];
uint16_t Harm_Umax[42];
uint16_t Harm_Imax[42];
uint16_t DevStatus;
uint16_t Log[15];
unsigned char LoggerData[256];
char Devtype[8];
uint16_t ResetMinMax[3];
uint16_t ResetMeter;

// A read entry from its first register (counted from 1) and register count.
#define RT(reg, count) {(reg - 1) >> 8, (reg - 1) & 0xFF, 0, count}

const unsigned char Rtel[NumReadTelegrams][4] = {
    RT(100, 66),  //  0 ReadMeasurands
    RT(200, 74),  //  1 ReadMinMax
    RT(300, 16),  //  2 ReadMeters
    RT(320, 1),   //  3 ReadMeterScale
    RT(350, 30),  //  4 ReadPowerInt
    RT(402, 4),   //  5 ReadDeviceInfo
    RT(410, 3),   //  6 ReadDevtype
    RT(500, 41),  //  7 ReadConfig
    RT(537, 2),   //  8 ReadDisplay
    RT(400, 1),   //  9 ReadDevStatus
    RT(539, 2),   // 10 (not used)
    RT(950, 12),  // 11 ReadLogStatus
    {0, 0, 0, 0}, // 12 ReadLogBlock: start and count from Log words 14 and 13
    RT(100, 72),  // 13 ReadMeasurandsExt
    RT(200, 84),  // 14 ReadMinMaxExt
    RT(350, 50),  // 15 ReadPowerIntExt
    RT(406, 1),   // 16 ReadExtProbe
    RT(500, 70),  // 17 ReadConfigExt
    RT(172, 10),  // 18 ReadPowerIntTrnd
    RT(184, 4),   // 19 ReadUnbTHDU
    RT(188, 3),   // 20 ReadTHDI
    RT(700, 4),   // 21 ReadUnbTHDUmax
    RT(704, 3),   // 22 ReadTHDImax
    RT(600, 42),  // 23 ReadHarmU
    RT(600, 14),  // 24 ReadHarmUSingle
    RT(642, 42),  // 25 ReadHarmI
    RT(642, 14),  // 26 ReadHarmISingle
    RT(707, 42),  // 27 ReadHarmUmax
    RT(707, 14),  // 28 ReadHarmUmaxSingle
    RT(749, 42),  // 29 ReadHarmImax
    RT(749, 14),  // 30 ReadHarmImaxSingle
    RT(330, 20),  // 31 ReadPowerIntMinMax
    RT(800, 36),  // 32 ReadAvgTrend
    RT(840, 36),  // 33 ReadAvgMinMax
    RT(508, 1),   // 34 ReadCommSettings
    RT(500, 75),  // 35 ReadConfigExtMinMax
};
#undef RT

// A write entry: first register, register count, byte count, frame length before the CRC.
#define ST(reg, count) {(reg - 1) >> 8, (reg - 1) & 0xFF, 0, count, 2 * count, 7 + 2 * count}

const unsigned char Stel[NumWriteTelegrams][6] = {
    ST(430, 1),   //  0 WriteResetMinMax
    ST(420, 1),   //  1 WriteResetMeter
    ST(300, 16),  //  2 WriteMeters
    ST(500, 41),  //  3 WriteConfig
    ST(537, 1),   //  4 WriteDisplay
    ST(400, 1),   //  5 WriteDevStatus
    ST(970, 1),   //  6 WriteLoggerReset
    ST(970, 1),   //  7 WriteRestartInterval
    ST(538, 2),   //  8 WriteOutputs
    ST(431, 2),   //  9 WriteResetMean
    ST(541, 29),  // 10 WriteConfigExt
    ST(541, 34),  // 11 WriteConfigExtMinMax
};
#undef ST

namespace {

// How the reply data of a read telegram are decoded.
enum Decoding {
    None,        // no destination
    Bits32,      // each 4-byte group converted, copied to the destination
    Bits16,      // each 2-byte group converted, copied to the destination
    ConfigRule,  // record bytes from 26 on, the host-order fields converted
    DeviceInfo,  // 16-bit, record bytes 18..25
    DevtypeText, // Devtype and the record's DevType
    DisplayBytes,// record Display, System, Image
    ExtProbe,    // record byte 108 = data byte 1
    UnbTHD,      // word 0 to the unbalance, words 1..3 to the THD array
    CommSettings,// record Address, CommByte
};

struct ReadRow {
    Decoding decoding;
    void* destination;  // for Bits32, Bits16 and UnbTHD (the THD array)
    int size;           // bytes the destination holds
    uint16_t* unbalance = nullptr;
};

#define DEST(a) static_cast<void*>(&(a)), static_cast<int>(sizeof(a))

const ReadRow ReadRows[NumReadTelegrams] = {
    {Bits32, DEST(Measurands)},       //  0
    {Bits32, DEST(MinMax)},           //  1
    {Bits32, DEST(Meters)},           //  2
    {Bits16, DEST(MeterScale)},       //  3
    {Bits32, DEST(PowerInt)},         //  4
    {DeviceInfo, nullptr, 8},         //  5
    {DevtypeText, nullptr, 6},        //  6
    {ConfigRule, nullptr, 150},       //  7
    {DisplayBytes, nullptr, 4},       //  8
    {Bits16, DEST(DevStatus)},        //  9
    {None, nullptr, 0},               // 10
    {Bits16, DEST(Log)},              // 11
    {Bits32, DEST(LoggerData)},       // 12
    {Bits32, DEST(Measurands)},       // 13
    {Bits32, DEST(MinMax)},           // 14
    {Bits32, DEST(PowerInt)},         // 15
    {ExtProbe, nullptr, 2},           // 16
    {ConfigRule, nullptr, 150},       // 17
    {Bits32, DEST(PowerIntTrnd)},     // 18
    {UnbTHD, THDU, 8, &UnbU},         // 19: UnbU and THDU
    {Bits16, DEST(THDI)},             // 20
    {UnbTHD, THDUmax, 8, &UnbUmax},   // 21: UnbUmax and THDUmax
    {Bits16, DEST(THDImax)},          // 22
    {Bits16, DEST(Harm_U)},           // 23
    {Bits16, DEST(Harm_U)},           // 24
    {Bits16, DEST(Harm_I)},           // 25
    {Bits16, DEST(Harm_I)},           // 26
    {Bits16, DEST(Harm_Umax)},        // 27
    {Bits16, DEST(Harm_Umax)},        // 28
    {Bits16, DEST(Harm_Imax)},        // 29
    {Bits16, DEST(Harm_Imax)},        // 30
    {Bits32, DEST(PowerIntMinMax)},   // 31
    {Bits32, DEST(AvgTrend)},         // 32
    {Bits32, DEST(AvgMinMax)},        // 33
    {CommSettings, nullptr, 2},       // 34
    {ConfigRule, nullptr, 150},       // 35
};
#undef DEST

// Converts the host-order 16-bit fields that lie inside a configuration
// block; block holds record bytes first .. first + length - 1.
void convertHostFields(unsigned char* block, int first, int length) {
    for (int off : HostOrderFields)
        if (off >= first && off + 2 <= first + length) Buff(block + (off - first), 2);
}

void convertEach(unsigned char* data, int byteCount, int size) {
    for (int i = 0; i + size <= byteCount; i += size) Buff(data + i, size);
}

// Host value -> two wire bytes.
void put16(unsigned char* dst, uint16_t v) {
    std::memcpy(dst, &v, 2);
    Buff(dst, 2);
}

// A request is pending (a callback running during a network wait must not start another).
bool requestPending = false;

struct PendingGuard {
    PendingGuard() { requestPending = true; }
    ~PendingGuard() { requestPending = false; }
};

}  // namespace

bool RequestPending() { return requestPending || TCPReplyAwaited(); }

namespace {

bool networkLink() { return CommType == LinkGateway || CommType == LinkOstrabox; }

}  // namespace

void Buff(unsigned char* p, int size) {
    if (size == 2 || size == 4) {
        unsigned char t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
    if (size == 4) {
        unsigned char t = p[2];
        p[2] = p[3];
        p[3] = t;
    }
}

int ReadStart(int telegram) {
    if (telegram == ReadLogBlock) return Log[14];
    if (telegram < 0 || telegram >= NumReadTelegrams) return 0;
    return (Rtel[telegram][0] << 8) | Rtel[telegram][1];
}

int ReadCount(int telegram) {
    if (telegram == ReadLogBlock) return Log[13];
    if (telegram < 0 || telegram >= NumReadTelegrams) return 0;
    return (Rtel[telegram][2] << 8) | Rtel[telegram][3];
}

int FillWriteData(const DeviceConfig& record, int telegram, unsigned char* dst) {
    if (telegram < 0 || telegram >= NumWriteTelegrams) return -1;
    const int n = Stel[telegram][4];
    const unsigned char* raw = record.raw;
    switch (telegram) {
        case WriteResetMinMax: put16(dst, ResetMinMax[0]); break;
        case WriteResetMeter: put16(dst, ResetMeter); break;
        case WriteMeters:
            std::memcpy(dst, Meters, sizeof Meters);
            convertEach(dst, n, 4);
            break;
        case WriteConfig:
            std::memcpy(dst, raw + DeviceConfig::OffRegisters, n);
            convertHostFields(dst, DeviceConfig::OffRegisters, n);
            break;
        case WriteDisplay:
            dst[0] = raw[DeviceConfig::OffDisplay];
            dst[1] = raw[DeviceConfig::OffSystem];
            break;
        case WriteDevStatus: put16(dst, DevStatus); break;
        case WriteLoggerReset:
            dst[0] = 0x00;
            dst[1] = 0x03;
            break;
        case WriteRestartInterval:
            dst[0] = 0x00;
            dst[1] = 0x02;
            break;
        case WriteOutputs: std::memcpy(dst, raw + DeviceConfig::OffImage, 4); break;
        case WriteResetMean:
            put16(dst, ResetMinMax[1]);
            put16(dst + 2, ResetMinMax[2]);
            break;
        case WriteConfigExt:
        case WriteConfigExtMinMax:
            std::memcpy(dst, raw + DeviceConfig::OffFreq, n);
            convertHostFields(dst, DeviceConfig::OffFreq, n);
            break;
    }
    return n;
}

int DecodeReadData(DeviceConfig& record, int telegram, unsigned char* data, int byteCount) {
    if (telegram < 0 || telegram >= NumReadTelegrams) return 0;
    const ReadRow& row = ReadRows[telegram];
    if (row.decoding == None || byteCount < 0 || byteCount > row.size) return 0;
    switch (row.decoding) {
        case None: return 0;
        case Bits32:
            convertEach(data, byteCount, 4);
            std::memcpy(row.destination, data, byteCount);
            break;
        case Bits16:
            convertEach(data, byteCount, 2);
            std::memcpy(row.destination, data, byteCount);
            break;
        case ConfigRule:
            convertHostFields(data, DeviceConfig::OffRegisters, byteCount);
            std::memcpy(record.raw + DeviceConfig::OffRegisters, data, byteCount);
            break;
        case DeviceInfo:
            convertEach(data, byteCount, 2);
            std::memcpy(record.raw + DeviceConfig::OffFirmwareVersion, data, byteCount);
            break;
        case DevtypeText:
            if (byteCount < 6) return 0;
            std::memcpy(Devtype, data, 6);
            Devtype[4] = 0;
            record.setDevType(std::memcmp(Devtype, "Kolt", 4) == 0 ? 1 : 0);
            break;
        case DisplayBytes:
            if (byteCount < 3) return 0;
            std::memcpy(record.raw + DeviceConfig::OffDisplay, data, 3);
            break;
        case ExtProbe:
            if (byteCount < 2) return 0;
            record.raw[DeviceConfig::OffFreq] = data[1];
            break;
        case UnbTHD:
            if (byteCount < 8) return 0;
            convertEach(data, 8, 2);
            std::memcpy(row.unbalance, data, 2);
            std::memcpy(row.destination, data + 2, 6);
            break;
        case CommSettings:
            if (byteCount < 2) return 0;
            record.setAddress(data[0]);
            record.setCommByte(data[1]);
            break;
    }
    return 1;
}

int Read(DeviceConfig& record, int telegram, int showErrors) {
    if (RequestPending()) return 0;
    if (telegram < 0 || telegram >= NumReadTelegrams || ReadRows[telegram].decoding == None) return 0;
    PendingGuard pending;

    if (!MakeProtocol(KindRead, record, telegram, showErrors, 0)) return 0;
    const int byteCount = 2 * ReadCount(telegram);
    if (networkLink()) {
        MakeTCPProtocol();
        if (!TCPDataTransmission(showErrors, 0)) return 0;
        DecodeTCPProtocol();
    } else if (!DataTransmission(showErrors, 0)) {
        return 0;
    }
    // A reply of another function or byte count is not this telegram's.
    if (RecBuffer[1] != 0x03 || RecBuffer[2] != byteCount) return 0;
    return DecodeReadData(record, telegram, RecBuffer + 3, byteCount);
}

int SendReadAhead(const DeviceConfig& record, int telegram) {
    if (!networkLink() || RequestPending()) return 0;
    if (telegram < 0 || telegram >= NumReadTelegrams || ReadRows[telegram].decoding == None) return 0;
    if (!MakeProtocol(KindRead, record, telegram, 0, 0)) return 0;
    MakeTCPProtocol();
    return SendTCPRequestAhead();
}

int Write(const DeviceConfig& record, int telegram, int showErrors, int broadcast) {
    if (RequestPending()) return 0;
    if (telegram < 0 || telegram >= NumWriteTelegrams) return 0;
    PendingGuard pending;

    if (!MakeProtocol(KindWrite, record, telegram, showErrors, broadcast)) return 0;
    DataAvailable = ReplyPending;
    if (networkLink()) {
        MakeTCPProtocol();
        if (!TCPDataTransmission(showErrors, broadcast)) return 0;
        if (broadcast) return 1;
        DecodeTCPProtocol();
        return 1;
    }
    return DataTransmission(showErrors, broadcast) ? 1 : 0;
}

}  // namespace kolv
