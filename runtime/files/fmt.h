#pragma once
// Fmt: the run-time's formatter into a text target.
//
//   Fmt(target, "%s<%f[p2]", value)          fixed point, 2 decimals
//   Fmt(title, "%s<%s (%s %d)", old, label, address)
//   Fmt(title, "%s (%s %d)", old, label, address)   the same without "%s<"
//
// The format is either "%s<" followed by the source format, "%s[a]<"
// (append to what the target holds) followed by it, or the source format
// alone. The source format is literal text with conversions:
//   %s %d %i %u %x %X %c %f %e %g %%
// each with optional printf flags, width and precision ("%5.2f", "%02d",
// "%-10s") and optional bracketed modifiers after the conversion letter:
// [pN] precision, [wN] width, [z] pad with zeros, [u] unsigned; other
// modifier letters are accepted and ignored. %f without a precision gives 6
// decimals.
//
// Numbers always use '.' as the decimal point, whatever the locale.
//
// The arguments are typed (no C varargs), so a wrong argument type is
// converted rather than read as garbage: %d of a double truncates it, %f of
// an integer widens it, %s of a number writes it in decimal.
//
// Targets are bounded: a char array (its size is taken from the type), a
// std::string, or FmtN with an explicit size. The result is cut to fit and
// always NUL-terminated. Returns the length of the text in the target, or
// -1 when the format is malformed or has more conversions than arguments
// (the target then holds the text up to the fault).

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

struct FmtArg {
    enum Kind { Int, UInt, Double, Text } kind;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0.0;
    std::string_view s;

    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    FmtArg(T v) : kind(std::is_signed_v<T> ? Int : UInt) {
        if constexpr (std::is_signed_v<T>)
            i = v;
        else
            u = v;
    }
    template <class T>
        requires std::is_enum_v<T>
    FmtArg(T v) : kind(Int), i(static_cast<long long>(v)) {}
    FmtArg(bool v) : kind(Int), i(v ? 1 : 0) {}
    FmtArg(float v) : kind(Double), d(v) {}
    FmtArg(double v) : kind(Double), d(v) {}
    FmtArg(long double v) : kind(Double), d(static_cast<double>(v)) {}
    FmtArg(const char* v) : kind(Text), s(v ? v : "") {}
    FmtArg(const std::string& v) : kind(Text), s(v) {}
    FmtArg(std::string_view v) : kind(Text), s(v) {}
};

// The core: formats args by the source or target/source format. *appendMode
// is set when the format asked to append ("%s[a]<"). Returns false on a
// malformed format or missing arguments (out holds the text so far).
bool formatInto(std::string& out, std::string_view format, const FmtArg* args, std::size_t count,
                bool* appendMode = nullptr);

template <class... A>
std::string fmt(std::string_view format, const A&... a) {
    const FmtArg args[] = {FmtArg(a)..., FmtArg(0)};
    std::string out;
    formatInto(out, format, args, sizeof...(A));
    return out;
}

}  // namespace rt

template <class... A>
int FmtN(char* target, std::size_t size, const char* format, const A&... a) {
    if (!target || size == 0 || !format) return -1;
    const rt::FmtArg args[] = {rt::FmtArg(a)..., rt::FmtArg(0)};
    std::string out;
    bool append = false;
    const bool ok = rt::formatInto(out, format, args, sizeof...(A), &append);
    std::size_t keep = append ? ::strnlen(target, size - 1) : 0;
    std::size_t n = out.size();
    if (keep + n > size - 1) n = size - 1 - keep;
    std::memcpy(target + keep, out.data(), n);
    target[keep + n] = '\0';
    return ok ? static_cast<int>(keep + n) : -1;
}

template <std::size_t N, class... A>
int Fmt(char (&target)[N], const char* format, const A&... a) {
    return FmtN(target, N, format, a...);
}

template <class... A>
int Fmt(std::string& target, const char* format, const A&... a) {
    if (!format) return -1;
    const rt::FmtArg args[] = {rt::FmtArg(a)..., rt::FmtArg(0)};
    std::string out;
    bool append = false;
    const bool ok = rt::formatInto(out, format, args, sizeof...(A), &append);
    if (append)
        target += out;
    else
        target = out;
    return ok ? static_cast<int>(target.size()) : -1;
}
