#pragma once
// The one clock all time in the program goes through: monotonic seconds for
// waits, time-outs and timers, wall-clock seconds for dates. Tests install a
// FakeClock so the program's fixed delays (splash, retries, waits) cost no real time.

#include <cstdint>
#include <ctime>

namespace rt {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds from an arbitrary origin; never goes backwards.
    virtual double monotonic() = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double wallUnix() = 0;
    // Blocks for the given time without processing any events.
    virtual void sleepFor(double seconds) = 0;
    // A fake clock only moves when told to (or when something sleeps on it).
    virtual bool isFake() const { return false; }
};

class SystemClock : public Clock {
public:
    double monotonic() override;
    double wallUnix() override;
    void sleepFor(double seconds) override;
};

// Starts at a fixed moment; sleepFor() and advance() move it forward at once.
class FakeClock : public Clock {
public:
    explicit FakeClock(double wallUnixStart = 1798761600.0 /* 2027-01-01 UTC */)
        : wall_(wallUnixStart - 1000.0 /* the monotonic origin below */) {}
    double monotonic() override { return mono_; }
    double wallUnix() override { return wall_ + mono_; }
    void sleepFor(double seconds) override { advance(seconds); }
    bool isFake() const override { return true; }
    void advance(double seconds) {
        if (seconds > 0) mono_ += seconds;
        slept_ += seconds > 0 ? seconds : 0;
    }
    void setWallUnix(double t) { wall_ = t - mono_; }
    // Total time spent in sleepFor/advance, for tests that check a pause.
    double slept() const { return slept_; }

private:
    double mono_ = 1000.0;
    double wall_;
    double slept_ = 0.0;
};

Clock& clock();
// Installs a clock (the caller keeps it alive); nullptr restores the system clock.
void setClock(Clock* c);

// Installs a FakeClock for the lifetime of the guard.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(double wallUnixStart = 1798761600.0) : fake_(wallUnixStart) { setClock(&fake_); }
    ~ScopedFakeClock() { setClock(nullptr); }
    FakeClock& operator*() { return fake_; }
    FakeClock* operator->() { return &fake_; }

private:
    FakeClock fake_;
};

}  // namespace rt

// Run-time names the program calls.
// Waits the given number of seconds; processes no user-interface events.
void Delay(double seconds);
// Seconds as a double from a monotonic origin.
double Timer();

// ---------------------------------------------------------------------------
// Calendar time of the run-time: seconds since 1900-01-01 00:00:00 UTC in a
// signed 64-bit count (Unix time + 2208988800), local time with daylight
// saving as the TZ setting gives it. The current time comes from rt::clock(),
// so a FakeClock fixes "now" for tests.
//
// The names are those of the C library, kept in namespace rt so they never
// clash with ::time, ::localtime and ::mktime: program code calls
// rt::time(nullptr), rt::localtime(&t) and rt::mktime(&tm).
namespace rt {

using time1900_t = std::int64_t;
// Seconds from 1900-01-01 to 1970-01-01.
inline constexpr time1900_t kUnixTo1900 = 2208988800LL;

// Now, in seconds since 1900; also stored in *out when out is not null.
time1900_t time(time1900_t* out);
// Broken-down local time of t (tm_year counts from 1900, tm_mon 0..11,
// tm_isdst 1 in daylight-saving time). Returns a pointer to one static
// record overwritten by the next call, or nullptr when t is out of range.
std::tm* localtime(const time1900_t* t);
// The same into a caller's record; false when t is out of range.
bool localtime(time1900_t t, std::tm& out);
// Calendar time of a broken-down local time. Out-of-range fields are
// normalised and written back, tm_wday/tm_yday are filled in; tm_isdst -1
// lets the library decide whether daylight saving applies, 0/1 force it.
// Returns -1 when the time cannot be represented.
time1900_t mktime(std::tm* tm);

}  // namespace rt

// Today's local date and the local time of day, from rt::clock(); return 0.
int GetSystemDate(int* month, int* day, int* year);
int GetSystemTime(int* hours, int* minutes, int* seconds);
