// A module logger file from outside (a download, an opened "*.LFX"): the
// reader must end, and every sequence it accepts must describe stamps and
// values inside the stores, so that finishing and showing it reads nothing
// beyond them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logger/LfxFile.h"
#include "logger/LoggerOstra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kolv;
    LfxStore s;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (ParseLfx(bytes, s) == LfxReadFailure) return 0;
    if (s.NumLogSeq < 0 || s.NumLogSeq > LfxMaxSequences) std::abort();
    for (int n = 0; n < s.NumLogSeq; ++n) {
        const LogSequence& q = s.LS[n];
        if (q.Channels > LfxMaxChannels) std::abort();
        if (q.FirstStamp + static_cast<std::size_t>(q.Records) > s.LogStamp.size()) std::abort();
        if (q.FirstValue + static_cast<std::size_t>(q.Records) * q.Channels > s.LogVal.size()) std::abort();
    }
    FinishLoggerOstra(s);
    for (int n = 0; n < s.NumLogSeq; ++n) {
        const LogSequence& q = s.LS[n];
        for (std::uint32_t i = 0; i < q.Records; ++i)
            for (std::uint32_t j = 0; j < q.Channels; ++j)
                if (LogCell(q, static_cast<int>(j), s.LogVal[q.FirstValue + i * q.Channels + j]).size() != 9) std::abort();
    }
    return 0;
}
