// The one source of time of the layer. Tests install a clock that only moves when told to.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds that never go back: timers run on it.
    virtual int64_t monotonicMs() const = 0;
    // The time of day in milliseconds.
    virtual int64_t wallMs() const = 0;
    // False for a test clock: the loop then never sleeps waiting for a timer.
    virtual bool advancesByItself() const = 0;
    // Pauses the caller (a test item waiting for its device); a test clock just moves on.
    virtual void sleepMs(int ms) = 0;
};

class SystemClock : public Clock {
public:
    int64_t monotonicMs() const override;
    int64_t wallMs() const override;
    bool advancesByItself() const override { return true; }
    void sleepMs(int ms) override;
};

namespace lumo {
Clock& clock();
// Installs `c` (null: the system clock again) and returns the one it replaces.
Clock* setClock(Clock* c);
}  // namespace lumo
