/*
 * Turns one Linux key record into a KeyStroke that says what the caller has to do; it writes no
 * LED and calls no layer itself. The table s_keys feeds both maps: the fill functions spread it
 * into byte arrays indexed by key code, and overrides then change single bytes, so filling has to
 * come first because it clears the map. translateKey reads both maps and updates the caller's lock
 * state, so records must be passed in the order in which they arrived.
 */
#include "input/keymap.h"

#include <linux/input.h>

#include <climits>
#include <cstdlib>

namespace {

// One code with its value in each map; equal values mean that Shift makes no difference, as for
// VK_Escape. The code must be below kKeyMapSize, because the fill functions index the maps with it
// unchecked.
struct KeyPair {
    uint16_t code;
    uint8_t normal;
    uint8_t shifted;
};

// Every code that either map has; all others are 0 in both.
const KeyPair s_keys[] = {
    {KEY_ESC, VK_Escape, VK_Escape},
    {KEY_1, '1', '!'},
    {KEY_2, '2', '@'},
    {KEY_3, '3', '#'},
    {KEY_4, '4', '$'},
    {KEY_5, '5', '%'},
    {KEY_6, '6', '^'},
    {KEY_7, '7', '&'},
    {KEY_8, '8', '*'},
    {KEY_9, '9', '('},
    {KEY_0, '0', ')'},
    {KEY_MINUS, '-', '_'},
    {KEY_EQUAL, '=', '+'},
    {KEY_BACKSPACE, VK_Back, VK_Back},
    {KEY_TAB, 9, 9},
    {KEY_Q, 'q', 'Q'},
    {KEY_W, 'w', 'W'},
    {KEY_E, 'e', 'E'},
    {KEY_R, 'r', 'R'},
    {KEY_T, 't', 'T'},
    {KEY_Y, 'y', 'Y'},
    {KEY_U, 'u', 'U'},
    {KEY_I, 'i', 'I'},
    {KEY_O, 'o', 'O'},
    {KEY_P, 'p', 'P'},
    {KEY_LEFTBRACE, '[', '{'},
    {KEY_RIGHTBRACE, ']', '}'},
    {KEY_ENTER, VK_Select, VK_Select},
    {KEY_A, 'a', 'A'},
    {KEY_S, 's', 'S'},
    {KEY_D, 'd', 'D'},
    {KEY_F, 'f', 'F'},
    {KEY_G, 'g', 'G'},
    {KEY_H, 'h', 'H'},
    {KEY_J, 'j', 'J'},
    {KEY_K, 'k', 'K'},
    {KEY_L, 'l', 'L'},
    {KEY_SEMICOLON, ';', ':'},
    {KEY_APOSTROPHE, '\'', '"'},
    {KEY_GRAVE, '`', '~'},
    {KEY_BACKSLASH, '\\', '|'},
    {KEY_Z, 'z', 'Z'},
    {KEY_X, 'x', 'X'},
    {KEY_C, 'c', 'C'},
    {KEY_V, 'v', 'V'},
    {KEY_B, 'b', 'B'},
    {KEY_N, 'n', 'N'},
    {KEY_M, 'm', 'M'},
    {KEY_COMMA, ',', '<'},
    {KEY_DOT, '.', '>'},
    {KEY_SLASH, '/', '?'},
    {KEY_SPACE, ' ', ' '},
    {KEY_F1, kCustomKey, kCustomKey},
    {KEY_F3, VK_Menu, VK_Menu},
    {KEY_KP7, '7', VK_Home},
    {KEY_KP8, '8', VK_Up},
    {KEY_KP9, '9', '9'},
    {KEY_KPMINUS, '-', '-'},
    {KEY_KP4, '4', VK_Left},
    {KEY_KP5, '5', '5'},
    {KEY_KP6, '6', VK_Right},
    {KEY_KPPLUS, '+', '+'},
    {KEY_KP1, '1', '1'},
    {KEY_KP2, '2', VK_Down},
    {KEY_KP3, '3', '3'},
    {KEY_KP0, '0', '0'},
    {KEY_KPDOT, '.', '.'},
    {KEY_KPENTER, VK_Select, VK_Select},
    {KEY_SYSRQ, VK_PrtScr, VK_PrtScr},
    {KEY_HOME, VK_Home, VK_Home},
    {KEY_UP, VK_Up, VK_Up},
    {KEY_LEFT, VK_Left, VK_Left},
    {KEY_RIGHT, VK_Right, VK_Right},
    {KEY_DOWN, VK_Down, VK_Down},
    {KEY_MUTE, VK_Mute, VK_Mute},
    {KEY_VOLUMEDOWN, VK_VolDown, VK_VolDown},
    {KEY_VOLUMEUP, VK_VolUp, VK_VolUp},
    {KEY_POWER, VK_Power, VK_Power},
    {KEY_STOP, VK_Stop, VK_Stop},
    {KEY_MENU, VK_Menu, VK_Menu},
    {KEY_SETUP, VK_Menu, VK_Menu},
    {KEY_SLEEP, VK_Sleep, VK_Sleep},
    // The device's Back key goes back a page: VK_Back is the backspace's.
    {KEY_BACK, VK_Previous, VK_Previous},
    {KEY_FORWARD, VK_Next, VK_Next},
    {KEY_NEXTSONG, VK_Next, VK_Next},
    {KEY_PLAYPAUSE, VK_PlayPause, VK_PlayPause},
    {KEY_PREVIOUSSONG, VK_Previous, VK_Previous},
    {KEY_STOPCD, VK_Stop, VK_Stop},
    {KEY_PLAYCD, VK_PlayPause, VK_PlayPause},
    {KEY_PLAY, VK_PlayPause, VK_PlayPause},
    {KEY_OK, VK_Select, VK_Select},
    {KEY_TIME, VK_PrtScr, VK_PrtScr},
    {KEY_SCREEN, kCustomKey, kCustomKey},
    {KEY_NEXT, VK_Next, VK_Next},
    {KEY_PREVIOUS, VK_Previous, VK_Previous},
};

constexpr int kPress = 1;
constexpr int kRelease = 0;
constexpr int kRepeat = 2;

// The codes 71 to 82 hold the ten digits and also KEY_KPMINUS and KEY_KPPLUS, whose values are the
// same in both maps. KEY_KPDOT and KEY_KPENTER lie outside the range and follow Shift, which
// changes nothing for them either.
bool isKeypad(int code) { return code >= KEY_KP7 && code <= KEY_KP0; }

// Swapping, rather than raising to capitals, lets Shift and Caps Lock cancel out: KEY_A with both
// gives 'A' from the shift map and then 'a' here.
int swapCase(int key)
{
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
    return key;
}

// The released field stays 0, so a right click sends VK_Menu to the layer but does not answer the
// key test's Menu prompt.
KeyStroke mouseButton(int code, int value)
{
    KeyStroke stroke;
    if (code == BTN_RIGHT && value == kRelease) {
        stroke.deliver = true;
        stroke.key = VK_Menu;
        stroke.flags = KEYFLAG_DOWN;
    }
    return stroke;
}

}  // namespace

// setCustomizedMap applies the entries in this order, so when two names are given the same code
// the later one here wins.
const KeypadOverride kKeypadOverrides[kKeypadOverrideCount] = {
    {"clear", VK_Back},         {"left", kCustomKey},      {"right", kCustomKey},   {"up", kCustomKey},
    {"down", kCustomKey},       {"volUp", kCustomKey},     {"volDown", kCustomKey}, {"select", kCustomKey},
    {"back", kCustomKey},       {"menu", kCustomKey},      {"previous", kCustomKey}, {"next", kCustomKey},
    {"mute", kCustomKey},       {"multi", kCustomKey},     {"playpause", kCustomKey}, {"stop", kCustomKey},
    {"power", kCustomKey},      {"sleep", kCustomKey},     {"hold", kCustomKey},
};

void fillDefaultMap(KeyMap& map)
{
    // Codes without a row must read as 0, since a 0 in the default map is what keeps translateKey
    // from delivering a key.
    map.fill(0);
    for (const KeyPair& pair : s_keys) map[pair.code] = pair.normal;
}

void fillShiftMap(KeyMap& map)
{
    map.fill(0);
    for (const KeyPair& pair : s_keys) map[pair.code] = pair.shifted;
}

KeyStroke translateKey(const KeyMap& normal, const KeyMap& shifted, KeyLocks& locks, int code, int value)
{
    KeyStroke stroke;
    // Both maps are indexed with the code unchecked further down, so this test has to come first.
    if (code < 0 || code >= kKeyMapSize) {
        stroke.result = -1;
        return stroke;
    }
    // The button codes 272 to 279 are inside the maps' range and must be caught before any lookup.
    // An override that names one of them therefore has no effect.
    if (code >= BTN_LEFT && code <= BTN_TASK) return mouseButton(code, value);

    if (value == kPress || value == kRepeat) {
        if (code == KEY_CAPSLOCK) {
            locks.capsLock = !locks.capsLock;
            stroke.locksChanged = true;
        } else if (code == KEY_NUMLOCK) {
            locks.numLock = !locks.numLock;
            stroke.locksChanged = true;
        } else if (code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT) {
            locks.shiftDown = true;
        }
        int key;
        // Shift is not looked at for the keypad: KEY_KP7 gives '7' with Num Lock on and VK_Home
        // with it off, whether Shift is held or not.
        if (isKeypad(code)) {
            key = locks.numLock ? normal[code] : shifted[code];
        } else {
            key = locks.shiftDown ? shifted[code] : normal[code];
            if (locks.capsLock) key = swapCase(key);
        }
        // The default map decides even when the key came from the shift map. The lock and Shift
        // keys have no row in the table, so they change the state above and deliver nothing,
        // unless an override gives them a value.
        if (normal[code] != 0) {
            stroke.deliver = true;
            stroke.key = key;
            stroke.flags = KEYFLAG_DOWN;
        }
    } else if (value == kRelease) {
        if (code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT) locks.shiftDown = false;
        // The locks play no part in a release: KEY_1 pressed with Shift goes down as '!' and comes
        // up as '1'. A receiver that pairs downs with ups must allow for that, while the key test
        // gets the same value whatever the locks are.
        if (normal[code] != 0) {
            stroke.deliver = true;
            stroke.key = normal[code];
            stroke.flags = KEYFLAG_UP;
            stroke.released = normal[code];
        }
    }
    return stroke;
}

int parseKeypadValue(const char* text)
{
    // The value is clamped as a long before the cast: with a 64-bit long, 4294967297 would
    // otherwise become code 1, but as INT_MAX it is refused by applyKeypadOverride.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool applyKeypadOverride(KeyMap& map, int code, uint8_t key)
{
    // Code 0 is refused because parseKeypadValue returns it for text without a number.
    if (code < 1 || code >= kKeyMapSize) return false;
    map[code] = key;
    return true;
}

const char* virtualKeyName(int key)
{
    switch (key) {
    case VK_Select: return "VK_Select";
    case VK_Menu: return "VK_Menu";
    case VK_Home: return "VK_Home";
    case VK_Back: return "VK_Back";
    case VK_Escape: return "VK_Escape";
    case VK_Right: return "VK_Right";
    case VK_Left: return "VK_Left";
    case VK_Up: return "VK_Up";
    case VK_Down: return "VK_Down";
    case VK_Power: return "VK_Power";
    case VK_Sleep: return "VK_Sleep";
    case VK_VolUp: return "VK_VolUp";
    case VK_VolDown: return "VK_VolDown";
    case VK_Previous: return "VK_Previous";
    case VK_Next: return "VK_Next";
    case VK_Mute: return "VK_Mute";
    case VK_PlayPause: return "VK_PlayPause";
    case VK_Stop: return "VK_Stop";
    case VK_PrtScr: return "VK_PrtScr";
    // Null makes the key test print the value as a character instead.
    default: return nullptr;
    }
}
