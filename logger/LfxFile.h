#pragma once
// The module logger file ("log.dat" as downloaded, "*.LFX" as saved): BER
// tag-length-value elements, read from the file's bytes held whole. The
// reader fills a set of stores of its own; the caller takes them over only
// when the whole file was read.
//
// Elements acted on: 0x41 module identity (MAC), 0x42 device name, 0x43 or a
// constructed tag-3 element of no definite length opening a sequence, 0x44
// channel set, 0x45 interval, 0x80 time stamp (4 octets, least significant
// first, seconds since 1970), other context-specific primitives one value
// (IEEE single, least significant first). Definite-length constructed
// elements are record wrappers.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/clock.h"

namespace kolv {

inline constexpr int LfxMaxSequences = 256;
inline constexpr int LfxMaxChannels = 23;
inline constexpr int LfxMaxDepth = 16;           // constructed elements inside each other
inline constexpr int LfxDevIdSize = 8;
inline constexpr int LfxDevNameSize = 52;        // with its NUL
inline constexpr int LfxLineMax = 18 + LfxMaxChannels * 9;

// Results of ParseFile besides an octet count.
inline constexpr int LfxReadFailure = -3;        // the file ends inside an element or breaks the structure
inline constexpr int LfxBadEnd = -2;             // 0x00 followed by a nonzero octet
inline constexpr int LfxEndOfContents = 0;

struct LogSequence {
    std::uint32_t Records = 0;
    std::uint32_t Channels = 0;
    rt::time1900_t StartStamp = 0;
    rt::time1900_t StopStamp = 0;
    std::uint32_t FirstValue = 0;
    std::uint32_t FirstStamp = 0;
    std::uint8_t Codes[LfxMaxChannels] = {};
    std::uint16_t Interval = 0;
    double MinVal[LfxMaxChannels] = {};
    double MaxVal[LfxMaxChannels] = {};
    rt::time1900_t MinTime[LfxMaxChannels] = {};
    rt::time1900_t MaxTime[LfxMaxChannels] = {};
    int Decimals[LfxMaxChannels] = {};
    double Divisor[LfxMaxChannels] = {};
    char ChanName[LfxMaxChannels][20] = {};
    char ChanUnit[LfxMaxChannels][10] = {};
};

// Everything one file gives. Sequence n (1 to NumLogSeq) is LS[n - 1].
// While read, stamps are the module's raw stamps in file order; once
// finished (FinishLoggerOstra) they are calendar times, newest first within
// each sequence, and the values likewise.
struct LfxStore {
    std::vector<LogSequence> LS = std::vector<LogSequence>(LfxMaxSequences);
    std::vector<rt::time1900_t> LogStamp;
    std::vector<float> LogVal;
    std::uint8_t DevID[LfxDevIdSize] = {};
    char DevName[LfxDevNameSize] = {};
    int NumLogSeq = 0;
};

// Reads the file's one top-level element into out (which should be fresh).
// Returns LfxReadFailure for a file that ends inside an element or breaks
// its structure, else the result of the top element (an octet count, 0 or
// LfxBadEnd). Every sequence's Records, FirstStamp and FirstValue then
// describe only stamps and values stored for it.
int ParseLfx(const std::string& bytes, LfxStore& out);

}  // namespace kolv
