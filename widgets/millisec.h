// The time of day in milliseconds, for measuring gestures.
#pragma once

#include <cstdint>

// Seconds * 1000 + milliseconds of the time of day, wrapping at 2^32: subtract two ticks as
// uint32_t to get the time between them.
uint32_t millisec_tick();
