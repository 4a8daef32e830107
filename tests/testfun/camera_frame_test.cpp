// The camera's conversion from YUV to the framebuffer's blue, green, red, 0 pixels.
#include "testfun/camera_frame.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel pixelAt(const std::vector<uint8_t>& pixels, size_t index)
{
    return {pixels[index * 4], pixels[index * 4 + 1], pixels[index * 4 + 2], pixels[index * 4 + 3]};
}

struct Conversion {
    uint8_t y, u, v;
    uint8_t blue, green, red;
    const char* why;
};

// Each component is Y + c * (chroma - 128) in double precision, truncated toward zero, then limited
// to 0..255. The rows marked with another arithmetic would come out one higher or lower with it.
const Conversion s_conversions[] = {
    {128, 128, 128, 128, 128, 128, "grey: no chroma"},
    {235, 128, 128, 235, 235, 235, "white"},
    {16, 128, 128, 16, 16, 16, "black"},
    {255, 255, 255, 255, 131, 255, "Y 255 and large positive chroma: limited to 255"},
    {0, 0, 0, 0, 124, 0, "Y 0 and large negative chroma: limited to 0"},
    {81, 90, 240, 3, 30, 208, "red bar: every component truncated"},
    {145, 54, 34, 0, 228, 37, "green bar"},
    {40, 228, 0, 242, 75, 0, "blue: single precision gives 243"},
    {0, 128, 178, 0, 0, 56, "red: 1.14 * 50 is just below 57; single precision gives 57"},
    {40, 10, 197, 0, 46, 118, "green: single precision gives 45"},
    {40, 12, 56, 0, 127, 0, "green: a fused multiply-add gives 126"},
    {40, 42, 41, 0, 123, 0, "green: Y - (0.39 U + 0.58 V) gives 124"},
};

TEST(CameraConversion, ExactComponents)
{
    for (const Conversion& c : s_conversions) {
        SCOPED_TRACE(c.why);
        uint8_t out[8];
        convert_pair(c.y, c.u, c.y, c.v, out);
        EXPECT_EQ((Pixel{out[0], out[1], out[2], out[3]}), (Pixel{c.blue, c.green, c.red, 0}));
        EXPECT_EQ((Pixel{out[4], out[5], out[6], out[7]}), (Pixel{c.blue, c.green, c.red, 0}));
    }
}

// Every (Y, U, V) against the formula, rounded after each operation (the volatile keeps a compiler
// from fusing a multiply into an add): the pair conversion, and whole frames of both layouts, whose
// lines take the fast path where the machine has one. Frame U holds line V with pixel x of luma x.
TEST(CameraConversion, EveryInputMatchesTheFormula)
{
    auto component = [](double value) { return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255)); };
    const FrameFormat packed{256, 256, 512, FrameLayout::Packed};
    const FrameFormat semiPlanar{256, 256, 512, FrameLayout::SemiPlanar};
    std::vector<uint8_t> packedFrame(frame_bytes(packed)), semiPlanarFrame(frame_bytes(semiPlanar));
    std::vector<uint8_t> fromPacked(256 * 256 * 4), fromSemiPlanar(256 * 256 * 4), expected(256 * 256 * 4);
    long mismatches = 0;
    for (int u = 0; u < 256; ++u) {
        SCOPED_TRACE("U " + std::to_string(u));
        volatile double blueTerm = 2.03 * (u - 128);
        volatile double greenU = 0.39 * (u - 128);
        for (int v = 0; v < 256; ++v) {
            volatile double greenV = 0.58 * (v - 128);
            volatile double redTerm = 1.14 * (v - 128);
            for (int y = 0; y < 256; ++y) {
                const size_t pixel = size_t(v) * 256 + y;
                packedFrame[pixel * 2] = static_cast<uint8_t>(y);
                packedFrame[pixel * 2 + 1] = static_cast<uint8_t>(y % 2 == 0 ? u : v);
                semiPlanarFrame[pixel] = static_cast<uint8_t>(y);
                semiPlanarFrame[256 * 256 + pixel] = static_cast<uint8_t>(y % 2 == 0 ? u : v);
                uint8_t* want = &expected[pixel * 4];
                want[0] = component(y + blueTerm);
                want[1] = component(y - greenU - greenV);
                want[2] = component(y + redTerm);
                want[3] = 0;
            }
            for (int y = 0; y < 256; y += 2) {
                uint8_t out[8];
                convert_pair(static_cast<uint8_t>(y), static_cast<uint8_t>(u), static_cast<uint8_t>(y + 1),
                             static_cast<uint8_t>(v), out);
                if (std::memcmp(out, &expected[(size_t(v) * 256 + y) * 4], 8) != 0) ++mismatches;
            }
        }
        ASSERT_EQ(convert_frame(packedFrame.data(), packedFrame.size(), packed, fromPacked.data()), 0);
        ASSERT_EQ(convert_frame(semiPlanarFrame.data(), semiPlanarFrame.size(), semiPlanar, fromSemiPlanar.data()), 0);
        for (size_t pixel = 0; pixel < 256 * 256; ++pixel) {
            if (std::memcmp(&fromPacked[pixel * 4], &expected[pixel * 4], 4) != 0) ++mismatches;
            if (std::memcmp(&fromSemiPlanar[pixel * 4], &expected[pixel * 4], 4) != 0) ++mismatches;
        }
        ASSERT_EQ(mismatches, 0);
    }
}

// Lines of every length around the fast path's blocks of 16 pairs, padded, with bytes from a fixed
// seed: every pixel is the pair conversion of its own pair, whatever its place in the line.
TEST(CameraConversion, BlocksAndTheirRemainderAgreeWithThePairConversion)
{
    std::mt19937 random(2024);
    for (FrameLayout layout : {FrameLayout::Packed, FrameLayout::SemiPlanar})
        for (uint32_t width : {2u, 30u, 32u, 34u, 64u, 98u, 126u}) {
            SCOPED_TRACE((layout == FrameLayout::Packed ? "packed, width " : "semi-planar, width ") +
                         std::to_string(width));
            const FrameFormat format{width, 3, uint64_t{width} * 2 + 6, layout};
            std::vector<uint8_t> frame(frame_bytes(format));
            for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
            std::vector<uint8_t> pixels(size_t{width} * format.height * 4);
            ASSERT_EQ(convert_frame(frame.data(), frame.size(), format, pixels.data()), 0);
            const size_t planeLine = format.bytesPerLine / 2;
            for (uint32_t row = 0; row < format.height; ++row)
                for (uint32_t x = 0; x < width; x += 2) {
                    uint8_t y0, u, y1, v;
                    if (layout == FrameLayout::Packed) {
                        const uint8_t* pair = &frame[row * format.bytesPerLine + x * 2];
                        y0 = pair[0], u = pair[1], y1 = pair[2], v = pair[3];
                    } else {
                        const uint8_t* luma = &frame[row * planeLine + x];
                        const uint8_t* chroma = &frame[planeLine * format.height + row * planeLine + x];
                        y0 = luma[0], y1 = luma[1], u = chroma[0], v = chroma[1];
                    }
                    uint8_t out[8];
                    convert_pair(y0, u, y1, v, out);
                    ASSERT_EQ(std::memcmp(out, &pixels[(size_t{row} * width + x) * 4], 8), 0)
                        << "row " << row << ", pixel " << x;
                }
        }
}

TEST(CameraConversion, PackedPairGivesEightBytesInOrder)
{
    // Y0 U Y1 V: two pixels that share the chroma, each blue, green, red, 0.
    const std::vector<uint8_t> frame = {81, 90, 235, 240};
    FrameFormat format{2, 1, 4, FrameLayout::Packed};
    std::vector<uint8_t> pixels(8, 0xAA);
    ASSERT_EQ(convert_frame(frame.data(), frame.size(), format, pixels.data()), 0);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 30, 208, 0, 157, 184, 255, 0}));
}

TEST(CameraConversion, PackedLinesHonourTheirLength)
{
    // Two lines of one pair each, 6 bytes apart; the padding must not be read as a pixel.
    const std::vector<uint8_t> frame = {128, 128, 100, 128, 0xEE, 0xEE, 50, 128, 60, 128, 0xEE, 0xEE};
    FrameFormat format{2, 2, 6, FrameLayout::Packed};
    std::vector<uint8_t> pixels(16);
    ASSERT_EQ(convert_frame(frame.data(), frame.size(), format, pixels.data()), 0);
    EXPECT_EQ(pixelAt(pixels, 0), (Pixel{128, 128, 128, 0}));
    EXPECT_EQ(pixelAt(pixels, 1), (Pixel{100, 100, 100, 0}));
    EXPECT_EQ(pixelAt(pixels, 2), (Pixel{50, 50, 50, 0}));
    EXPECT_EQ(pixelAt(pixels, 3), (Pixel{60, 60, 60, 0}));
}

TEST(CameraConversion, SemiPlanarReadsLumaThenChromaPlane)
{
    // 4 x 2 pixels: a luma plane of 4 x 2 bytes, then one (U, V) pair per two pixels of each line.
    const std::vector<uint8_t> frame = {
        10, 20, 30, 40,   // luma, line 0
        50, 60, 70, 80,   // luma, line 1
        128, 128, 0, 128,    // chroma, line 0: grey pair, then U -128
        128, 255, 128, 0,    // chroma, line 1: V 127, then V -128
    };
    FrameFormat format{4, 2, 8, FrameLayout::SemiPlanar};
    std::vector<uint8_t> pixels(32);
    ASSERT_EQ(convert_frame(frame.data(), frame.size(), format, pixels.data()), 0);
    const std::vector<Pixel> expected = {
        {10, 10, 10, 0}, {20, 20, 20, 0}, {0, 79, 30, 0},  {0, 89, 40, 0},
        {50, 0, 194, 0}, {60, 0, 204, 0}, {70, 144, 0, 0}, {80, 154, 0, 0},
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pixelAt(pixels, i), expected[i]) << "pixel " << i;
}

TEST(CameraConversion, SemiPlanarPlanesTakeHalfTheLineLength)
{
    // Lines of 12 bytes for 4 pixels: each plane's lines are 6 bytes, 2 of them padding.
    const std::vector<uint8_t> frame = {
        10, 20, 30, 40, 0xEE, 0xEE,  50, 60, 70, 80, 0xEE, 0xEE,
        128, 128, 128, 128, 0xEE, 0xEE,  128, 128, 128, 128, 0xEE, 0xEE,
    };
    FrameFormat format{4, 2, 12, FrameLayout::SemiPlanar};
    std::vector<uint8_t> pixels(32);
    ASSERT_EQ(convert_frame(frame.data(), frame.size(), format, pixels.data()), 0);
    for (size_t i = 0; i < 8; ++i) {
        uint8_t luma = static_cast<uint8_t>(10 * (i + 1));
        EXPECT_EQ(pixelAt(pixels, i), (Pixel{luma, luma, luma, 0})) << "pixel " << i;
    }
}

TEST(CameraConversion, RefusesFramesShorterThanTheFormat)
{
    FrameFormat packed{4, 2, 10, FrameLayout::Packed};
    FrameFormat semiPlanar{4, 2, 10, FrameLayout::SemiPlanar};
    EXPECT_EQ(frame_bytes(packed), 20u);
    EXPECT_EQ(frame_bytes(semiPlanar), 20u);
    const std::vector<uint8_t> frame(19, 128);
    std::vector<uint8_t> pixels(32, 0xAA);
    EXPECT_EQ(convert_frame(frame.data(), frame.size(), packed, pixels.data()), -1);
    EXPECT_EQ(convert_frame(frame.data(), frame.size(), semiPlanar, pixels.data()), -1);
    EXPECT_EQ(pixels, std::vector<uint8_t>(32, 0xAA));
    EXPECT_EQ(frame_bytes(FrameFormat{0xfffffffe, 0xffffffff, uint64_t{1} << 40, FrameLayout::Packed}), UINT64_MAX);
}

TEST(CameraConversion, FormatFromTheDriversReport)
{
    struct Case {
        uint32_t width, height, bytesPerLine;
        uint32_t expectWidth;
        uint64_t expectLine;
    } cases[] = {
        {320, 180, 640, 320, 640},          // adjusted size, as reported
        {320, 240, 704, 320, 704},          // padded lines
        {320, 240, 0, 320, 640},            // no line length: a packed line
        {321, 240, 600, 320, 640},          // whole pairs; a line never shorter than its pixels
        {0xffffffff, 1, 0, 0xfffffffe, 0x1fffffffcull},
    };
    for (const Case& c : cases) {
        v4l2_pix_format pix{};
        pix.width = c.width;
        pix.height = c.height;
        pix.bytesperline = c.bytesPerLine;
        FrameFormat format = frame_format(pix, FrameLayout::Packed);
        EXPECT_EQ(format.width, c.expectWidth) << c.width;
        EXPECT_EQ(format.height, c.height);
        EXPECT_EQ(format.bytesPerLine, c.expectLine) << c.width;
    }
}

}  // namespace
