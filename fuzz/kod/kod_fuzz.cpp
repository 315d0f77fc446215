// Device logger files from outside: whatever the bytes, reading them ends
// without a fault, every text stays within its field, every list line has
// one 10-character column per channel, and the interval is positive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logger/LoggerFile.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kolv;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KodFile k;
    if (!ParseLoggerText(text, k)) return 0;
    const LoggerHeader& h = k.head;
    Check(h.NumChannels >= 1 && h.NumChannels <= MaxLogChannels);
    Check(h.AddrText.size() <= AddrTextMax && h.Descr.size() <= DescrMax);
    for (int j = 0; j < MaxLogChannels; ++j) {
        Check(h.ChanName[j].size() <= ChanNameMax && h.ChanUnit[j].size() <= ChanUnitMax);
        Check(h.MinRec[j] >= 0 && h.MinRec[j] <= k.dataLines && h.MaxRec[j] >= 0 && h.MaxRec[j] <= k.dataLines);
    }
    Check(h.HeadLine1.size() == static_cast<size_t>(10 * h.NumChannels));
    Check(static_cast<int>(k.lines.size()) == k.dataLines && k.valid.size() == k.lines.size());
    for (const auto& l : k.lines) Check(l.size() == static_cast<size_t>(10 * h.NumChannels));
    Check(h.FirstGap == NoGap || (h.FirstGap >= 0 && h.FirstGap < k.dataLines));
    rt::time1900_t newest = 0;
    Check(LoggerFileInterval(k.first, k.second, k.dataLines, &newest) > 0);
    return 0;
}
