#pragma once
// The device's register map as numbered read and write telegrams, the data
// model they fill or send, and Read / Write, through which the program talks
// to the device.

#include <cstdint>

namespace kolv {

struct DeviceConfig;

enum ReadTelegram : int {
    ReadMeasurands = 0,
    ReadMinMax = 1,
    ReadMeters = 2,
    ReadMeterScale = 3,
    ReadPowerInt = 4,
    ReadDeviceInfo = 5,
    ReadDevtype = 6,
    ReadConfig = 7,
    ReadDisplay = 8,
    ReadDevStatus = 9,
    ReadUnused10 = 10,  // no destination: Read refuses it
    ReadLogStatus = 11,
    ReadLogBlock = 12,
    ReadMeasurandsExt = 13,
    ReadMinMaxExt = 14,
    ReadPowerIntExt = 15,
    ReadExtProbe = 16,
    ReadConfigExt = 17,
    ReadPowerIntTrnd = 18,
    ReadUnbTHDU = 19,
    ReadTHDI = 20,
    ReadUnbTHDUmax = 21,
    ReadTHDImax = 22,
    ReadHarmU = 23,
    ReadHarmUSingle = 24,
    ReadHarmI = 25,
    ReadHarmISingle = 26,
    ReadHarmUmax = 27,
    ReadHarmUmaxSingle = 28,
    ReadHarmImax = 29,
    ReadHarmImaxSingle = 30,
    ReadPowerIntMinMax = 31,
    ReadAvgTrend = 32,
    ReadAvgMinMax = 33,
    ReadCommSettings = 34,
    ReadConfigExtMinMax = 35,
};
inline constexpr int NumReadTelegrams = 36;

enum WriteTelegram : int {
    WriteResetMinMax = 0,
    WriteResetMeter = 1,
    WriteMeters = 2,
    WriteConfig = 3,
    WriteDisplay = 4,
    WriteDevStatus = 5,
    WriteLoggerReset = 6,
    WriteRestartInterval = 7,
    WriteOutputs = 8,
    WriteResetMean = 9,
    WriteConfigExt = 10,
    WriteConfigExtMinMax = 11,
};
inline constexpr int NumWriteTelegrams = 12;

// Rtel: start address high, low (register number - 1), count high, low.
extern const unsigned char Rtel[NumReadTelegrams][4];
// Stel: start address high, low, count high, low, byte count n, frame length before the CRC (7 + n).
extern const unsigned char Stel[NumWriteTelegrams][6];

// Largest logger block ReadLogBlock asks for (registers); it fits RecBuffer and LoggerData.
inline constexpr int MaxLogBlock = 120;

// The data model.
extern float Measurands[36];
extern float MinMax[42];
extern uint32_t Meters[8];
extern int16_t MeterScale;
extern float PowerInt[25];
extern float PowerIntTrnd[5];
extern float PowerIntMinMax[10];
extern float AvgTrend[18];
extern float AvgMinMax[18];
extern uint16_t UnbU;
extern uint16_t UnbUmax;
extern uint16_t THDU[3];
extern uint16_t THDUmax[3];
extern uint16_t THDI[3];
extern uint16_t THDImax[3];
extern uint16_t Harm_U[42];
extern uint16_t Harm_I[42];
extern uint16_t Harm_Umax[42];
extern uint16_t Harm_Imax[42];
extern uint16_t DevStatus;
extern uint16_t Log[15];  // LogStatus: words 0..11 read; 13 block length, 14 block start (set by the logger)
extern unsigned char LoggerData[256];
extern char Devtype[8];
extern uint16_t ResetMinMax[3];
extern uint16_t ResetMeter;

// Reads a telegram into the data model (the record takes telegrams 5, 6, 7,
// 8, 16, 17, 34, 35). 1 when the reply arrived and was decoded, else 0 and
// nothing changed.
int Read(DeviceConfig& record, int telegram, int showErrors);
// On a network link, sends the request of Read(record, telegram) now, so
// that its reply is on its way while the caller works on; the next Read of
// the same request takes it up (the same request on the wire, once), and any
// other request drops it. 1 when sent; 0 (nothing pending) on a serial link,
// while another request is pending, or when the connection is not open.
int SendReadAhead(const DeviceConfig& record, int telegram);
// Sends a telegram built from the data model (the record supplies 3, 4, 8,
// 10, 11). 1 when acknowledged (with broadcast: when sent).
int Write(const DeviceConfig& record, int telegram, int showErrors, int broadcast);

// True while a Read or Write waits for its reply (a timer tick or a click
// inside that wait runs from the event loop). Commands that must not act on a
// half-finished exchange ask this first and leave everything as it is.
bool RequestPending();
// Converts one 16-bit (size 2) or 32-bit (size 4) value in place between the
// wire order and the host's.
void Buff(unsigned char* p, int size);

// Steps of Read and Write, shared with the frame builder and used by tests.
// Start address and register count a read telegram asks for (telegram 12 from Log).
int ReadStart(int telegram);
int ReadCount(int telegram);
// Fills n data bytes of a write telegram at dst in wire order; returns n, or -1.
int FillWriteData(const DeviceConfig& record, int telegram, unsigned char* dst);
// Decodes 2 x count reply data bytes (in wire order, modified in place) into
// the data model. 1 on success, 0 for a telegram without destination.
int DecodeReadData(DeviceConfig& record, int telegram, unsigned char* data, int byteCount);

}  // namespace kolv
