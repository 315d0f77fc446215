#include "runtime/clock.h"

#include <chrono>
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

void Delay(double seconds) { rt::clock().sleepFor(seconds); }
double Timer() { return rt::clock().monotonic(); }
