#include "testfun/camera_frame.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Green and red of two pixels that share their chroma, written at bytes 1, 2, 5 and 6 of `out`.
// Everything is read before anything is written: the output could alias the frame as far as the
// compiler knows.
inline void greenAndRed(const ComponentTables& tables, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* out)
{
    const double greenU = s_terms.greenU[u];
    const double greenV = s_terms.greenV[v];
    const uint8_t red0 = tables.red[v][y0], red1 = tables.red[v][y1];
    const uint8_t green0 = component(y0 - greenU - greenV), green1 = component(y1 - greenU - greenV);
    out[1] = green0;
    out[2] = red0;
    out[5] = green1;
    out[6] = red1;
}

// Two pixels that share their chroma: blue, green, red, 0 each.
inline void convertTwo(const ComponentTables& tables, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* out)
{
    const uint8_t blue0 = tables.blue[u][y0], blue1 = tables.blue[u][y1];
    greenAndRed(tables, y0, y1, u, v, out);
    out[0] = blue0;
    out[3] = 0;
    out[4] = blue1;
    out[7] = 0;
}

// Where one line's pixel pairs lie: pair i is Y0 = luma[i * step], U = chroma[i * step],
// Y1 = luma[i * step + next], V = chroma[i * step + next].
struct LineSource {
    FrameLayout layout;
    const uint8_t* luma;
    const uint8_t* chroma;

    static LineSource packed(const uint8_t* line) { return {FrameLayout::Packed, line, line + 1}; }
    static LineSource semiPlanar(const uint8_t* luma, const uint8_t* chroma)
    {
        return {FrameLayout::SemiPlanar, luma, chroma};
    }
    size_t step() const { return layout == FrameLayout::Packed ? 4 : 2; }
    size_t next() const { return layout == FrameLayout::Packed ? 2 : 1; }

    void convert(const ComponentTables& tables, uint32_t pair, uint8_t* pixels) const
    {
        const size_t at = pair * step();
        convertTwo(tables, luma[at], luma[at + next()], chroma[at], chroma[at + next()], pixels + size_t{pair} * 8);
    }
    void correct(const ComponentTables& tables, uint32_t pair, uint8_t* pixels) const
    {
        const size_t at = pair * step();
        greenAndRed(tables, luma[at], luma[at + next()], chroma[at], chroma[at + next()], pixels + size_t{pair} * 8);
    }
};

#if defined(__x86_64__)

// Sixteen pairs at a time with AVX2, in integers: each component is Y plus a whole chroma term,
// limited to a byte. The terms are the floors of the exact terms, in fixed point:
//   blue  2 (U - 128) + floor(1966 (U - 128) / 2^16), which is floor(2.03 (U - 128)) in double
//         precision for every U: 1966 / 2^16 lies just below 0.03, so U 228 gives 202 as the
//         double 202.99999999999997 does, and Y plus the double truncates to Y plus its floor;
//   red   (V - 128) + floor(9175 (V - 128) / 2^16), likewise floor(1.14 (V - 128)); at V 178 and
//         228 the doubles 56.99999999999999 and 113.99999999999999 round up to the whole number
//         once Y is added from Y 8 and 15 on, so those pairs are marked;
//   green floor((-12780 U - 19005 V + 4068598) / 2^15) for Y - 0.39 (U - 128) - 0.58 (V - 128):
//         the rounded coefficients keep the fixed point between 0.00002 and 0.0072 above the exact
//         value, and an exact value that is not whole is at least 0.01 from the next whole number,
//         so its floor is exact. A fraction below 300 / 2^15 marks a whole exact value, where the
//         two double subtractions may land either side of it: those pairs (one in a hundred) are
//         marked too, but for grey (U = V = 128), whose terms are exactly 0.
// A marked pair's green and red are then taken from the exact arithmetic. The test of the
// conversion holds both paths to the formula for every (Y, U, V).
class Avx2Lines {
public:
    static bool available() { return __builtin_cpu_supports("avx2"); }

    explicit Avx2Lines(uint32_t pairs) : m_marks(pairs / kBlock + pairs + 1) {}

    // Converts the line's whole blocks of 16 pairs and corrects their marked pairs; returns the
    // number of pairs converted.
    __attribute__((target("avx2"))) uint32_t convert(const ComponentTables& tables, const LineSource& source,
                                                     uint32_t pairs, uint8_t* pixels)
    {
        Mark* marks = m_marks.data();
        size_t count = 0;
        uint32_t first = 0;
        for (; first + kBlock <= pairs; first += kBlock) {
            __m256i low, high;
            load(source, first, low, high);
            const Sums a = sums(low), b = sums(high);
            store(a, b, pixels + size_t{first} * 8);
            const uint32_t marked = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a.marked))) |
                                    static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(b.marked))) << 8;
            // Written every time, kept only when a pair is marked: no branch to mispredict.
            marks[count] = {first, marked};
            count += marked != 0;
        }
        // One pair per mark; a mark with more pairs left goes to the end of the list again.
        for (size_t i = 0; i < count; ++i) {
            const Mark mark = marks[i];
            source.correct(tables, mark.first + static_cast<uint32_t>(__builtin_ctz(mark.pairs)), pixels);
            const uint32_t rest = mark.pairs & (mark.pairs - 1);
            marks[count] = {mark.first, rest};
            count += rest != 0;
        }
        return first;
    }

private:
    static constexpr uint32_t kBlock = 16;

    struct Mark {
        uint32_t first;  // the block's first pair
        uint32_t pairs;  // bit i: pair first + i
    };

    // Per pixel, in 16-bit lanes: blue, green and red before the limit to a byte; per pair, in
    // 32-bit lanes: the sign bit set when the pair is marked.
    struct Sums {
        __m256i blue, green, red, marked;
    };

    // A 32-bit lane of two 16-bit ones, `low` first.
    static constexpr int lanes(int16_t low, int16_t high)
    {
        return static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 | static_cast<uint16_t>(low));
    }

    // The block's 16 pairs as two registers of 8 pairs, each pair in 32 bits as Y0, U, Y1, V.
    __attribute__((target("avx2"))) static void load(const LineSource& source, uint32_t first, __m256i& low,
                                                     __m256i& high)
    {
        if (source.layout == FrameLayout::Packed) {
            const uint8_t* at = source.luma + size_t{first} * 4;
            low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
            return;
        }
        const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.luma + size_t{first} * 2));
        const __m256i chroma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.chroma + size_t{first} * 2));
        // Interleaving works within each 128-bit half: pairs 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i pairs0 = _mm256_unpacklo_epi8(luma, chroma), pairs4 = _mm256_unpackhi_epi8(luma, chroma);
        low = _mm256_permute2x128_si256(pairs0, pairs4, 0x20);
        high = _mm256_permute2x128_si256(pairs0, pairs4, 0x31);
    }

    __attribute__((target("avx2"))) static Sums sums(__m256i pairs)
    {
        const __m256i chroma = _mm256_srli_epi16(pairs, 8);  // U, V
        const __m256i signedChroma = _mm256_sub_epi16(chroma, _mm256_set1_epi16(128));
        const __m256i blueRed = _mm256_add_epi16(_mm256_mullo_epi16(signedChroma, _mm256_set1_epi32(lanes(2, 1))),
                                                 _mm256_mulhi_epi16(signedChroma, _mm256_set1_epi32(lanes(1966, 9175))));
        const __m256i green = _mm256_add_epi32(_mm256_madd_epi16(chroma, _mm256_set1_epi32(lanes(-12780, -19005))),
                                               _mm256_set1_epi32(4068598));
        const __m256i fractionBelow300 =
            _mm256_sub_epi32(_mm256_and_si256(green, _mm256_set1_epi32(0x7fff)), _mm256_set1_epi32(300));
        const __m256i grey = _mm256_cmpeq_epi32(chroma, _mm256_set1_epi32(lanes(128, 128)));
        const __m256i greenWhole = _mm256_andnot_si256(grey, fractionBelow300);
        // U never equals -1: only the V lanes can match.
        const __m256i redRounds = _mm256_or_si256(_mm256_cmpeq_epi16(chroma, _mm256_set1_epi32(lanes(-1, 178))),
                                                  _mm256_cmpeq_epi16(chroma, _mm256_set1_epi32(lanes(-1, 228))));
        // Each pair's term to both of its pixels: the low 16 bits of its 32, or the high 16.
        const __m256i toPixelsLow = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,  //
                                                     0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        const __m256i toPixelsHigh = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15,  //
                                                      2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
        const __m256i luma = _mm256_and_si256(pairs, _mm256_set1_epi16(0xff));
        Sums sums;
        sums.blue = _mm256_add_epi16(luma, _mm256_shuffle_epi8(blueRed, toPixelsLow));
        sums.green = _mm256_add_epi16(luma, _mm256_shuffle_epi8(_mm256_srai_epi32(green, 15), toPixelsLow));
        sums.red = _mm256_add_epi16(luma, _mm256_shuffle_epi8(blueRed, toPixelsHigh));
        sums.marked = _mm256_or_si256(greenWhole, redRounds);
        return sums;
    }

    // Limits the components to bytes and writes the 32 pixels blue, green, red, 0.
    __attribute__((target("avx2"))) static void store(const Sums& a, const Sums& b, uint8_t* out)
    {
        // Packing works within each 128-bit half: pixels 0-7 and 16-23, then 8-15 and 24-31.
        const __m256i blue = _mm256_packus_epi16(a.blue, b.blue);
        const __m256i green = _mm256_packus_epi16(a.green, b.green);
        const __m256i red = _mm256_packus_epi16(a.red, b.red);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i blueGreen0 = _mm256_unpacklo_epi8(blue, green), blueGreen16 = _mm256_unpackhi_epi8(blue, green);
        const __m256i red0 = _mm256_unpacklo_epi8(red, zero), red16 = _mm256_unpackhi_epi8(red, zero);
        storeSixteen(_mm256_unpacklo_epi16(blueGreen0, red0), _mm256_unpackhi_epi16(blueGreen0, red0), out);
        storeSixteen(_mm256_unpacklo_epi16(blueGreen16, red16), _mm256_unpackhi_epi16(blueGreen16, red16), out + 64);
    }

    // `first` holds pixels 0-3 and 8-11, `second` 4-7 and 12-15: four stores of a half each, which
    // cost less than moving the halves into place.
    __attribute__((target("avx2"))) static void storeSixteen(__m256i first, __m256i second, uint8_t* out)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_extracti128_si256(first, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm256_extracti128_si256(second, 1));
    }

    std::vector<Mark> m_marks;
};

#endif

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
    const uint32_t pairs = format.width / 2;
    const size_t outLine = size_t{format.width} * 4;
    const size_t planeLine = format.bytesPerLine / 2;
    const uint8_t* chromaPlane = frame + planeLine * format.height;
#if defined(__x86_64__)
    std::optional<Avx2Lines> avx2;
    if (Avx2Lines::available()) avx2.emplace(pairs);
#endif
    for (uint32_t row = 0; row < format.height; ++row) {
        const LineSource source = format.layout == FrameLayout::Packed
                                      ? LineSource::packed(frame + row * format.bytesPerLine)
                                      : LineSource::semiPlanar(frame + row * planeLine, chromaPlane + row * planeLine);
        uint8_t* out = pixels + row * outLine;
        uint32_t pair = 0;
#if defined(__x86_64__)
        if (avx2) pair = avx2->convert(tables, source, pairs, out);
#endif
        for (; pair < pairs; ++pair) source.convert(tables, pair, out);
    }
    return 0;
}
