// Key records to virtual keys: the maps, the lock keys and the keypad overrides, as tables.
#include "input/keymap.h"

#include <gtest/gtest.h>

#include <climits>
#include <linux/input.h>
#include <string>
#include <vector>

namespace {

// What a run of key records delivers, as "d65" (key-down 65) and "u97" (key-up 97), with "led" for
// each change of the locks and "r<key>" for each key handed to the key test.
std::vector<std::string> strokes(const std::vector<std::pair<int, int>>& records, KeyLocks locks = {})
{
    // The maps and the by-value `locks` belong to one call, so a Caps Lock toggled in one run is
    // gone in the next, while within a run each record sees what the earlier ones did to the
    // locks.
    KeyMap normal, shifted;
    fillDefaultMap(normal);
    fillShiftMap(shifted);
    std::vector<std::string> out;
    for (const auto& [code, value] : records) {
        KeyStroke stroke = translateKey(normal, shifted, locks, code, value);
        // The order of these pushes fixes the order in the expected lists: the release of A gives
        // "u97" and then "r97".
        if (stroke.result != 0) out.push_back("refused");
        if (stroke.locksChanged) out.push_back("led");
        // Flags other than KEYFLAG_DOWN are written as "u".
        if (stroke.deliver) out.push_back((stroke.flags == KEYFLAG_DOWN ? "d" : "u") + std::to_string(stroke.key));
        if (stroke.released) out.push_back("r" + std::to_string(stroke.released));
    }
    return out;
}

}  // namespace

TEST(KeyMaps, TheDevicesKeysAndTheKeysThatNeverReachTheWindows)
{
    KeyMap normal, shifted;
    fillDefaultMap(normal);
    fillShiftMap(shifted);
    // A zero in the table means that the code has no key in that map. Code 510 still lies inside
    // the maps, while the translation test expects 511 to be refused.
    struct Case {
        int code;
        int normal;
        int shifted;
    } cases[] = {
        {KEY_BACK, VK_Previous, VK_Previous},  {KEY_BACKSPACE, VK_Back, VK_Back}, {KEY_ENTER, VK_Select, VK_Select},
        {KEY_OK, VK_Select, VK_Select},        {KEY_F1, 86, 86},                  {KEY_SCREEN, 86, 86},
        {KEY_APOSTROPHE, '\'', '"'},          {KEY_GRAVE, '`', '~'},            {KEY_KP7, '7', VK_Home},
        {KEY_PREVIOUS, VK_Previous, VK_Previous}, {KEY_RESERVED, 0, 0},          {KEY_LEFTSHIFT, 0, 0},
        {KEY_RIGHTSHIFT, 0, 0},                {KEY_CAPSLOCK, 0, 0},              {KEY_NUMLOCK, 0, 0},
        {KEY_SCROLLLOCK, 0, 0},                {KEY_F2, 0, 0},                    {510, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normal[c.code], c.normal) << c.code;
        EXPECT_EQ(shifted[c.code], c.shifted) << c.code;
    }
}

TEST(KeyTranslation, LocksShiftAndTheMouseButtons)
{
    using Records = std::vector<std::pair<int, int>>;
    using Out = std::vector<std::string>;
    // Default locks have Num Lock on, as the row "Num Lock on: digits" shows, so the keypad's
    // arrows need this second starting state.
    KeyLocks numLockOff;
    numLockOff.numLock = false;
    // Record values are 1 for a press, 2 for a repeat and 0 for a release. A repeat is delivered
    // as one more key-down, and the key test gets the key on the release. Key-ups carry the plain
    // map's key whatever the locks say: with Caps Lock A goes down as 65 and up as 97, and without
    // Num Lock keypad 8 goes down as 30 and up as 56.
    struct Case {
        const char* what;
        Records records;
        Out expected;
        KeyLocks locks;
    } cases[] = {
        {"a", {{KEY_A, 1}, {KEY_A, 2}, {KEY_A, 0}}, {"d97", "d97", "u97", "r97"}, {}},
        {"Caps Lock: down in upper case, up in lower", {{KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 0}, {KEY_A, 1}, {KEY_A, 0}},
         {"led", "d65", "u97", "r97"}, {}},
        {"Shift and Caps Lock give lower case", {{KEY_CAPSLOCK, 1}, {KEY_LEFTSHIFT, 1}, {KEY_A, 1}}, {"led", "d97"}, {}},
        {"Shift and 1", {{KEY_RIGHTSHIFT, 1}, {KEY_1, 1}, {KEY_1, 0}, {KEY_RIGHTSHIFT, 0}, {KEY_1, 1}},
         {"d33", "u49", "r49", "d49"}, {}},
        {"Shift and space", {{KEY_LEFTSHIFT, 1}, {KEY_SPACE, 1}}, {"d32"}, {}},
        {"Caps Lock repeats toggle", {{KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 2}, {KEY_CAPSLOCK, 2}, {KEY_A, 1}},
         {"led", "led", "led", "d65"}, {}},
        {"Num Lock on: digits", {{KEY_KP8, 1}, {KEY_KPDOT, 1}}, {"d56", "d46"}, {}},
        {"Num Lock off: arrows", {{KEY_KP8, 1}, {KEY_KP8, 0}, {KEY_KPDOT, 1}},
         {"d30", "u56", "r56", "d46"}, numLockOff},
        {"Num Lock toggles", {{KEY_NUMLOCK, 1}, {KEY_KP4, 1}}, {"led", "d29"}, {}},
        {"Back", {{KEY_BACK, 1}, {KEY_BACK, 0}}, {"d134", "u134", "r134"}, {}},
        {"BTN_RIGHT: its release opens the menu, with no key-up",
         {{BTN_RIGHT, 1}, {BTN_RIGHT, 0}, {BTN_MIDDLE, 0}, {BTN_TASK, 1}}, {"d2"}, {}},
        {"codes beyond the maps", {{511, 1}, {KEY_MAX, 0}}, {"refused", "refused"}, {}},
        {"no key, no delivery", {{KEY_F2, 1}, {KEY_F2, 0}, {KEY_A, 5}}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(strokes(c.records, c.locks), c.expected) << c.what;
}

TEST(KeypadOverrides, ValuesAreNumbersThatNeverWrap)
{
    // `value` is what the parser returns and `applied` is whether the map takes it as an index.
    // Numbers too large for an int stop at its limits: -4294967096 is -2^32 + 200, which would
    // also wrap to 200, a valid index.
    struct Case {
        const char* text;
        int value;
        bool applied;
    } cases[] = {
        {"200", 200, true},      {"510", 510, true},         {" 12x", 12, true},          {"600", 600, false},
        {"0", 0, false},         {"-5", -5, false},          {"abc", 0, false},           {"", 0, false},
        {"4294967496", INT_MAX, false},  // 2^32 + 200: wrapped, it would be KEY_PLAYCD
        {"-4294967096", INT_MIN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseKeypadValue(c.text), c.value) << c.text;
        // A fresh zeroed map for each row keeps an earlier row's override from satisfying this
        // one.
        KeyMap map{};
        EXPECT_EQ(applyKeypadOverride(map, parseKeypadValue(c.text), kCustomKey), c.applied) << c.text;
        // The map is read only for accepted values, as -5 or INT_MAX would index outside it.
        if (c.applied) {
            EXPECT_EQ(map[c.value], kCustomKey) << c.text;
        }
    }
    EXPECT_STREQ(kKeypadOverrides[0].name, "clear");
    EXPECT_EQ(kKeypadOverrides[0].key, VK_Back);
    // Entry 0 is the exception, with VK_Back, so the loop starts at 1.
    for (int i = 1; i < kKeypadOverrideCount; ++i) EXPECT_EQ(kKeypadOverrides[i].key, kCustomKey) << i;
}
