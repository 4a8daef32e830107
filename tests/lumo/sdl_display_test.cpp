// The desktop window's plain parts: its options, the scaling of screen areas into the window's
// pixels, window points back to screen points, and SDL's scancodes as Linux key codes.
#include "lumo/display/sdl.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

namespace {

TEST(SdlOptions, SizeAndScaleInAnyOrderAndEveryBadOptionRefused)
{
    struct Case {
        std::string text;
        bool good;
        int width, height, scale;
    };
    // The scale runs from 1 to 8, with 0 and 9 tried just outside it. 8193x1 is tiny in area but
    // too long on one side, while 4096x4097 is one row more than the 4096x4096 that the headless
    // display accepts. Leftovers such as a trailing comma or a third dimension refuse the whole
    // text.
    const Case cases[] = {
        {"", true, 800, 480, 1},
        {"scale=2", true, 800, 480, 2},
        {"320x240", true, 320, 240, 1},
        {"320x240,scale=3", true, 320, 240, 3},
        {"scale=8,64x48", true, 64, 48, 8},
        {"scale=0", false, 0, 0, 0},
        {"scale=9", false, 0, 0, 0},
        {"scale=", false, 0, 0, 0},
        {"scale=-1", false, 0, 0, 0},
        {"0x480", false, 0, 0, 0},
        {"800x", false, 0, 0, 0},
        {"800x480x2", false, 0, 0, 0},
        {"8193x1", false, 0, 0, 0},
        {"4096x4097", false, 0, 0, 0},
        {"4096x4096,scale=5", false, 0, 0, 0},  // a window larger than X allows
        {"scale=2,", false, 0, 0, 0},
        {"big", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SdlOptions options;
        // 77 is no valid scale, so it exposes both a refusal that writes to the options and a
        // success that forgets to set the default of 1.
        options.scale = 77;  // left alone by a refusal
        std::string error;
        EXPECT_EQ(parseSdlOptions(c.text, options, error), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(options.width, c.width) << c.text;
            EXPECT_EQ(options.height, c.height) << c.text;
            EXPECT_EQ(options.scale, c.scale) << c.text;
        } else {
            EXPECT_EQ(options.scale, 77) << c.text;
            EXPECT_NE(error.find("sdl"), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST(SdlScaling, AnAreaBecomesBlocksOfTheWindowsPixelsAndNothingElseIsWritten)
{
    // At scale 2 this 3x2 frame fills 6x4 window pixels.
    Bitmap frame(3, 2);
    frame.setPixel(0, 0, 0xf800);
    frame.setPixel(1, 0, 0x07e0);
    frame.setPixel(2, 0, 0x001f);
    frame.setPixel(1, 1, 0xffff);
    frame.setPixel(2, 1, rgb565(0x80, 0x40, 0x20));
    const int scale = 2;
    // The pitch is in bytes: 28 for each row, of which the last 4 are padding that must stay as it
    // was.
    const int pitch = 7 * 4;  // rows longer than the window's 6 pixels
    // Its top byte is 0xde, while written pixels carry 0xff there, so the two can't be confused.
    const uint32_t untouched = 0xdeadbeef;
    std::vector<uint32_t> window(pitch / 4 * 4, untouched);
    // Alpha in the high byte, red low: another desktop's order.
    PixelLayout layout{0, 8, 16, 0xff000000};

    // Frame columns 1 and 2 become window columns 2 to 5, over all four rows. The red pixel in
    // column 0 lies outside the area and must not appear.
    scaleArea(frame, Rect(1, 0, 3, 2), scale, layout, reinterpret_cast<uint8_t*>(window.data()), pitch);

    auto at = [&](int x, int y) { return window[y * 7 + x]; };
    // Packs a colour by hand in the order the layout describes: red at bit 0, green at 8, blue at
    // 16, alpha filled in.
    auto pixel = [&](Color c) {
        return 0xff000000 | uint32_t(blue8(c)) << 16 | uint32_t(green8(c)) << 8 | red8(c);
    };
    for (int y = 0; y < 4; ++y) {
        // Runs to 7, not 6, to include the padding pixel at the end of each row.
        for (int x = 0; x < 7; ++x) {
            uint32_t expected = x >= 2 && x < 6 ? pixel(frame.pixel(x / scale, y / scale)) : untouched;
            EXPECT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(at(2, 0), 0xff00ff00u);  // pure green, full intensity
    // Window pixel (4,3) belongs to frame pixel (2,1), the mixed colour, which would reveal
    // swapped red and blue.
    EXPECT_EQ(at(4, 3), pixel(rgb565(0x80, 0x40, 0x20)));

    // An area beyond the frame is clipped to it.
    std::fill(window.begin(), window.end(), untouched);
    // Only frame pixel (2,1) is left after clipping, so just the 2x2 block at window columns 4 and
    // 5, rows 2 and 3, may change. The refill above removes the first call's output, which would
    // hide a missing write.
    scaleArea(frame, Rect(2, 1, 9, 9), scale, layout, reinterpret_cast<uint8_t*>(window.data()), pitch);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(at(x, y), x >= 4 && x < 6 && y >= 2 ? pixel(frame.pixel(2, 1)) : untouched) << x << "," << y;
}

TEST(SdlScaling, WindowPointsAreScreenPointsKeptOnTheScreen)
{
    struct Case {
        int x, y, scale;
        int screenX, screenY;
    };
    // Points divide by the scale, rounding down, and are then held inside 800x480: (5,7) at scale
    // 2 gives (2,3), while 5000 at scale 3 gives 1666 and is held to 799. Negative coordinates
    // become 0, each axis on its own, so (8,-40) at scale 4 gives (2,0).
    const Case cases[] = {
        {0, 0, 1, 0, 0},        {799, 479, 1, 799, 479}, {5, 7, 2, 2, 3},     {1599, 959, 2, 799, 479},
        {1600, 960, 2, 799, 479}, {-3, -1, 2, 0, 0},     {5000, 10, 3, 799, 3}, {8, -40, 4, 2, 0},
    };
    for (const Case& c : cases) {
        Point p = windowToScreen(c.x, c.y, c.scale, 800, 480);
        EXPECT_EQ(p.x, c.screenX) << c.x << "," << c.y << " scale " << c.scale;
        EXPECT_EQ(p.y, c.screenY) << c.x << "," << c.y << " scale " << c.scale;
    }
}

TEST(SdlKeys, LettersAndDigitsAreTheKeyboardsRows)
{
    // A Linux keyboard counts its keys row by row: q..p from 16, a..l from 30, z..m from 44, 1..0 from 2.
    const std::pair<const char*, int> rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    // SDL numbers letters alphabetically, so a fixed offset can't translate them: w is 22 places
    // after a, but second in its row, and must give 17.
    for (const auto& [letters, first] : rows)
        for (int i = 0; letters[i]; ++i)
            EXPECT_EQ(linuxKeyCode(SDL_SCANCODE_A + (letters[i] - 'a')), first + i) << letters[i];
    // Digit 1 gives code 2 and digit 9 gives 10.
    for (int digit = 1; digit <= 9; ++digit) EXPECT_EQ(linuxKeyCode(SDL_SCANCODE_1 + digit - 1), 1 + digit);
    // Zero follows 9 in both numberings, so the loop's formula, which would step to the scancode
    // before 1, doesn't fit it.
    EXPECT_EQ(linuxKeyCode(SDL_SCANCODE_0), 11);
}

TEST(SdlKeys, TheKeysOfAKeyboardTestAndNothingForKeysTheBoardLacks)
{
    const std::pair<SDL_Scancode, int> keys[] = {
        {SDL_SCANCODE_RETURN, KEY_ENTER},       {SDL_SCANCODE_ESCAPE, KEY_ESC},
        {SDL_SCANCODE_UP, KEY_UP},              {SDL_SCANCODE_DOWN, KEY_DOWN},
        {SDL_SCANCODE_LEFT, KEY_LEFT},          {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE}, {SDL_SCANCODE_TAB, KEY_TAB},
        {SDL_SCANCODE_SPACE, KEY_SPACE},        {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
        {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},  {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
        {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK}, {SDL_SCANCODE_KP_0, KEY_KP0},
        {SDL_SCANCODE_KP_1, KEY_KP1},           {SDL_SCANCODE_KP_5, KEY_KP5},
        {SDL_SCANCODE_KP_9, KEY_KP9},           {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
        {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
        {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},   {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
        {SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH},  {SDL_SCANCODE_F1, KEY_F1},
        {SDL_SCANCODE_F10, KEY_F10},            {SDL_SCANCODE_F11, KEY_F11},
        {SDL_SCANCODE_F12, KEY_F12},            {SDL_SCANCODE_HOME, KEY_HOME},
        {SDL_SCANCODE_VOLUMEUP, KEY_VOLUMEUP},  {SDL_SCANCODE_POWER, KEY_POWER},
    };
    for (const auto& [scancode, code] : keys) EXPECT_EQ(linuxKeyCode(scancode), code) << scancode;
    // The first three are real scancodes without a counterpart here. SDL_NUM_SCANCODES is one past
    // the last and -1 lies before the first, so the lookup has to check its range before it reads
    // a table.
    const int lacking[] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F24, SDL_SCANCODE_KBDILLUMUP, SDL_NUM_SCANCODES, -1};
    for (int scancode : lacking)
        EXPECT_EQ(linuxKeyCode(scancode), KEY_RESERVED) << scancode;
}

}  // namespace
