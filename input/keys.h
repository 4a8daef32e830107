// The program's key maps and lock state, and the key translation applied: virtual keys to the GUI
// layer, the lock LEDs to the keyboards, released keys to the input listeners (the key test). The
// decisions are input/keymap.h's.
#pragma once

#include "input/decoder.h"

// Build the maps. The device table builds them once, at its first eventInit or eventTerm, in this
// order, so that the "keypad" overrides of "config.ini" win. Each returns 0.
int setDefaultMap();
int setShiftMap();
// Applies the section "keypad" of "config.ini" to the default map, printing each value read as
// "[Linux Event] ini \"<name>\" = <number>". Nothing without the file.
int setCustomizedMap();

// One key record from an input device (EV_KEY). -1 for a code above 510, else 0.
int translateKeyEvent(const KeyInput& key);

// Num Lock on, Caps Lock and Shift off, as every rescan leaves them.
void resetKeyLocks();
