// Colours are RGB565 values in an unsigned 16-bit word (0xffff white, 0 black, 0xf800 red).
#pragma once

#include <cstdint>

using Color = uint16_t;

constexpr Color rgb565(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<Color>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Expands to 8 bits per channel, replicating the high bits so that white stays 255.
constexpr uint8_t red8(Color c) { return static_cast<uint8_t>(((c >> 11) & 0x1f) * 255 / 31); }
constexpr uint8_t green8(Color c) { return static_cast<uint8_t>(((c >> 5) & 0x3f) * 255 / 63); }
constexpr uint8_t blue8(Color c) { return static_cast<uint8_t>((c & 0x1f) * 255 / 31); }

// Mixes `fg` over `bg` with coverage 0..255.
inline Color blend565(Color bg, Color fg, unsigned alpha)
{
    if (alpha >= 255) return fg;
    if (alpha == 0) return bg;
    // Spread the channels so that one multiply blends all three: g in the high half, r and b low.
    uint32_t b32 = (bg | (static_cast<uint32_t>(bg) << 16)) & 0x07e0f81f;
    uint32_t f32 = (fg | (static_cast<uint32_t>(fg) << 16)) & 0x07e0f81f;
    uint32_t a = (alpha + 4) >> 3;  // 0..32
    uint32_t mixed = (b32 + (((f32 - b32) * a) >> 5)) & 0x07e0f81f;
    return static_cast<Color>(mixed | (mixed >> 16));
}
