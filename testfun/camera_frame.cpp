#include "testfun/camera_frame.h"

#include <linux/videodev2.h>

#include <algorithm>

namespace {

// The chroma terms in double precision, one entry per chroma byte. Taking the products from a table
// leaves only additions per pixel, so no compiler can fuse a multiply into an add and round once
// where the arithmetic rounds twice: the results are bit for bit those of the formulas.
struct ChromaTerms {
    double blueU[256];
    double greenU[256];
    double greenV[256];
    double redV[256];
};

constexpr ChromaTerms makeChromaTerms()
{
    ChromaTerms terms{};
    for (int c = 0; c < 256; ++c) {
        double signedChroma = c - 128;
        terms.blueU[c] = 2.03 * signedChroma;
        terms.greenU[c] = 0.39 * signedChroma;
        terms.greenV[c] = 0.58 * signedChroma;
        terms.redV[c] = 1.14 * signedChroma;
    }
    return terms;
}

constexpr ChromaTerms s_terms = makeChromaTerms();

// Truncated toward zero, then limited to a byte.
inline uint8_t component(double value)
{
    int truncated = static_cast<int>(value);
    return static_cast<uint8_t>(std::clamp(truncated, 0, 255));
}

inline void convertPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* out)
{
    double luma = y;
    out[0] = component(luma + s_terms.blueU[u]);
    out[1] = component(luma - s_terms.greenU[u] - s_terms.greenV[v]);
    out[2] = component(luma + s_terms.redV[v]);
    out[3] = 0;
}

void convertPackedLine(const uint8_t* line, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; x += 2, line += 4, out += 8) {
        convertPixel(line[0], line[1], line[3], out);
        convertPixel(line[2], line[1], line[3], out + 4);
    }
}

void convertSemiPlanarLine(const uint8_t* luma, const uint8_t* chroma, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; x += 2, out += 8) {
        convertPixel(luma[x], chroma[x], chroma[x + 1], out);
        convertPixel(luma[x + 1], chroma[x], chroma[x + 1], out + 4);
    }
}

}  // namespace

FrameFormat frame_format(const v4l2_pix_format& pix, FrameLayout layout)
{
    FrameFormat format;
    format.width = pix.width & ~1u;
    format.height = pix.height;
    format.bytesPerLine = std::max<uint64_t>(pix.bytesperline, uint64_t{format.width} * 2);
    format.layout = layout;
    return format;
}

uint64_t frame_bytes(const FrameFormat& format)
{
    uint64_t line = format.layout == FrameLayout::SemiPlanar ? format.bytesPerLine / 2 * 2 : format.bytesPerLine;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(line, uint64_t{format.height}, &bytes)) return UINT64_MAX;
    return bytes;
}

void convert_pair(uint8_t y0, uint8_t u, uint8_t y1, uint8_t v, uint8_t out[8])
{
    convertPixel(y0, u, v, out);
    convertPixel(y1, u, v, out + 4);
}

int convert_frame(const uint8_t* frame, size_t length, const FrameFormat& format, uint8_t* pixels)
{
    if (length < frame_bytes(format)) return -1;
    const size_t outLine = size_t{format.width} * 4;
    if (format.layout == FrameLayout::Packed) {
        for (uint32_t row = 0; row < format.height; ++row)
            convertPackedLine(frame + row * format.bytesPerLine, format.width, pixels + row * outLine);
        return 0;
    }
    const size_t planeLine = format.bytesPerLine / 2;
    const uint8_t* chromaPlane = frame + planeLine * format.height;
    for (uint32_t row = 0; row < format.height; ++row)
        convertSemiPlanarLine(frame + row * planeLine, chromaPlane + row * planeLine, format.width,
                              pixels + row * outLine);
    return 0;
}
