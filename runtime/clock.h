#pragma once
// The one clock all time in the program goes through: monotonic seconds for
// waits, time-outs and timers, wall-clock seconds for dates. Tests install a
// FakeClock so spec'd delays (splash, retries, waits) cost no real time.

#include <cstdint>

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
        : wall_(wallUnixStart) {}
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
