// The camera's frames and their conversion to the framebuffer's 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

struct v4l2_pix_format;

enum class FrameLayout {
    Packed,      // YUYV: for each two pixels the bytes Y0, U, Y1, V
    SemiPlanar,  // a plane of luma bytes, then a plane of (U, V) pairs, one pair for two pixels
};

struct FrameFormat {
    uint32_t width = 0;  // even
    uint32_t height = 0;
    // A packed line, at least width * 2 bytes. Each semi-planar plane's lines take half of it.
    uint64_t bytesPerLine = 0;
    FrameLayout layout = FrameLayout::Packed;
};

// The picture that a driver's reported format describes, read in `layout`: the width rounded down
// to whole pixel pairs, lines of at least width * 2 bytes.
FrameFormat frame_format(const v4l2_pix_format& pix, FrameLayout layout);

// The bytes a buffer must hold for one frame (UINT64_MAX when that does not fit 64 bits).
uint64_t frame_bytes(const FrameFormat& format);

// Two pixels from Y0, U, Y1, V: blue, green, red, 0 for each.
void convert_pair(uint8_t y0, uint8_t u, uint8_t y1, uint8_t v, uint8_t out[8]);

// Converts a frame of `length` bytes into width * height pixels of 4 bytes (blue, green, red, 0).
// -1, with nothing written, when `length` is short of frame_bytes(format); else 0.
int convert_frame(const uint8_t* frame, size_t length, const FrameFormat& format, uint8_t* pixels);
