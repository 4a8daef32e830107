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

// Mixes one colour over others with coverage 0..255 (in 32 steps). The channels are spread so that
// one multiply blends all three: green in the high half, red and blue in the low one.
class Blender {
public:
    explicit Blender(Color fg) : m_fg(fg), m_spread(spread(fg)) {}
    Color over(Color bg, unsigned alpha) const
    {
        if (alpha >= 255) return m_fg;
        if (alpha == 0) return bg;
        return mix(bg, level(alpha));
    }
    // The step of a coverage: over(bg, alpha) is mix(bg, level(alpha)); step 0 gives bg, 32 the
    // colour itself.
    static unsigned level(unsigned alpha) { return (alpha + 4) >> 3; }
    Color mix(Color bg, unsigned level) const
    {
        uint32_t b = spread(bg);
        uint32_t mixed = (b + (((m_spread - b) * level) >> 5)) & kMask;
        return static_cast<Color>(mixed | (mixed >> 16));
    }

private:
    static constexpr uint32_t kMask = 0x07e0f81f;
    static uint32_t spread(Color c) { return (c | (static_cast<uint32_t>(c) << 16)) & kMask; }
    Color m_fg;
    uint32_t m_spread;
};

inline Color blend565(Color bg, Color fg, unsigned alpha) { return Blender(fg).over(bg, alpha); }
