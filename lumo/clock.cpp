#include "lumo/clock.h"

#include <cerrno>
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

void SystemClock::sleepMs(int ms)
{
    if (ms <= 0) return;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    // A signal (SIGCHLD of a finished shell command) does not cut the pause short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace lumo {

Clock& clock() { return *s_clock; }

Clock* setClock(Clock* c)
{
    Clock* previous = s_clock;
    s_clock = c ? c : &s_systemClock;
    return previous;
}

}  // namespace lumo
