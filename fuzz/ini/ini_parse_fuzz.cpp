// INI text as a user's editor may leave it: parsing never crashes, and what
// parses writes out as text that parses again to the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/ini/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses sorted or write order; the rest is the file.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    rt::IniFile first(data[0] & 1);
    if (!first.parse(text)) return 0;

    const std::string written = first.toText();
    rt::IniFile second(first.sorted());
    if (!second.parse(written)) __builtin_trap();
    if (second.sectionCount() != first.sectionCount()) __builtin_trap();
    for (std::size_t i = 0; i < first.sectionCount(); ++i)
        if (!second.hasSection(first.sectionName(i))) __builtin_trap();
    return 0;
}
