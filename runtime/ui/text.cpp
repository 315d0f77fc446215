/*
 * Converts text between Windows-1252 and UTF-8, one character at a time. Both directions share one
 * table for the bytes 0x80..0x9F, the only range where a byte and its code point can differ:
 * toUtf8 indexes it by byte, fromUtf8 searches it for the code point. fromUtf8 has no error result
 * and writes '?' instead.
 */
#include "runtime/ui/text.h"

namespace rt::ui {

namespace {
// Code points of the bytes 0x80..0x9F; 0 where Windows-1252 has none.
const char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Three bytes are enough here, as the largest code point in kHigh is 0x2122. For example, 0x20AC
// becomes E2 82 AC.
void put(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string toUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (char ch : in) {
        auto b = static_cast<unsigned char>(ch);
        char32_t c = b;
        // A zero entry leaves c equal to the byte, so 0x81 becomes U+0081.
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) c = kHigh[b - 0x80];
        put(out, c);
    }
    return out;
}

std::string fromUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        char32_t c = 0;
        int extra = 0;
        if (b < 0x80) c = b;
        else if ((b & 0xE0) == 0xC0) c = b & 0x1F, extra = 1;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0F, extra = 2;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07, extra = 3;
        else {
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + static_cast<std::size_t>(extra) < in.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto n = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        // Only the lead byte is skipped, so decoding resumes at the very next byte: a trailing E2
        // 82 gives two '?'.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (c >= 0x80 && c < 0xA0 && !kHigh[c - 0x80])) {
            out += static_cast<char>(c);
            continue;
        }
        // Zero entries cannot match, because c below 0x80 was handled above.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == c) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

}  // namespace rt::ui
