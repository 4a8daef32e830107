/*
 * Turns a picture file into an RGB565 bitmap. ImageMan::load reads the whole file into memory,
 * decode picks the BMP or PNG decoder by the leading bytes rather than the file name, and the
 * decoder checks the dimensions against the ImageMan limits before it allocates the bitmap. The
 * BMP side validates the complete layout first and then converts rows without further checks; the
 * PNG side leaves the parsing to libpng, fed from the same buffer. A step that fails returns false
 * or null with its reason in the shared error string, which load prints.
 */
#include "lumo/image.h"

#include "lumo/png_errors.h"
#include "platform/kernel.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The biggest picture we accept, uncompressed, plus room for headers and chunks.
const uint64_t s_maxFileSize = uint64_t(ImageMan::kMaxPixels) * 4 + (1 << 20);

// Opened without blocking and looked at before a byte is read: a FIFO or a device in a picture's
// place would hold the program up for ever in its open or its reads.
bool readFile(const char* path, std::vector<uint8_t>& bytes, std::string& error)
{
    // fstat asks about the descriptor already open, so the checks below hold for the very file
    // that is read, even if the path is replaced meanwhile.
    sysio::Fd file(sysio::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file.valid() || fstat(file.get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // The limit comes to 4194304 * 4 + 1048576 = 17825792 bytes, which also bounds the resize
    // below.
    if (static_cast<uint64_t>(info.st_size) > s_maxFileSize) {
        error = "file too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return less than asked, hence the loop. The size is the one fstat gave: bytes
    // appended later are ignored, and an early end is an error, since the rest of the buffer would
    // hold zeros instead of file data.
    while (done < bytes.size()) {
        ssize_t n = sysio::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            error = "file shrank while reading";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Takes 64-bit values so that the product of two 32-bit header fields cannot wrap. 8192x512 is
// just accepted with 4194304 pixels; 8192x513 is refused although each side is within its bound.
bool sidesAcceptable(uint64_t width, uint64_t height, std::string& error)
{
    if (width > uint64_t(ImageMan::kMaxSide) || height > uint64_t(ImageMan::kMaxSide) ||
        width * height > uint64_t(ImageMan::kMaxPixels)) {
        error = "image too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    return true;
}

// ---- BMP ----

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Only the top byte needs the cast: shifted as an int, a value of 0x80 or more would reach the
// sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

const uint32_t s_compressionRgb = 0;
const uint32_t s_compressionBitfields = 3;
const size_t s_fileHeaderSize = 14;

// One colour channel of a 16, 24 or 32-bit pixel: where its bits sit and how to widen them.
class Channel {
public:
    // False for a mask whose bits are not contiguous.
    bool setMask(uint32_t mask)
    {
        m_mask = mask;
        m_shift = 0;
        // An absent channel is valid and expands to 0. Without this return the search for the
        // lowest set bit would never find one.
        if (mask == 0) return true;
        while (!((mask >> m_shift) & 1)) ++m_shift;
        uint32_t bits = mask >> m_shift;
        // Adding 1 to an unbroken run of ones clears them all: mask 0x07e0 gives bits 0x3f, and
        // 0x3f & 0x40 is 0. Mask 0x0500 gives bits 5, and 5 & 6 is 4, so it is refused.
        return (bits & (uint64_t(bits) + 1)) == 0;
    }
    uint8_t expand(uint32_t pixel) const
    {
        if (m_mask == 0) return 0;
        // The largest value of the channel. With 5 bits it is 31, so 31 becomes 255 and 16 becomes
        // 16 * 255 / 31 = 131, rounded down.
        uint64_t top = m_mask >> m_shift;
        return static_cast<uint8_t>(((pixel & m_mask) >> m_shift) * 255 / top);
    }

private:
    uint32_t m_mask = 0;
    int m_shift = 0;
};

// Filled by readBmpLayout and used by decodeBmp. Pixels of up to 8 bits go through the palette,
// deeper ones through the three channels. The height is kept positive; its sign in the file
// becomes topDown.
struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    uint64_t pixelOffset = 0;
    uint64_t stride = 0;
    Channel red, green, blue;
    Color palette[256] = {};  // indexes past the file's palette read as black
};

bool readBmpMasks(const std::vector<uint8_t>& data, uint32_t headerSize, uint32_t compression,
                  size_t& tablePos, BmpLayout& layout, std::string& error)
{
    uint32_t masks[3];
    if (compression == s_compressionBitfields) {
        if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32) {
            error = "colour masks with " + std::to_string(layout.bitsPerPixel) + "-bit pixels";
            return false;
        }
        // Headers from 52 bytes on carry the masks; the 40-byte one is followed by them.
        size_t maskPos = headerSize >= 52 ? s_fileHeaderSize + 40 : tablePos;
        if (headerSize < 52) tablePos += 12;
        if (data.size() < maskPos + 12) {
            error = "truncated colour masks";
            return false;
        }
        for (int i = 0; i < 3; ++i) masks[i] = le32(&data[maskPos + 4 * i]);
    } else if (compression == s_compressionRgb) {
        bool is16 = layout.bitsPerPixel == 16;
        // 16-bit pixels without masks are 5-5-5 with the top bit unused. For 24 and 32 bits blue
        // is the lowest byte, which matches the way decodeBmp assembles a pixel.
        masks[0] = is16 ? 0x7c00 : 0xff0000;
        masks[1] = is16 ? 0x03e0 : 0x00ff00;
        masks[2] = is16 ? 0x001f : 0x0000ff;
    } else {
        error = "unsupported compression " + std::to_string(compression);
        return false;
    }
    if (!layout.red.setMask(masks[0]) || !layout.green.setMask(masks[1]) || !layout.blue.setMask(masks[2])) {
        error = "colour masks with gaps";
        return false;
    }
    return true;
}

bool readBmpPalette(const std::vector<uint8_t>& data, uint32_t colorsUsed, size_t tablePos,
                    BmpLayout& layout, std::string& error)
{
    // The caller comes here with 1, 4 or 8 bits only, so this is 2, 16 or 256. Refusing a larger
    // count keeps the writes below inside the 256 palette entries; a count of zero in the header
    // means a full palette.
    uint32_t most = 1u << layout.bitsPerPixel;
    uint32_t count = colorsUsed ? colorsUsed : most;
    if (count > most) {
        error = "palette of " + std::to_string(count) + " colours for " + std::to_string(layout.bitsPerPixel) +
                "-bit pixels";
        return false;
    }
    if (data.size() < tablePos + uint64_t(count) * 4) {
        error = "truncated palette";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &data[tablePos + 4 * i];  // blue, green, red, unused
        layout.palette[i] = rgb565(entry[2], entry[1], entry[0]);
    }
    return true;
}

// Proves the offsets and sizes that decodeBmp relies on against the real data size, because
// decodeBmp checks nothing itself. A new depth or header size needs its bounds checked here.
bool readBmpLayout(const std::vector<uint8_t>& data, BmpLayout& layout, std::string& error)
{
    if (data.size() < s_fileHeaderSize + 4) {
        error = "truncated header";
        return false;
    }
    const uint8_t* d = data.data();
    uint32_t headerSize = le32(d + 14);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
        error = "unsupported BMP header size " + std::to_string(headerSize);
        return false;
    }
    // The smallest accepted header has 40 bytes, so at least 54 bytes exist from here on, and the
    // fixed fields read below end at offset 50.
    if (data.size() < s_fileHeaderSize + headerSize) {
        error = "truncated header";
        return false;
    }
    // Both are signed in the file. They are widened to 64 bits so that a height of -2147483648 can
    // be negated below without overflow.
    int64_t width = static_cast<int32_t>(le32(d + 18));
    int64_t height = static_cast<int32_t>(le32(d + 22));
    if (width <= 0 || height == 0) {
        error = "bad dimensions " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    int64_t rows = height < 0 ? -height : height;
    if (!sidesAcceptable(width, rows, error)) return false;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(rows);
    layout.topDown = height < 0;

    layout.bitsPerPixel = le16(d + 28);
    int bpp = layout.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        error = "unsupported bit depth " + std::to_string(bpp);
        return false;
    }
    uint32_t compression = le32(d + 30);
    size_t tablePos = s_fileHeaderSize + headerSize;
    if (bpp <= 8) {
        if (compression != s_compressionRgb) {
            error = "unsupported compression " + std::to_string(compression);
            return false;
        }
        if (!readBmpPalette(data, le32(d + 46), tablePos, layout, error)) return false;
    } else if (!readBmpMasks(data, headerSize, compression, tablePos, layout, error)) {
        return false;
    }

    layout.pixelOffset = le32(d + 10);
    if (layout.pixelOffset < s_fileHeaderSize + headerSize) {
        error = "pixel data inside the header";
        return false;
    }
    uint64_t rowBits = uint64_t(layout.width) * bpp;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
    // 32 * 4 gives 12 bytes.
    layout.stride = (rowBits + 31) / 32 * 4;
    // The last row's padding may be missing; its pixels may not.
    uint64_t end = layout.pixelOffset + layout.stride * (layout.height - 1) + (rowBits + 7) / 8;
    // A 3x2 picture with 24-bit pixels at offset 54 needs 54 + 12 + 9 = 75 bytes, not 78.
    if (end > data.size()) {
        error = "truncated pixel data";
        return false;
    }
    return true;
}

std::unique_ptr<Bitmap> decodeBmp(const std::vector<uint8_t>& data, std::string& error)
{
    BmpLayout layout;
    if (!readBmpLayout(data, layout, error)) return nullptr;

    auto bitmap = std::make_unique<Bitmap>(layout.width, layout.height);
    int bpp = layout.bitsPerPixel;
    int bytesPerPixel = bpp / 8;
    for (int y = 0; y < layout.height; ++y) {
        // Rows are stored bottom up unless the height was negative: with 10 rows, output row 0
        // comes from file row 9.
        int fileRow = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* src = data.data() + layout.pixelOffset + layout.stride * fileRow;
        Color* out = bitmap->row(y);
        for (int x = 0; x < layout.width; ++x) {
            if (bpp <= 8) {
                int bit = x * bpp;
                // The leftmost pixel sits in the highest bits. With 4-bit pixels, x = 3 starts at
                // bit 12, so it is in byte 1 with shift 8 - 4 - 4 = 0, the low half. The mask
                // keeps the index inside the palette.
                int index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                out[x] = layout.palette[index];
                continue;
            }
            const uint8_t* p = src + x * bytesPerPixel;
            uint32_t pixel = 0;
            // Goes from the last byte down so that the first byte in the file ends up lowest: 0x10
            // 0x20 0x30 becomes 0x302010.
            for (int i = bytesPerPixel - 1; i >= 0; --i) pixel = pixel << 8 | p[i];
            out[x] = rgb565(layout.red.expand(pixel), layout.green.expand(pixel), layout.blue.expand(pixel));
        }
    }
    return bitmap;
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void readPngData(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never passes size, so this subtraction cannot wrap, whereas pos + count could. png_error
    // does not return, so the copy is not reached.
    if (count > source->size - source->pos) png_error(png, "truncated data");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

// Owns libpng's read state for one picture.
class PngReader {
public:
    explicit PngReader(const std::vector<uint8_t>& data) : m_source{data.data(), data.size(), 0}
    {
        // libpng keeps the addresses of errorText and m_source, so the reader must stay where it
        // is; copying is deleted for that. When a creation fails, info stays null, which decodePng
        // tests before it uses the reader.
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errorText, pngsupport::fail, pngsupport::ignoreWarning);
        if (png) info = png_create_info_struct(png);
        if (info) png_set_read_fn(png, &m_source, readPngData);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    char errorText[pngsupport::kErrorTextSize] = "out of memory";

private:
    PngSource m_source;
};

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    bool hasAlpha;
    size_t rowBytes;
};

// libpng reports errors by longjmp into these two functions, so their frames hold nothing with a
// destructor. Both ask libpng for 8-bit RGBA rows, whatever the file holds.
int readPngHeader(png_structp png, png_infop info, PngHeader* header)
{
    // Each of the two functions arms its own setjmp, because a jump into a function that has
    // already returned is undefined.
    if (setjmp(png_jmpbuf(png))) return -1;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    // Asked before the conversions, since afterwards a pixel has four bytes whether or not the
    // file had transparency.
    header->hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) ||
                       png_get_valid(png, info, PNG_INFO_tRNS);
    // Expanding turns palette and low-depth grey pixels into 8-bit samples and a tRNS chunk into
    // alpha. The filler adds an opaque fourth byte where there is no alpha.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return 0;
}

int readPngPixels(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return -1;
    png_read_image(png, rows);
    // Reads on to the closing chunk, so a file cut off after its pixel data is refused too.
    png_read_end(png, nullptr);
    return 0;
}

std::unique_ptr<Bitmap> decodePng(const std::vector<uint8_t>& data, std::string& error)
{
    PngReader reader(data);
    PngHeader header{};
    if (!reader.info || readPngHeader(reader.png, reader.info, &header) != 0) {
        error = reader.errorText;
        return nullptr;
    }
    if (!sidesAcceptable(header.width, header.height, error)) return nullptr;
    // The loops below step four bytes per pixel and would leave the row if it were shorter.
    if (header.rowBytes != size_t(header.width) * 4) {
        error = "unexpected row layout";
        return nullptr;
    }
    // These vectors live here and not in readPngPixels, so that a longjmp skips no destructor. The
    // limits checked above keep the pixels to 16 MiB.
    std::vector<uint8_t> pixels(header.rowBytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = pixels.data() + header.rowBytes * y;
    if (readPngPixels(reader.png, rows.data()) != 0) {
        error = reader.errorText;
        return nullptr;
    }

    auto bitmap = std::make_unique<Bitmap>(header.width, header.height);
    if (header.hasAlpha) bitmap->enableAlpha();
    for (int y = 0; y < bitmap->height(); ++y) {
        const uint8_t* rgba = rows[y];
        Color* out = bitmap->row(y);
        for (int x = 0; x < bitmap->width(); ++x, rgba += 4) out[x] = rgb565(rgba[0], rgba[1], rgba[2]);
        if (header.hasAlpha) {
            uint8_t* alpha = bitmap->alphaRow(y);
            for (int x = 0; x < bitmap->width(); ++x) alpha[x] = rows[y][4 * x + 3];
        }
    }
    return bitmap;
}

// ---- dispatch ----

const uint8_t s_pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Looks only at the signature; the decoders check the rest. Data too short for a signature counts
// as an unknown format.
std::unique_ptr<Bitmap> decode(const std::vector<uint8_t>& data, std::string& error)
{
    if (data.empty()) {
        error = "empty file";
        return nullptr;
    }
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return decodeBmp(data, error);
    if (data.size() >= sizeof s_pngSignature && std::memcmp(data.data(), s_pngSignature, sizeof s_pngSignature) == 0)
        return decodePng(data, error);
    error = "unknown image format";
    return nullptr;
}

}  // namespace

Bitmap* ImageMan::load(const char* path)
{
    std::vector<uint8_t> data;
    // The reason that stands when path is null, since neither readFile nor decode then runs to
    // replace it.
    std::string error = "no path";
    std::unique_ptr<Bitmap> bitmap;
    if (path && readFile(path, data, error)) bitmap = decode(data, error);
    if (!bitmap) std::printf("[ImageMan] cannot load %s: %s\n", path ? path : "(null)", error.c_str());
    return bitmap.release();
}
