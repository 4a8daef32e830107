#include "widgets/millisec.h"

#include "lumo/clock.h"

// From the layer's clock, so that tests that replace it control gestures' timing too.
uint32_t millisec_tick() { return static_cast<uint32_t>(lumo::clock().wallMs()); }
