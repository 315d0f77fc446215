#include "runtime/clock.h"

#include "runtime/ui/model.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <time.h>
#include <thread>

namespace rt {

double SystemClock::monotonic() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallUnix() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {
SystemClock systemClock;
Clock* current = &systemClock;
}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &systemClock; }

}  // namespace rt

void Delay(double seconds) {
    rt::ui::flushView();   // what changed before is on the screen while it waits
    rt::clock().sleepFor(seconds);
}
double Timer() { return rt::clock().monotonic(); }

namespace rt {

namespace {

// The zone as TZ names it now: tzset() again only when TZ changed since the
// last call. (With TZ unset, tzset() looks at /etc/localtime on every call, a
// file system look-up for each record of a 16000-record logger read.)
void followZone() {
    static std::mutex m;
    static bool known = false, set = false;
    static std::string last;
    std::lock_guard<std::mutex> lock(m);
    const char* tz = std::getenv("TZ");
    if (known && set == (tz != nullptr) && (!tz || last == tz)) return;
    known = true;
    set = tz != nullptr;
    last = tz ? tz : "";
    tzset();
}

}  // namespace

time1900_t time(time1900_t* out) {
    const double wall = clock().wallUnix();
    const time1900_t t = static_cast<time1900_t>(std::floor(wall)) + kUnixTo1900;
    if (out) *out = t;
    return t;
}

bool localtime(time1900_t t, std::tm& out) {
    // time_t is 64-bit on every target we build for; guard the subtraction.
    if (t < std::numeric_limits<time1900_t>::min() + kUnixTo1900) return false;
    const std::time_t unix = static_cast<std::time_t>(t - kUnixTo1900);
    followZone();
    return localtime_r(&unix, &out) != nullptr;
}

std::tm* localtime(const time1900_t* t) {
    static std::tm record;
    if (!t || !localtime(*t, record)) return nullptr;
    return &record;
}

time1900_t mktime(std::tm* tm) {
    if (!tm) return -1;
    std::tm copy = *tm;
    copy.tm_wday = -1;  // ignored on input; mktime sets it on success
    followZone();
    const std::time_t unix = ::mktime(&copy);
    // (time_t)-1 is also a valid moment (1969-12-31 23:59:59 UTC).
    if (unix == static_cast<std::time_t>(-1) && copy.tm_wday == -1) return -1;
    if (unix > std::numeric_limits<time1900_t>::max() - kUnixTo1900) return -1;
    *tm = copy;
    return static_cast<time1900_t>(unix) + kUnixTo1900;
}

}  // namespace rt

namespace {
std::tm nowLocal() {
    std::tm tm{};
    rt::localtime(rt::time(nullptr), tm);
    return tm;
}
}  // namespace

int GetSystemDate(int* month, int* day, int* year) {
    const std::tm tm = nowLocal();
    if (month) *month = tm.tm_mon + 1;
    if (day) *day = tm.tm_mday;
    if (year) *year = tm.tm_year + 1900;
    return 0;
}

int GetSystemTime(int* hours, int* minutes, int* seconds) {
    const std::tm tm = nowLocal();
    if (hours) *hours = tm.tm_hour;
    if (minutes) *minutes = tm.tm_min;
    if (seconds) *seconds = tm.tm_sec;
    return 0;
}
