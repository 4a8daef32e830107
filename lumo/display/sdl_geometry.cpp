// The window's plain parts, which need nothing of SDL: its options, the scaling of screen areas into
// the window's pixels and window points back to screen points.
#include "lumo/display/sdl.h"

#include <cstring>

namespace {

constexpr int kMaxScale = 8;
// The largest window side: X11 counts in 16 bits.
constexpr int kMaxWindowSide = 16384;

bool parseNumber(const std::string& text, int low, int high, int& value)
{
    // Six digits at most keep std::stoi from overflowing: the largest number it sees is 999999. An
    // empty text, a sign or a space is refused here too.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    // The first 'x' divides the text, "1024x600" into 1024 and 600; a second one stays in the
    // height's part and fails its digit check.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parseNumber(text.substr(0, x), 1, kMaxScreenSide, w) || !parseNumber(text.substr(x + 1), 1, kMaxScreenSide, h))
        return false;
    if (int64_t(w) * h > kMaxScreenPixels) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

bool parseSdlOptions(const std::string& text, SdlOptions& options, std::string& error)
{
    // Values gather here, starting from the defaults, so that a failure leaves the caller's
    // `options` as they were. Empty text skips the loop and gives the defaults.
    SdlOptions read;
    for (size_t start = 0; !text.empty();) {
        size_t end = text.find(',', start);
        std::string option = text.substr(start, end == std::string::npos ? end : end - start);
        const bool known = option.rfind("scale=", 0) == 0 ? parseNumber(option.substr(6), 1, kMaxScale, read.scale)
                                                           : parseSize(option, read.width, read.height);
        if (!known) {
            error = "bad sdl option \"" + option + "\" (WxH, at most " + std::to_string(kMaxScreenPixels) +
                    " pixels; scale=N, 1 to " + std::to_string(kMaxScale) + ")";
            return false;
        }
        if (end == std::string::npos) break;
        // A comma at the very end leaves an empty option, which parseSize refuses. An option given
        // twice takes its last value.
        start = end + 1;
    }
    // Checked after the loop because size and scale may come in either order. A side of 2048 at
    // scale 8 makes exactly 16384 and still passes.
    if (read.width * read.scale > kMaxWindowSide || read.height * read.scale > kMaxWindowSide) {
        error = "the sdl window would be larger than " + std::to_string(kMaxWindowSide) + " pixels a side";
        return false;
    }
    options = read;
    return true;
}

void scaleArea(const Bitmap& frame, const Rect& area, int scale, const PixelLayout& layout, uint8_t* pixels,
               int pitch)
{
    Rect clipped = area.intersect(frame.rect());
    const size_t blockBytes = size_t(clipped.width()) * scale * sizeof(uint32_t);
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const Color* from = frame.row(y);
        // The first byte of the block's top row: at scale 2 with a pitch of 6400, screen pixel
        // (10, 3) starts at 3 * 2 * 6400 + 10 * 2 * 4 = 38480.
        uint8_t* block = pixels + size_t(y) * scale * pitch + size_t(clipped.left) * scale * sizeof(uint32_t);
        uint32_t* to = reinterpret_cast<uint32_t*>(block);
        for (int x = clipped.left; x < clipped.right; ++x) {
            Color c = from[x];
            uint32_t value = uint32_t(red8(c)) << layout.redShift | uint32_t(green8(c)) << layout.greenShift |
                             uint32_t(blue8(c)) << layout.blueShift | layout.opaque;
            for (int i = 0; i < scale; ++i) *to++ = value;
        }
        // The other rows of the block are copies of the first.
        for (int i = 1; i < scale; ++i) std::memcpy(block + size_t(i) * pitch, block, blockBytes);
    }
}

Point windowToScreen(int x, int y, int scale, int width, int height)
{
    auto place = [scale](int value, int size) {
        // At scale 2 on a width of 800, 1599 gives 799, 1700 gives 850 and is held at 799, and -5
        // gives 0.
        int screen = value < 0 ? 0 : value / scale;
        return screen < size ? screen : size - 1;
    };
    return Point{place(x, width), place(y, height)};
}
