/*
 * Expands printf-like format strings, extended with bracketed modifiers, into text. formatInto
 * parses one specification at a time into a Conversion and hands it with the next argument to
 * convert, which builds the digits or text from the argument's own kind. Numbers then get their
 * sign before pad brings them to width, because zero fill has to go between the two. Results are
 * appended to out, so its earlier contents stay, and so does whatever was written before a format
 * turns out to be bad.
 */
#include "runtime/files/fmt.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace rt {
namespace {

// One parsed specification. A width or precision of -1 means none was given, which for precision
// differs from an explicit 0.
struct Conversion {
    bool left = false, plus = false, space = false, zero = false, alt = false, isUnsigned = false;
    int width = -1;
    int precision = -1;
    char conv = 0;
};

// A negative precision selects the shortest text that reads back as the same double. Text that
// does not fit the 400 bytes comes back as "OVL"; the largest double has 309 integer digits, so it
// still fits with up to 89 decimals and a sign.
std::string toChars(double v, std::chars_format f, int precision) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];
    std::to_chars_result r = precision >= 0 ? std::to_chars(buf, buf + sizeof buf, v, f, precision)
                                            : std::to_chars(buf, buf + sizeof buf, v, f);
    if (r.ec != std::errc()) return "OVL";
    return std::string(buf, r.ptr);
}

template <class T>
std::string intChars(T v, int base, bool upper) {
    // Holds 64 binary digits and a sign, so the conversion cannot run out of room and its error
    // code needs no check.
    char buf[72];
    auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    std::string s(buf, r.ptr);
    if (upper)
        for (char& c : s)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
    return s;
}

// Width is a minimum: a longer body is never cut. Left alignment wins over zero fill, and
// non-numeric bodies get spaces even when zero is set.
void pad(std::string& out, std::string body, const Conversion& sp, bool numeric) {
    const size_t width = sp.width > 0 ? static_cast<size_t>(sp.width) : 0;
    if (body.size() >= width) {
        out += body;
        return;
    }
    const size_t fill = width - body.size();
    if (sp.left) {
        out += body;
        out.append(fill, ' ');
    } else if (sp.zero && numeric) {
        // Zeros go after the sign: "-42" at width 6 becomes "-00042".
        size_t signLen = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        out += body.substr(0, signLen);
        out.append(fill, '0');
        out += body.substr(signLen);
    } else {
        out.append(fill, ' ');
        out += body;
    }
}

// Must run before pad, so that the added character counts towards the width. Plus wins over space,
// and a body that is already negative stays as it is.
std::string sign(std::string body, const Conversion& sp) {
    if (!body.empty() && body[0] != '-') {
        if (sp.plus) return "+" + body;
        if (sp.space) return " " + body;
    }
    return body;
}

void convert(std::string& out, const Conversion& sp, const FmtArg& a) {
    switch (sp.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            const bool hex = sp.conv == 'x' || sp.conv == 'X';
            const bool uns = hex || sp.conv == 'u' || sp.isUnsigned;
            std::string body;
            if (a.kind == FmtArg::Double) {
                const double t = std::trunc(a.d);
                // The limit lies just below 2^63, about 9.22e18, because casting a double outside
                // the integer's range is undefined. Larger values, infinities and NaN are written
                // as decimal text instead, even for x.
                if (!std::isfinite(t) || std::fabs(t) > 9.2e18)
                    body = toChars(a.d, std::chars_format::fixed, 0);
                else if (uns && t >= 0)
                    body = intChars(static_cast<unsigned long long>(t), hex ? 16 : 10, sp.conv == 'X');
                else
                    body = intChars(static_cast<long long>(t), hex ? 16 : 10, sp.conv == 'X');
            } else if (a.kind == FmtArg::Text) {
                body = std::string(a.s);
            } else if (a.kind == FmtArg::UInt) {
                body = intChars(a.u, hex ? 16 : 10, sp.conv == 'X');
            } else if (uns && a.i < 0) {
                // The bits of the value as the C library shows them: an int's 32, else 64.
                if (a.i >= -0x80000000LL)
                    body = intChars(static_cast<unsigned>(a.i), hex ? 16 : 10, sp.conv == 'X');
                else
                    body = intChars(static_cast<unsigned long long>(a.i), hex ? 16 : 10, sp.conv == 'X');
            } else {
                body = intChars(a.i, hex ? 16 : 10, sp.conv == 'X');
            }
            // Counts digits without the sign: -7 with precision 4 gives "-0007". Precision 0
            // changes nothing here, so the value 0 still prints "0".
            if (sp.precision > 0) {  // minimum digits
                const bool neg = !body.empty() && body[0] == '-';
                const size_t digits = body.size() - (neg ? 1 : 0);
                if (digits < static_cast<size_t>(sp.precision))
                    body.insert(neg ? 1 : 0, static_cast<size_t>(sp.precision) - digits, '0');
            }
            pad(out, sign(body, sp), sp, true);
            return;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            // Integers are widened to double and text counts as 0.0, so a mismatched argument
            // still prints a number.
            double v = a.d;
            if (a.kind == FmtArg::Int) v = static_cast<double>(a.i);
            if (a.kind == FmtArg::UInt) v = static_cast<double>(a.u);
            if (a.kind == FmtArg::Text) v = 0.0;
            std::string body;
            const int prec = sp.precision >= 0 ? sp.precision : 6;
            if (sp.conv == 'f' || sp.conv == 'F') {
                body = toChars(v, std::chars_format::fixed, prec);
            } else if (sp.conv == 'e' || sp.conv == 'E') {
                body = toChars(v, std::chars_format::scientific, prec);
            } else {
                body = toChars(v, std::chars_format::general, prec == 0 ? 1 : prec);
            }
            if (sp.conv == 'E' || sp.conv == 'G')
                for (char& c : body)
                    if (c == 'e') c = 'E';
            // The C library writes at least two exponent digits.
            if (const size_t e = body.find_first_of("eE"); e != std::string::npos) {
                // Turns "1e5" or "1e+5" into "1e+05"; exponents that already have a sign and two
                // digits pass unchanged.
                size_t digitsAt = e + 1;
                if (digitsAt < body.size() && (body[digitsAt] == '+' || body[digitsAt] == '-')) ++digitsAt;
                else body.insert(digitsAt++, 1, '+');
                if (body.size() - digitsAt < 2) body.insert(digitsAt, 1, '0');
            }
            // Infinity and NaN are padded with spaces, so zero fill never yields "00inf".
            pad(out, sign(body, sp), sp, std::isfinite(v));
            return;
        }
        case 'c': {
            std::string body;
            if (a.kind == FmtArg::Text)
                body = std::string(a.s.substr(0, 1));
            else
                body = std::string(1, static_cast<char>(a.kind == FmtArg::UInt ? a.u : a.i));
            pad(out, body, sp, false);
            return;
        }
        case 's':
        // Numbers are accepted too, doubles in their shortest form. Precision then cuts the
        // finished text by bytes: 3.14159 with precision 3 gives "3.1".
        default: {
            std::string body;
            if (a.kind == FmtArg::Text)
                body = std::string(a.s);
            else if (a.kind == FmtArg::Int)
                body = intChars(a.i, 10, false);
            else if (a.kind == FmtArg::UInt)
                body = intChars(a.u, 10, false);
            else
                body = toChars(a.d, std::chars_format::general, -1);
            if (sp.precision >= 0 && body.size() > static_cast<size_t>(sp.precision))
                body.resize(static_cast<size_t>(sp.precision));
            pad(out, body, sp, false);
            return;
        }
    }
}

// Leaves i at the first non-digit and returns -1 when there was no digit. Once n reaches 100000
// further digits are consumed but ignored, so the result stays below 1000000 and cannot overflow.
int readNumber(std::string_view f, size_t& i) {
    int n = 0;
    bool any = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        if (n < 100000) n = n * 10 + (f[i] - '0');
        ++i;
        any = true;
    }
    return any ? n : -1;
}

}  // namespace

// Returns false for an incomplete or unknown conversion, a bad bracket or too few arguments;
// surplus arguments are ignored. A leading target part consumes no argument and only sets
// *appendMode.
bool formatInto(std::string& out, std::string_view format, const FmtArg* args, std::size_t count,
                bool* appendMode) {
    if (appendMode) *appendMode = false;
    // Target part: "%s<" or "%s[a]<".
    if (format.substr(0, 3) == "%s<") {
        format.remove_prefix(3);
    } else if (format.substr(0, 6) == "%s[a]<") {
        format.remove_prefix(6);
        if (appendMode) *appendMode = true;
    }
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Conversion sp;
        for (; i < format.size(); ++i) {
            const char fl = format[i];
            if (fl == '-') sp.left = true;
            else if (fl == '+') sp.plus = true;
            else if (fl == ' ') sp.space = true;
            else if (fl == '0') sp.zero = true;
            else if (fl == '#') sp.alt = true;
            else break;
        }
        sp.width = readNumber(format, i);
        if (i < format.size() && format[i] == '.') {
            ++i;
            sp.precision = readNumber(format, i);
            if (sp.precision < 0) sp.precision = 0;
        }
        // Length letters are skipped because each argument carries its own kind.
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'z' || format[i] == 'L'))
            ++i;
        if (i >= format.size()) return false;
        sp.conv = format[i++];
        if (std::string_view("sdiuxXcfFeEgG").find(sp.conv) == std::string_view::npos) return false;
        // Bracketed modifiers: [p2], [w10], [z], [u], several letters in one pair.
        while (i < format.size() && format[i] == '[') {
            const size_t close = format.find(']', i);
            if (close == std::string_view::npos) return false;
            size_t k = i + 1;
            while (k < close) {
                const char m = format[k++];
                // Stops at the bracket at the latest, so "[w10p2]" reads as width 10, then
                // precision 2. These override values given before the conversion letter:
                // "%8.3f[p1]" prints one decimal. Other letters are accepted and ignored together
                // with their number.
                int num = readNumber(format, k);
                if (m == 'p') sp.precision = num < 0 ? 0 : num;
                else if (m == 'w') sp.width = num;
                else if (m == 'z') sp.zero = true;
                else if (m == 'u') sp.isUnsigned = true;
                else if (!((m >= 'a' && m <= 'z') || (m >= 'A' && m <= 'Z'))) return false;
            }
            i = close + 1;
        }
        if (next >= count) return false;
        convert(out, sp, args[next++]);
    }
    return true;
}

}  // namespace rt
