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

// Blue and red each depend on one chroma byte and the luma: tables of their bytes, made with the
// same arithmetic. Green depends on both chroma bytes and stays arithmetic.
struct ComponentTables {
    uint8_t blue[256][256];  // [U][Y]
    uint8_t red[256][256];   // [V][Y]
};

// Made at the first conversion: 128 KiB that a program without the camera test never fills.
const ComponentTables& componentTables()
{
    static const ComponentTables* s_tables = [] {
        auto* tables = new ComponentTables;
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < 256; ++y) {
                tables->blue[c][y] = component(y + s_terms.blueU[c]);
                tables->red[c][y] = component(y + s_terms.redV[c]);
            }
        return tables;
    }();
    return *s_tables;
}

// Two pixels that share their chroma. Everything is read before anything is written: the output
// could alias the frame as far as the compiler knows.
inline void convertTwo(const ComponentTables& tables, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* out)
{
    const double greenU = s_terms.greenU[u];
    const double greenV = s_terms.greenV[v];
    const uint8_t blue0 = tables.blue[u][y0], blue1 = tables.blue[u][y1];
    const uint8_t red0 = tables.red[v][y0], red1 = tables.red[v][y1];
    const uint8_t green0 = component(y0 - greenU - greenV), green1 = component(y1 - greenU - greenV);
    out[0] = blue0;
    out[1] = green0;
    out[2] = red0;
    out[3] = 0;
    out[4] = blue1;
    out[5] = green1;
    out[6] = red1;
    out[7] = 0;
}

void convertPackedLine(const ComponentTables& tables, const uint8_t* line, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; x += 2, line += 4, out += 8)
        convertTwo(tables, line[0], line[2], line[1], line[3], out);
}

void convertSemiPlanarLine(const ComponentTables& tables, const uint8_t* luma, const uint8_t* chroma, uint32_t width,
                           uint8_t* out)
{
    for (uint32_t x = 0; x < width; x += 2, out += 8)
        convertTwo(tables, luma[x], luma[x + 1], chroma[x], chroma[x + 1], out);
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
    convertTwo(componentTables(), y0, y1, u, v, out);
}

int convert_frame(const uint8_t* frame, size_t length, const FrameFormat& format, uint8_t* pixels)
{
    if (length < frame_bytes(format)) return -1;
    const ComponentTables& tables = componentTables();
    const size_t outLine = size_t{format.width} * 4;
    if (format.layout == FrameLayout::Packed) {
        for (uint32_t row = 0; row < format.height; ++row)
            convertPackedLine(tables, frame + row * format.bytesPerLine, format.width, pixels + row * outLine);
        return 0;
    }
    const size_t planeLine = format.bytesPerLine / 2;
    const uint8_t* chromaPlane = frame + planeLine * format.height;
    for (uint32_t row = 0; row < format.height; ++row)
        convertSemiPlanarLine(tables, frame + row * planeLine, chromaPlane + row * planeLine, format.width,
                              pixels + row * outLine);
    return 0;
}
