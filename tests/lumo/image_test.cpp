/*
 * Tests picture loading and PNG writing by building small files in a temporary directory and
 * comparing what comes back with known RGB565 pixels. BMP files are assembled byte by byte, so a
 * case can bend a single header field, while PNG files come from libpng or from writePng. Except
 * in the test that changes header bytes one at a time, loads go through a helper that captures
 * standard output, because a refusal has two signs, a null bitmap and a printed line. The case
 * tables pair each file with the pixels or the message it must give, so widening the coverage
 * mostly means adding a row.
 */
#include "stdout_capture.h"

#include "lumo/image.h"
#include "lumo/png_writer.h"
#include "tests/support/temp_dir.h"

#include <png.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

const Color kRed = rgb565(255, 0, 0);
const Color kGreen = rgb565(0, 255, 0);
const Color kBlue = rgb565(0, 0, 255);
const Color kWhite = 0xffff;
const Color kBlack = 0;
const Color kGrey = rgb565(128, 128, 128);

// Little-endian, as BMP stores its numbers. Only the low 16 bits are kept, so put32 can split a
// value into two calls: 0x00ff0000 becomes the bytes 00 00 ff 00.
void put16(std::string& out, uint32_t v) { out += char(v & 0xff), out += char(v >> 8 & 0xff); }
void put32(std::string& out, uint32_t v) { put16(out, v & 0xffff), put16(out, v >> 16); }

// What goes into a test BMP besides its pixels.
struct BmpHeader {
    // The one field without a default: the cases initialise this struct by position, so {24} is a
    // complete header and a new field belongs at the end.
    int bitsPerPixel;
    // 0 is plain pixels and 3 is bit fields, the value that makes the colour masks count.
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette = {};  // 0x00RRGGBB
    std::vector<uint32_t> masks = {};    // red, green, blue
    bool topDown = false;
    uint32_t colorsUsed = 0;  // 0: the palette's size
};

// A BMP of `rows` (top row first, packed pixel bytes without padding), `width` pixels wide.
std::string makeBmp(const BmpHeader& h, int width, const std::vector<std::string>& rows)
{
    // A 40-byte header has no room for the masks, so they follow it as a table and push the pixels
    // 12 bytes further down. The longer headers carry them inside, which leaves the pixel offset
    // alone.
    bool masksAfterHeader = h.compression == 3 && h.headerSize == 40;
    std::string tables;
    if (masksAfterHeader)
        for (uint32_t m : h.masks) put32(tables, m);
    for (uint32_t c : h.palette) put32(tables, c);
    // Rows are rounded up to whole 32-bit words. Three 24-bit pixels are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes for 9 bytes of pixels; ten 1-bit pixels take 4 bytes.
    size_t stride = (size_t(width) * h.bitsPerPixel + 31) / 32 * 4;
    // The tables have to be complete by now, since their size moves the pixels: a 40-byte header
    // with the six-colour palette gives 14 + 40 + 24 = 78.
    uint32_t offset = 14 + h.headerSize + tables.size();

    std::string out = "BM";
    put32(out, offset + stride * rows.size());
    put32(out, 0);
    put32(out, offset);
    put32(out, h.headerSize);
    put32(out, width);
    // A negative height is how a BMP says that its first stored row is the top one. The row loop
    // below makes the same choice, and the two must agree or the picture comes out upside down.
    put32(out, h.topDown ? -int32_t(rows.size()) : int32_t(rows.size()));
    put16(out, 1);
    put16(out, h.bitsPerPixel);
    put32(out, h.compression);
    put32(out, stride * rows.size());
    put32(out, 2835), put32(out, 2835);
    put32(out, h.colorsUsed ? h.colorsUsed : h.palette.size());
    put32(out, 0);
    // In the longer headers the masks sit straight after the first 40 bytes, at file offset 54,
    // which is exactly where the output has got to.
    if (!masksAfterHeader)
        for (uint32_t m : h.masks) put32(out, m);
    // Zero-fills what is left of a longer header: with three masks a 124-byte one grows from 66 to
    // 138 bytes. A 40-byte header already stands at 54, so nothing changes there.
    out.resize(14 + h.headerSize, '\0');
    out += tables;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The cases list rows from the top, but a BMP is stored from the bottom unless it is
        // marked top-down. With two rows the first one written is rows[1].
        std::string row = rows[h.topDown ? i : rows.size() - 1 - i];
        // Pads the row to the stride: the 2 bytes of a 4-bit row become 4.
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

// Runs `load` and returns what it printed.
std::string loadCapturing(const std::string& path, std::unique_ptr<Bitmap>& bitmap)
{
    testsupport::StdoutCapture captured;
    // The loader hands over a raw pointer that the caller owns. A refusal resets the argument to
    // null, so a test may reuse one bitmap for several loads without seeing an earlier picture.
    bitmap.reset(ImageMan::load(path.c_str()));
    return captured.finish();
}

// Row by row from the top left, the order in which the expected colours are listed.
std::vector<Color> pixelsOf(const Bitmap& bitmap)
{
    std::vector<Color> pixels;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) pixels.push_back(bitmap.pixel(x, y));
    return pixels;
}

// Every BMP case is 3 x 2 pixels, so that each row needs padding.
struct BmpCase {
    const char* name;
    BmpHeader header;
    std::vector<std::string> rows;
};

// The top row is red, green, blue and the bottom row white, black, grey, whichever way the file
// stores them.
const std::vector<Color> kBmpExpected = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey};

// Same order as the expected pixels, so the palette cases simply use the indexes 0 to 5.
const std::vector<uint32_t> kPalette = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000, 0x808080};

// The strings are built with explicit lengths because the pixel data holds zero bytes, which would
// end a plain literal early. In 4-bit rows the high half of a byte is the left pixel: 01 20 reads
// as 0, 1, 2 and a spare half. 24-bit pixels are stored blue, green, red. 16-bit ones are
// little-endian, so 00 7c is 0x7c00, the full red of a 555 pixel. Grey is 0x4210 in 555 and 0x8410
// in 565, and both must give the same colour.
const BmpCase kBmpCases[] = {
    {"8-bit palette", {8, 0, 40, kPalette}, {std::string("\0\1\2", 3), std::string("\3\4\5", 3)}},
    {"8-bit palette top-down", {8, 0, 40, kPalette, {}, true}, {std::string("\0\1\2", 3), std::string("\3\4\5", 3)}},
    {"4-bit palette", {4, 0, 40, kPalette}, {std::string("\x01\x20", 2), std::string("\x34\x50", 2)}},
    {"24-bit", {24}, {std::string("\0\0\xff\0\xff\0\xff\0\0", 9), std::string("\xff\xff\xff\0\0\0\x80\x80\x80", 9)}},
    {"24-bit top-down", {24, 0, 40, {}, {}, true},
     {std::string("\0\0\xff\0\xff\0\xff\0\0", 9), std::string("\xff\xff\xff\0\0\0\x80\x80\x80", 9)}},
    {"32-bit", {32},
     {std::string("\0\0\xff\0\0\xff\0\0\xff\0\0\0", 12), std::string("\xff\xff\xff\0\0\0\0\0\x80\x80\x80\0", 12)}},
    {"32-bit bit fields, v5 header", {32, 3, 124, {}, {0xff000000, 0x00ff0000, 0x0000ff00}},
     {std::string("\0\0\0\xff\0\0\xff\0\0\xff\0\0", 12), std::string("\0\xff\xff\xff\0\0\0\0\0\x80\x80\x80", 12)}},
    {"16-bit 555", {16}, {std::string("\0\x7c\xe0\x03\x1f\0", 6), std::string("\xff\x7f\0\0\x10\x42", 6)}},
    {"16-bit 555 bit fields", {16, 3, 40, {}, {0x7c00, 0x03e0, 0x001f}},
     {std::string("\0\x7c\xe0\x03\x1f\0", 6), std::string("\xff\x7f\0\0\x10\x42", 6)}},
    {"16-bit 565 bit fields", {16, 3, 40, {}, {0xf800, 0x07e0, 0x001f}},
     {std::string("\0\xf8\xe0\x07\x1f\0", 6), std::string("\xff\xff\0\0\x10\x84", 6)}},
    {"16-bit 565 bit fields, v4 header", {16, 3, 108, {}, {0xf800, 0x07e0, 0x001f}},
     {std::string("\0\xf8\xe0\x07\x1f\0", 6), std::string("\xff\xff\0\0\x10\x84", 6)}},
};

TEST(ImageManBmp, DecodesEachDepthAndRowOrder)
{
    TempDir dir;
    for (const BmpCase& c : kBmpCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Bitmap> bitmap;
        std::string printed = loadCapturing(dir.write("t.bmp", makeBmp(c.header, 3, c.rows)), bitmap);
        ASSERT_TRUE(bitmap) << printed;
        EXPECT_EQ(bitmap->width(), 3);
        EXPECT_EQ(bitmap->height(), 2);
        EXPECT_EQ(pixelsOf(*bitmap), kBmpExpected);
        // The 32-bit cases leave the byte outside the colours at 0. Taken as alpha it would make
        // the picture transparent, so it must not produce an alpha plane.
        EXPECT_FALSE(bitmap->hasAlpha());
        EXPECT_EQ(printed, "");
    }
}

TEST(ImageManBmp, OneBitRowsWiderThanAByte)
{
    // 10 pixels need two bytes per row: the bit order runs from the top bit, across bytes.
    TempDir dir;
    std::unique_ptr<Bitmap> bitmap;
    loadCapturing(dir.write("t.bmp", makeBmp({1, 0, 40, {0x000000, 0xffffff}}, 10, {std::string("\xa0\x40", 2)})),
                  bitmap);
    ASSERT_TRUE(bitmap);
    // 0xa0 is 1010 0000 and gives the first eight pixels; the last two are the top bits of 0x40, 0
    // and 1. Index 1 is white.
    std::vector<Color> expected = {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite};
    EXPECT_EQ(pixelsOf(*bitmap), expected);
}

TEST(ImageManBmp, IndexesPastAShortPaletteReadAsBlack)
{
    TempDir dir;
    std::unique_ptr<Bitmap> bitmap;
    loadCapturing(dir.write("t.bmp", makeBmp({8, 0, 40, {0xffffff, 0x0000ff}}, 3, {std::string("\1\0\xff", 3)})),
                  bitmap);
    ASSERT_TRUE(bitmap);
    // Index 1 is the blue entry and 0 the white one. 0xff lies far beyond the two entries and must
    // not be looked up in the file or in memory.
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<Color>{kBlue, kWhite, kBlack}));
}

// ---- refusals ----

struct BadFile {
    std::string name;
    std::string content;
    // The exact text expected after the path, without the newline.
    std::string reason;
};

// Overwrites four bytes in place, so the length and the other fields stay as they were. The
// offsets used with it are those of the BMP header: 10 pixel offset, 14 header size, 18 width, 22
// height, 30 compression, 46 palette size.
std::string withLe32(std::string bytes, size_t at, uint32_t v)
{
    std::string le;
    put32(le, v);
    return bytes.replace(at, 4, le);
}

std::vector<BadFile> badBmps()
{
    // Each row is 9 pixel bytes and 3 of padding. Cutting 4 bytes off the end therefore loses a
    // real pixel byte and not just padding.
    std::string good = makeBmp({24}, 3, {std::string(9, '\x10'), std::string(9, '\x20')});  // 54 + 24 bytes
    std::string palette8 = makeBmp({8, 0, 40, kPalette}, 3, {std::string(3, '\0'), std::string(3, '\0')});
    // Several cases sit on either side of a limit. 8192 x 512 is exactly 4194304 pixels and gets
    // past the size check, to fail on the missing data, while 8192 x 513 and 2049 x 2049 are
    // refused for their size. A palette of 200 is legal for 8 bits but longer than the file; 257
    // is refused for the depth first. The height 0x80000000 has no positive counterpart in 32
    // signed bits, yet the message must show 2147483648.
    std::vector<BadFile> cases = {
        {"empty", "", "empty file"},
        {"wrong magic", "GIF89a\x01\0\x01\0", "unknown image format"},
        {"only the magic", "BM", "truncated header"},
        {"cut in the file header", good.substr(0, 10), "truncated header"},
        {"cut in the info header", good.substr(0, 40), "truncated header"},
        {"cut in the first row", good.substr(0, 60), "truncated pixel data"},
        {"cut in the last row", good.substr(0, good.size() - 4), "truncated pixel data"},
        {"cut in the palette", palette8.substr(0, 60), "truncated palette"},
        {"palette larger than the file", withLe32(palette8, 46, 200), "truncated palette"},
        {"palette larger than the depth allows", withLe32(palette8, 46, 257), "palette of 257 colours for 8-bit pixels"},
        {"too wide", withLe32(good, 18, 8193), "image too large (8193x2)"},
        {"too tall top-down", withLe32(good, 22, uint32_t(-100000)), "image too large (3x100000)"},
        {"most negative height", withLe32(good, 22, 0x80000000u), "image too large (3x2147483648)"},
        {"zero width", withLe32(good, 18, 0), "bad dimensions 0x2"},
        {"negative width", withLe32(good, 18, uint32_t(-3)), "bad dimensions -3x2"},
        {"most pixels, tiny file", withLe32(withLe32(good, 18, 8192), 22, 512), "truncated pixel data"},
        {"sides allowed, too many pixels", withLe32(withLe32(good, 18, 8192), 22, 513), "image too large (8192x513)"},
        {"square, too many pixels", withLe32(withLe32(good, 18, 2049), 22, 2049), "image too large (2049x2049)"},
        {"run-length compression", withLe32(palette8, 30, 1), "unsupported compression 1"},
        {"bit fields on 24-bit pixels", withLe32(good, 30, 3), "colour masks with 24-bit pixels"},
        {"unknown header size", withLe32(good, 14, 64), "unsupported BMP header size 64"},
        {"pixel offset past the end", withLe32(good, 10, 0xfffffff0u), "truncated pixel data"},
        {"pixel offset inside the header", withLe32(good, 10, 20), "pixel data inside the header"},
    };
    std::string depth7 = good;
    // The low byte of the 16-bit depth field; the high byte is already 0.
    depth7[28] = 7;
    cases.push_back({"depth 7", depth7, "unsupported bit depth 7"});
    // The first mask, 0xf00f, has two separate runs of ones, so no single shift and width describe
    // it.
    cases.push_back({"masks with gaps", makeBmp({16, 3, 40, {}, {0xf00f, 0x07e0, 0x0010}}, 3, {std::string(6, '\0')}),
                     "colour masks with gaps"});
    return cases;
}

TEST(ImageManLoad, RefusesBadFilesWithOneLine)
{
    TempDir dir;
    for (const BadFile& c : badBmps()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("bad.bmp", c.content);
        std::unique_ptr<Bitmap> bitmap;
        std::string printed = loadCapturing(path, bitmap);
        EXPECT_FALSE(bitmap);
        // Compares the whole output, so an extra line or a second message fails as well.
        EXPECT_EQ(printed, "[ImageMan] cannot load " + path + ": " + c.reason + "\n");
    }
}

TEST(ImageManLoad, RefusesWhatIsNotAReadableFile)
{
    TempDir dir;
    std::unique_ptr<Bitmap> bitmap;
    EXPECT_EQ(loadCapturing(dir.file("missing.bmp"), bitmap),
              "[ImageMan] cannot load " + dir.file("missing.bmp") + ": No such file or directory\n");
    EXPECT_FALSE(bitmap);
    // A directory can be opened for reading on POSIX systems, so it has to be turned down by its
    // file type.
    EXPECT_EQ(loadCapturing(dir.path(), bitmap), "[ImageMan] cannot load " + dir.path() + ": not a regular file\n");
    EXPECT_FALSE(bitmap);
    // A FIFO with no writer: refused at once, not waited on.
    ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
    EXPECT_EQ(loadCapturing(dir.file("fifo.bmp"), bitmap),
              "[ImageMan] cannot load " + dir.file("fifo.bmp") + ": not a regular file\n");
    EXPECT_FALSE(bitmap);
}

TEST(ImageManLoad, SurvivesAnyChangeOfOneHeaderByte)
{
    // Whatever a header byte says, the loader gives a picture or one line, and (under the
    // sanitizers) never reads outside the file.
    TempDir dir;
    // Zero, one, and the values around the sign bit, so that a size or offset field turns empty,
    // tiny, huge or negative depending on which of its bytes is hit.
    const uint8_t values[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
    int fileNumber = 0;  // new files: rewriting one file makes the file system flush it each time
    for (const BmpCase& c : kBmpCases) {
        SCOPED_TRACE(c.name);
        std::string good = makeBmp(c.header, 3, c.rows);
        // Everything before the pixels, palette and masks included: the file less two padded rows.
        // For the 24-bit case that is 78 - 24 = 54.
        size_t headerEnd = good.size() - 2 * ((3 * c.header.bitsPerPixel + 31) / 32 * 4);
        size_t refused = 0;
        // One capture spans all the loads of a case. It is finished before the check below, which
        // then compares totals: as many printed lines as null results, with successful loads
        // adding nothing.
        testsupport::StdoutCapture captured;
        for (size_t at = 0; at < headerEnd; ++at) {
            for (uint8_t value : values) {
                std::string changed = good;
                changed[at] = char(value);
                std::unique_ptr<Bitmap> bitmap(ImageMan::load(dir.write(std::to_string(++fileNumber), changed).c_str()));
                refused += !bitmap;
            }
        }
        std::string printed = captured.finish();
        EXPECT_EQ(size_t(std::count(printed.begin(), printed.end(), '\n')), refused);
    }
}

// ---- PNG ----

// Writes a PNG with libpng from unpacked samples: one per channel and pixel, at most 8 bits wide
// stored one per byte (libpng packs them), 16 bits as they are.
struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    // Channels are interleaved, so an RGBA case lists 3 x 4 = 12 values.
    std::vector<uint16_t> samples;  // 3 pixels in one row
    std::vector<Color> expected;
    std::vector<uint8_t> expectedAlpha;  // empty: no alpha plane
    std::vector<png_color> palette = {};
    // May be shorter than the palette; PNG treats the remaining entries as opaque, so {0, 128}
    // gives the third colour an alpha of 255.
    std::vector<png_byte> paletteAlpha = {};
    bool interlaced = false;
    std::vector<uint16_t> transparent = {};  // tRNS colour of gray (1 value) or RGB (3 values)
};

void writeTestPng(const std::string& path, const PngCase& c, int width, int height)
{
    FILE* file = fopen(path.c_str(), "wb");
    // A fatal assertion needs a function that returns void, and it leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, c.bitDepth, c.colorType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette may not hold more colours than the depth can index.
    if (!c.palette.empty())
        png_set_PLTE(png, info, c.palette.data(), std::min(int(c.palette.size()), 1 << c.bitDepth));
    if (!c.paletteAlpha.empty())
        png_set_tRNS(png, info, c.paletteAlpha.data(), int(c.paletteAlpha.size()), nullptr);
    if (!c.transparent.empty()) {
        png_color_16 key{};
        key.gray = c.transparent[0];
        if (c.transparent.size() == 3) key.red = c.transparent[0], key.green = c.transparent[1], key.blue = c.transparent[2];
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Lets the rows hold one sample per byte at depths 1, 2 and 4. It affects row data, so it is
    // set between the header and the first row.
    if (c.bitDepth < 8) png_set_packing(png);
    // The same row repeated: bytes of the samples, 16-bit ones big-endian.
    std::vector<png_byte> row;
    for (uint16_t s : c.samples) {
        // PNG stores 16-bit samples high byte first; at smaller depths the sample is the single
        // byte pushed below.
        if (c.bitDepth == 16) row.push_back(png_byte(s >> 8));
        row.push_back(png_byte(s));
    }
    // Every row pointer leads to the same buffer, which is full by now and no longer moves.
    // Writing the image as a whole also lets libpng make its own passes over the rows for an
    // interlaced file.
    std::vector<png_bytep> rows(height, row.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the file, which the caller loads straight afterwards.
    fclose(file);
}

// Four colours: the 1-bit case writes just the first two, and the 2-bit case fills its whole
// range.
const std::vector<png_color> kPngPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Low depths are stretched to the full range: level 2 of 3 becomes 170 and level 8 of 15 becomes
// 136. At 16 bits 0x8080 comes down to 128. A pixel that matches the transparent colour gets alpha
// 0 but keeps its colour, as the grey and green ones show.
const PngCase kPngCases[] = {
    {"gray 1", PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0}, {kBlack, kWhite, kBlack}, {}},
    {"gray 2", PNG_COLOR_TYPE_GRAY, 2, {0, 2, 3}, {kBlack, rgb565(170, 170, 170), kWhite}, {}},
    {"gray 4", PNG_COLOR_TYPE_GRAY, 4, {0, 8, 15}, {kBlack, rgb565(136, 136, 136), kWhite}, {}},
    {"gray 8", PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}, {kBlack, kGrey, kWhite}, {}},
    {"gray 16", PNG_COLOR_TYPE_GRAY, 16, {0, 0x8080, 0xffff}, {kBlack, kGrey, kWhite}, {}},
    {"gray with a transparent level", PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}, {kBlack, kGrey, kWhite},
     {255, 0, 255}, {}, {}, false, {128}},
    {"gray alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255, 128, 128, 255, 0}, {kBlack, kGrey, kWhite},
     {255, 128, 0}},
    {"gray alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0, 0xffff, 0x8080, 0x8080, 0xffff, 0},
     {kBlack, kGrey, kWhite}, {255, 128, 0}},
    {"rgb 8", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {kRed, kGreen, kBlue}, {}},
    {"rgb 16 interlaced", PNG_COLOR_TYPE_RGB, 16, {0xffff, 0, 0, 0, 0xffff, 0, 0, 0, 0xffff}, {kRed, kGreen, kBlue},
     {}, {}, {}, true},
    {"rgb with a transparent colour", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255},
     {kRed, kGreen, kBlue}, {255, 0, 255}, {}, {}, false, {0, 255, 0}},
    {"rgba 8", PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {kRed, kGreen, kBlue},
     {255, 128, 0}},
    {"rgba 16 interlaced", PNG_COLOR_TYPE_RGBA, 16,
     {0xffff, 0, 0, 0xffff, 0, 0xffff, 0, 0x8080, 0, 0, 0xffff, 0}, {kRed, kGreen, kBlue}, {255, 128, 0}, {}, {},
     true},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, {1, 0, 1}, {kGreen, kRed, kGreen}, {}, kPngPalette},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, {3, 1, 2}, {kWhite, kGreen, kBlue}, {}, kPngPalette},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, {2, 3, 0}, {kBlue, kWhite, kRed}, {}, kPngPalette},
    {"palette 8 interlaced", PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {kRed, kGreen, kBlue}, {}, kPngPalette, {}, true},
    {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {kRed, kGreen, kBlue}, {0, 128, 255}, kPngPalette,
     {0, 128}},
};

TEST(ImageManPng, DecodesEveryColourTypeAndDepth)
{
    TempDir dir;
    for (const PngCase& c : kPngCases) {
        SCOPED_TRACE(c.name);
        // Nine rows, so that every interlace pass has pixels.
        writeTestPng(dir.file("t.png"), c, 3, 9);
        std::unique_ptr<Bitmap> bitmap;
        std::string printed = loadCapturing(dir.file("t.png"), bitmap);
        ASSERT_TRUE(bitmap) << printed;
        ASSERT_EQ(bitmap->width(), 3);
        ASSERT_EQ(bitmap->height(), 9);
        // Fatal, because the loop below asks the bitmap itself whether there is alpha to compare;
        // a missing plane would otherwise go unnoticed.
        ASSERT_EQ(bitmap->hasAlpha(), !c.expectedAlpha.empty());
        for (int y = 0; y < 9; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(std::vector<Color>(bitmap->row(y), bitmap->row(y) + 3), c.expected);
            if (bitmap->hasAlpha()) {
                EXPECT_EQ(std::vector<uint8_t>(bitmap->alphaRow(y), bitmap->alphaRow(y) + 3), c.expectedAlpha);
            }
        }
    }
}

// Every RGB565 value, 256 x 256.
Bitmap allColours()
{
    Bitmap bitmap(256, 256);
    // The row is the high byte and the column the low one, so the 65536 pixels run from 0x0000 to
    // 0xffff without a repeat.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) bitmap.setPixel(x, y, Color(y << 8 | x));
    return bitmap;
}

TEST(ImageManPng, RoundTripKeepsEveryColour)
{
    TempDir dir;
    Bitmap original = allColours();
    ASSERT_EQ(writePng(original, dir.file("snap.png").c_str()), 0);
    std::unique_ptr<Bitmap> loaded;
    loadCapturing(dir.file("snap.png"), loaded);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->hasAlpha());
    // PNG samples are 8 bits wide, so each 5- or 6-bit channel must come back from its widened
    // form unchanged.
    EXPECT_EQ(pixelsOf(*loaded), pixelsOf(original));
    // A successful write must leave no partial file beside the finished one.
    EXPECT_FALSE(std::ifstream(dir.file("snap.png.part")));
}

TEST(ImageManPng, RefusesDamagedFiles)
{
    TempDir dir;
    Bitmap picture = allColours();
    ASSERT_EQ(writePng(picture, dir.file("good.png").c_str()), 0);
    std::string good = dir.read("good.png");
    std::string badCrc = good;
    // Flips bits in one byte and keeps the length, so the damage shows in the content and not as a
    // short file.
    badCrc[good.size() / 2] ^= 0x55;  // inside the image data

    // The cuts follow the PNG layout: 8 bytes of signature, then a header chunk of 25 (length,
    // type, 13 bytes of data, checksum), which ends at 33. The end chunk is empty and takes 12
    // bytes, so the last cut leaves the image data whole and still must be refused.
    const std::pair<const char*, std::string> damaged[] = {
        {"signature only", good.substr(0, 8)},
        {"cut in the header chunk", good.substr(0, 20)},
        {"cut after the header chunk", good.substr(0, 33)},
        {"cut in the image data", good.substr(0, good.size() / 2)},
        {"cut before the end chunk", good.substr(0, good.size() - 12)},
        {"damaged image data", badCrc},
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        std::string path = dir.write("bad.png", content);
        std::unique_ptr<Bitmap> bitmap;
        std::string printed = loadCapturing(path, bitmap);
        EXPECT_FALSE(bitmap);
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix. The reason after it is left open.
        EXPECT_EQ(printed.rfind("[ImageMan] cannot load " + path + ": ", 0), 0u) << printed;
        // The first newline must be the last character, which means exactly one line. Empty output
        // would slip through here, with npos on both sides, but fails the prefix check above.
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    }
}

TEST(ImageManPng, RefusesOversizedPictures)
{
    TempDir dir;
    // One column past the widest picture the loader takes; the writer has to accept it for the
    // test to have a file.
    ASSERT_EQ(writePng(Bitmap(8193, 1), dir.file("wide.png").c_str()), 0);
    std::unique_ptr<Bitmap> bitmap;
    EXPECT_EQ(loadCapturing(dir.file("wide.png"), bitmap),
              "[ImageMan] cannot load " + dir.file("wide.png") + ": image too large (8193x1)\n");
    EXPECT_FALSE(bitmap);
    // Capped by the pixels, whatever the shape.
    ASSERT_EQ(writePng(Bitmap(2049, 2048), dir.file("big.png").c_str()), 0);
    // Both sides are well under 8192, but 2049 x 2048 is 4196352 pixels, 2048 more than the loader
    // allows.
    EXPECT_EQ(loadCapturing(dir.file("big.png"), bitmap),
              "[ImageMan] cannot load " + dir.file("big.png") + ": image too large (2049x2048)\n");
    EXPECT_FALSE(bitmap);
}

TEST(WritePng, ReportsFailureAndKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.write("snap.png", "old");

    testsupport::StdoutCapture captured;
    EXPECT_EQ(writePng(Bitmap(0, 0), path.c_str()), -1);
    EXPECT_EQ(captured.finish(), "[PngWriter] cannot write " + path + ": empty picture\n");
    // The refused write must not have truncated or replaced what was there.
    EXPECT_EQ(dir.read("snap.png"), "old");

    std::string unreachable = dir.file("no/such/dir/snap.png");
    testsupport::StdoutCapture capturedAgain;
    // The picture is valid this time, so the failure comes from the missing directory and the
    // message carries the system's own error text.
    EXPECT_EQ(writePng(Bitmap(2, 2), unreachable.c_str()), -1);
    EXPECT_EQ(capturedAgain.finish(),
              "[PngWriter] cannot write " + unreachable + ": No such file or directory\n");
}

}  // namespace
