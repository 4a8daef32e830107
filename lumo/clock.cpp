#include "lumo/clock.h"

#include <ctime>

namespace {

int64_t readClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

SystemClock s_systemClock;
Clock* s_clock = &s_systemClock;

}  // namespace

int64_t SystemClock::monotonicMs() const { return readClock(CLOCK_MONOTONIC); }
int64_t SystemClock::wallMs() const { return readClock(CLOCK_REALTIME); }

namespace lumo {

Clock& clock() { return *s_clock; }

Clock* setClock(Clock* c)
{
    Clock* previous = s_clock;
    s_clock = c ? c : &s_systemClock;
    return previous;
}

}  // namespace lumo
