// Linux key codes to virtual keys: the two key maps, Shift, Caps Lock and Num Lock, the "keypad"
// overrides and the mouse buttons that come as key records. Plain functions over tables and state;
// input/keys.h applies what they decide to the layer, the LEDs and the key test.
#pragma once

#include "lumo/keys.h"

#include <array>
#include <cstdint>

// Key codes 0 to 510; a map's byte is the virtual key of the code, 0 for none.
constexpr int kKeyMapSize = 511;
using KeyMap = std::array<uint8_t, kKeyMapSize>;

// What the keypad overrides and KEY_F1 point at: one value for all of them.
constexpr uint8_t kCustomKey = 86;

// The unshifted map (also the key-up value of every key) and the map used while Shift is held and
// for the numeric keypad while Num Lock is off. Each clears the whole map first.
void fillDefaultMap(KeyMap& map);
void fillShiftMap(KeyMap& map);

struct KeyLocks {
    bool numLock = true;
    bool capsLock = false;
    bool shiftDown = false;
};

// What one EV_KEY record does.
struct KeyStroke {
    int result = 0;          // -1: a code above 510, nothing else happens
    bool deliver = false;    // hand `key` to the layer with `flags`
    int key = 0;             // may be 0: Shift held on an overridden code that the shift map lacks
    unsigned flags = KEYFLAG_DOWN;
    bool locksChanged = false;  // Caps Lock or Num Lock toggled: write both LEDs
    int released = 0;        // a released key's default-map value, for the key test; 0: none
};

// One key record (value 1 press, 2 auto-repeat, 0 release), with the lock state it reads and
// changes. BTN_LEFT, which moves the pointer, is the decoder's; the other mouse buttons come here:
// BTN_RIGHT's release is a VK_Menu key-down (and no key-up), the rest do nothing.
//   press, repeat   Caps Lock and Num Lock toggle (on every repeat too), Shift is held; the key is
//                   the shift map's while Shift is held, else the default map's, with Caps Lock
//                   swapping the case of letters; on the keypad (KEY_KP7..KEY_KP0) Num Lock picks the
//                   map and Caps Lock does nothing. Delivered only when the default map has the code.
//   release         Shift lets go; the default map's value goes up, whatever went down.
KeyStroke translateKey(const KeyMap& normal, const KeyMap& shifted, KeyLocks& locks, int code, int value);

// The overrides of the section "keypad": the key names and the virtual key each one writes.
struct KeypadOverride {
    const char* name;
    uint8_t key;
};
constexpr int kKeypadOverrideCount = 19;
extern const KeypadOverride kKeypadOverrides[kKeypadOverrideCount];

// A "keypad" value as atoi reads it (blanks, a sign, digits), saturating at the ends of int, so
// that a huge number never wraps around onto a real key code.
int parseKeypadValue(const char* text);
// Points code `code` of `map` at `key` when the code is one of 1 to 510; whether it did.
bool applyKeypadOverride(KeyMap& map, int code, uint8_t key);

// "VK_Select" for VK_Select and so on for the named virtual keys; null for any other value.
const char* virtualKeyName(int key);
