/*
 * Builds the state a read telegram should leave behind and compares it with the real one, byte by
 * byte. A test fills the variables with a pattern, calls expected() before Read, and hands its
 * result to expectSame with a snapshot taken after Read. Since expected() copies the present state
 * and changes just the bytes the telegram covers, a stray write to another listed variable fails
 * as well as a wrong value.
 */
#pragma once
// What each read telegram must change in the data model, computed from the
// device's register values alone (independent of the link's own decoding),
// and snapshots of every variable Read may change. Shared by the tests on the
// fake port and those against the device simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "link/Telegrams.h"

namespace kolvtest {

using namespace kolv;
using Bytes = std::vector<uint8_t>;
// The device's value of holding register r (numbered from 1).
using RegisterValue = std::function<uint16_t(int)>;

// Every variable Read may change, as bytes.
struct Var {
    const char* name;
    void* p;
    size_t size;
};
// The spelling of x becomes the key that expected() looks up, such as "Lese.raw". sizeof needs the
// array itself here; a pointer would cover only the pointer's own bytes.
#define VAR(x) Var{#x, static_cast<void*>(&(x)), sizeof(x)}
// A variable missing from this list is neither filled nor compared, so a wrong write to it would
// go unnoticed.
inline const Var vars[] = {
    VAR(Measurands), VAR(MinMax),  VAR(Meters),  VAR(MeterScale), VAR(PowerInt),  VAR(PowerIntTrnd),
    VAR(PowerIntMinMax), VAR(AvgTrend), VAR(AvgMinMax), VAR(UnbU), VAR(UnbUmax), VAR(THDU),
    VAR(THDUmax), VAR(THDI), VAR(THDImax), VAR(Harm_U), VAR(Harm_I), VAR(Harm_Umax),
    VAR(Harm_Imax), VAR(DevStatus), VAR(Log), VAR(LoggerData), VAR(Devtype), VAR(ResetMinMax),
    VAR(ResetMeter), VAR(Lese.raw), VAR(Konf.raw),
};
#undef VAR

using Snapshot = std::map<std::string, Bytes>;

inline Snapshot snapshot() {
    Snapshot s;
    for (const Var& v : vars) s[v.name] = Bytes(static_cast<uint8_t*>(v.p), static_cast<uint8_t*>(v.p) + v.size);
    return s;
}
inline void fillEverything(uint8_t pattern) {
    for (const Var& v : vars) std::memset(v.p, pattern, v.size);
}

// Stores in the machine's byte order, as the variables do. The offset is not checked against the
// size of b.
inline void put16(Bytes& b, size_t off, uint16_t v) { std::memcpy(b.data() + off, &v, 2); }
inline void put32(Bytes& b, size_t off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); }

enum Kind { K32, K16 };
struct PlainRow {
    int telegram;
    const char* destination;
    int firstRegister;
    // Counts values, not registers: 33 of K32 from register 100 take 66 registers, 100 to 165.
    int elements;
    Kind kind;
};
// Telegrams that copy consecutive registers into one variable from its start. Several share a
// destination and differ in length: ReadHarmUSingle changes the first 14 values of Harm_U, and the
// other 28 must stay as they were.
inline const PlainRow plainRows[] = {
    {ReadMeasurands, "Measurands", 100, 33, K32},    {ReadMinMax, "MinMax", 200, 37, K32},
    {ReadMeters, "Meters", 300, 8, K32},             {ReadMeterScale, "MeterScale", 320, 1, K16},
    {ReadPowerInt, "PowerInt", 350, 15, K32},        {ReadDevStatus, "DevStatus", 400, 1, K16},
    {ReadLogStatus, "Log", 950, 12, K16},            {ReadMeasurandsExt, "Measurands", 100, 36, K32},
    {ReadMinMaxExt, "MinMax", 200, 42, K32},         {ReadPowerIntExt, "PowerInt", 350, 25, K32},
    {ReadPowerIntTrnd, "PowerIntTrnd", 172, 5, K32}, {ReadTHDI, "THDI", 188, 3, K16},
    {ReadTHDImax, "THDImax", 704, 3, K16},           {ReadHarmU, "Harm_U", 600, 42, K16},
    {ReadHarmUSingle, "Harm_U", 600, 14, K16},       {ReadHarmI, "Harm_I", 642, 42, K16},
    {ReadHarmISingle, "Harm_I", 642, 14, K16},       {ReadHarmUmax, "Harm_Umax", 707, 42, K16},
    {ReadHarmUmaxSingle, "Harm_Umax", 707, 14, K16}, {ReadHarmImax, "Harm_Imax", 749, 42, K16},
    {ReadHarmImaxSingle, "Harm_Imax", 749, 14, K16}, {ReadPowerIntMinMax, "PowerIntMinMax", 330, 10, K32},
    {ReadAvgTrend, "AvgTrend", 800, 18, K32},        {ReadAvgMinMax, "AvgMinMax", 840, 18, K32},
};

// The configuration mirror of registers first..last into the record.
inline void expectMirror(Bytes& rec, const RegisterValue& get, int first, int last) {
    // These registers are stored as 16-bit values in host order, the others high byte first: 506
    // holding 0x200A gives 0x20, 0x0A on any machine.
    const int hostRegs[] = {500, 501, 502, 503, 504, 505, 533, 534, 535, 536, 540, 564};
    for (int r = first; r <= last; ++r) {
        const size_t off = DeviceConfig::RegisterOffset(r);
        if (std::find(std::begin(hostRegs), std::end(hostRegs), r) != std::end(hostRegs)) {
            put16(rec, off, get(r));
        } else {
            rec[off] = get(r) >> 8;
            rec[off + 1] = get(r) & 0xFF;
        }
    }
}

// What each telegram is expected to change, computed from the register map.
inline Snapshot expected(int t, const RegisterValue& get) {
    Snapshot s = snapshot();
    for (const PlainRow& row : plainRows) {
        if (row.telegram != t) continue;
        // The name must match a key from vars exactly, or the map would create an empty entry and
        // the writes would run past its end.
        Bytes& b = s[row.destination];
        for (int i = 0; i < row.elements; ++i) {
            if (row.kind == K32)
                put32(b, 4 * i, get(row.firstRegister + 2 * i) | (uint32_t(get(row.firstRegister + 2 * i + 1)) << 16));
            else
                put16(b, 2 * i, get(row.firstRegister + i));
        }
        return s;
    }
    // This reference stays valid while other entries are looked up below, as std::map does not
    // move its elements.
    Bytes& rec = s["Lese.raw"];
    switch (t) {
        case ReadDeviceInfo:
            for (int i = 0; i < 4; ++i) put16(rec, 18 + 2 * i, get(402 + i));
            break;
        case ReadDevtype: {
            Bytes& dt = s["Devtype"];
            for (int i = 0; i < 3; ++i) {
                dt[2 * i] = get(410 + i) >> 8;
                dt[2 * i + 1] = get(410 + i) & 0xFF;
            }
            // Has to follow the loop, which has just put the high byte of register 412 here; its
            // low byte stays in dt[5].
            dt[4] = 0;
            put16(rec, 16, 0);
            break;
        }
        case ReadConfig: expectMirror(rec, get, 500, 540); break;
        case ReadConfigExt: expectMirror(rec, get, 500, 569); break;
        case ReadConfigExtMinMax: expectMirror(rec, get, 500, 574); break;
        case ReadDisplay:
            rec[100] = get(537) >> 8;
            rec[101] = get(537) & 0xFF;
            // Only the high byte of 538 is taken, so byte 103 must keep its old value.
            rec[102] = get(538) >> 8;
            break;
        case ReadExtProbe: rec[108] = get(406) & 0xFF; break;
        case ReadUnbTHDU:
        case ReadUnbTHDUmax: {
            // One register for the unbalance value and three for THDU follow each other: 184 and
            // 185 to 187, or 700 and 701 to 703.
            const int first = t == ReadUnbTHDU ? 184 : 700;
            put16(s[t == ReadUnbTHDU ? "UnbU" : "UnbUmax"], 0, get(first));
            for (int i = 0; i < 3; ++i) put16(s[t == ReadUnbTHDU ? "THDU" : "THDUmax"], 2 * i, get(first + 1 + i));
            break;
        }
        case ReadCommSettings:
            rec[42] = get(508) >> 8;
            rec[43] = get(508) & 0xFF;
            break;
        // ReadLogBlock and ReadUnused10 would end here, which is why a loop over all telegrams has
        // to leave them out.
        default: ADD_FAILURE() << "no expectation for telegram " << t;
    }
    return s;
}

inline void expectSame(const Snapshot& want, const Snapshot& got, int t) {
    for (const auto& [name, bytes] : want) {
        const Bytes& g = got.at(name);
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != g[i]) {
                ADD_FAILURE() << "telegram " << t << ": " << name << " byte " << i << " is " << int(g[i])
                              << ", expected " << int(bytes[i]);
                // One report per variable is enough; the remaining variables are still compared.
                break;
            }
    }
}

}  // namespace kolvtest
