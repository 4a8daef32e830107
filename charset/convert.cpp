#include "charset/charset.h"
#include "charset/xstring.h"

#include "platform/check.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static const char s_checkSource[] = "charset";

// Writes the UTF-8 form of one UCS-2 value (never a surrogate: the maps hold none) at `out`;
// where the next byte goes.
static inline char* putUtf8(char* out, unsigned short u)
{
    if (u <= 0x7F) {
        *out++ = static_cast<char>(u);
    } else if (u <= 0x7FF) {
        *out++ = static_cast<char>(0xC0 | (u >> 6));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (u >> 12));
        *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// The UTF-8 of every double-byte code of a map with a direct index, ready to store: four bytes,
// the first one to three of them the code's UTF-8 ('?' where the map has none), the last their count.
class Utf8Pairs {
public:
    explicit Utf8Pairs(const uint16_t* direct) : m_table(0x8000)
    {
        for (size_t code = 0; code < m_table.size(); ++code) {
            Entry& entry = m_table[code];
            const unsigned short value = direct[code];
            entry.bytes[0] = '?';
            const char* end = value == CVT_NO_MAPPING ? entry.bytes + 1 : putUtf8(entry.bytes, value);
            entry.bytes[3] = static_cast<char>(end - entry.bytes);
        }
    }
    // Stores the code's UTF-8 at `out`: four bytes written, one to three of them its own.
    char* put(char* out, unsigned short code) const
    {
        const Entry& entry = m_table[code - 0x8000];
        std::memcpy(out, entry.bytes, 4);
        return out + entry.bytes[3];
    }

private:
    struct Entry {
        char bytes[4] = {};
    };
    std::vector<Entry> m_table;
};

// The table of a map from a double-byte code page, made when first needed.
static const Utf8Pairs* utf8PairsOf(const CvtMapFile* map)
{
    if (!map || !map->m_direct) return nullptr;
    if (map->m_sourcePage == CP_GBK) {
        static const Utf8Pairs s_gbk(map->m_direct);
        return &s_gbk;
    }
    if (map->m_sourcePage == CP_BIG5) {
        static const Utf8Pairs s_big5(map->m_direct);
        return &s_big5;
    }
    return nullptr;
}

// `buffer` (`capacity` bytes, `used` of them taken) without its spare room: texts are often kept
// for long (a list's lines). A small one is copied, since shrinking it in place may keep the whole
// chunk; a large one is shrunk in place.
static char* fitted(char* buffer, size_t used, size_t capacity)
{
    constexpr size_t kCopiedUpTo = 4096;
    if (used == capacity) return buffer;
    if (used <= kCopiedUpTo) {
        if (char* copy = static_cast<char*>(malloc(used))) {
            memcpy(copy, buffer, used);
            free(buffer);
            return copy;
        }
        return buffer;
    }
    char* shrunk = static_cast<char*>(realloc(buffer, used));
    return shrunk ? shrunk : buffer;
}

// Whether all eight bytes of `word` are ASCII and none is the NUL.
static inline bool plainAscii(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    const bool highBit = (word & kHighs) != 0;
    const bool zeroByte = ((word - kOnes) & ~word & kHighs) != 0;
    return !highBit && !zeroByte;
}

char* str2utf8(char const* src, int* len, unsigned short codePage)
{
    KIOSKER_CHECK(len != nullptr && *len >= 0);
    if (codePage == CP_UNICODE) {
        char* copy = static_cast<char*>(malloc(static_cast<size_t>(*len) + 1));
        if (!copy) return nullptr;
        memcpy(copy, src, static_cast<size_t>(*len));
        copy[*len] = '\0';
        return copy;
    }

    MapTable2List();
    // One allocation holds any result: an ASCII byte stays one byte, a pair becomes at most three.
    const size_t bound = static_cast<size_t>(*len) / 2 * 3 + static_cast<size_t>(*len % 2);
    // The result's length is an int. A pair's four-byte store fits too: the bound counts every pair
    // as three bytes, so a pair written at o has o + 3 <= bound, inside the bound + 1 bytes.
    if (bound > INT_MAX) return nullptr;
    char* const result = static_cast<char*>(malloc(bound + 1));
    if (!result) return nullptr;

    const unsigned char* pos = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* limit = pos + *len;
    const CvtMapFile* map = cvtFindMap(codePage, CP_UNICODE);
    const Utf8Pairs* pairs = utf8PairsOf(map);
    char* out = result;

    while (pos < limit) {
        // Runs of ASCII, the most of program text, eight bytes at a time.
        uint64_t word;
        while (limit - pos >= 8 && (std::memcpy(&word, pos, 8), plainAscii(word))) {
            std::memcpy(out, pos, 8);
            pos += 8;
            out += 8;
        }
        if (pos >= limit || *pos == 0) break;
        if (*pos < 0x80) {
            *out++ = static_cast<char>(*pos++);
            continue;
        }
        // A lead byte whose trail would lie past the limit, or is the NUL, has no pair: reading on
        // would leave the caller's buffer or run past the end of the text.
        if (pos + 1 >= limit || pos[1] == 0) {
            *out++ = '?';
            break;
        }
        const unsigned short code = static_cast<unsigned short>(pos[0] << 8 | pos[1]);
        pos += 2;
        if (pairs) {
            out = pairs->put(out, code);
        } else {
            const unsigned short value = cvtMapSearch(map, code);
            out = value == CVT_NO_MAPPING ? (*out = '?', out + 1) : putUtf8(out, value);
        }
    }
    *out = '\0';
    const int length = static_cast<int>(out - result);
    // As ever: a text of less than two bytes that gives nothing gives no buffer.
    if (length == 0 && *len < 2) {
        free(result);
        *len = 0;
        return nullptr;
    }
    *len = length;
    return fitted(result, static_cast<size_t>(length) + 1, bound + 1);
}

// Classes of a UTF-8 first byte: 0 end of text, 1 to 6 the sequence length, -1 malformed.
static constexpr std::array<signed char, 256> makeLeadClasses()
{
    std::array<signed char, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        if (b == 0) classes[b] = 0;
        else if (b < 0x80) classes[b] = 1;
        else if (b < 0xC0) classes[b] = -1;
        else if (b < 0xE0) classes[b] = 2;
        else if (b < 0xF0) classes[b] = 3;
        else if (b < 0xF8) classes[b] = 4;
        else if (b < 0xFC) classes[b] = 5;
        else if (b < 0xFE) classes[b] = 6;
        else classes[b] = -1;
    }
    return classes;
}
static constexpr std::array<signed char, 256> s_leadClasses = makeLeadClasses();

// One decoding step over [pos, limit). Returns the position after what it consumed and stores the
// value, or returns null at the end of the text (the limit or a NUL). A malformed first byte, or a
// sequence cut short by a stray byte, the NUL or the limit, gives CVT_NO_MAPPING and consumes one
// byte. Sequences of 4 to 6 bytes are consumed whole as CVT_NO_MAPPING. Overlong forms are accepted.
static const unsigned char* decodeUtf8(const unsigned char* pos, const unsigned char* limit, unsigned short* value)
{
    if (pos >= limit) return nullptr;
    int n = s_leadClasses[*pos];
    if (n == 0) return nullptr;
    *value = CVT_NO_MAPPING;
    if (n < 0 || limit - pos < n) return pos + 1;
    for (int i = 1; i < n; ++i)
        if ((pos[i] & 0xC0) != 0x80) return pos + 1;
    if (n == 1)
        *value = pos[0];
    else if (n == 2)
        *value = static_cast<unsigned short>((pos[0] & 0x1F) << 6 | (pos[1] & 0x3F));
    else if (n == 3)
        *value = static_cast<unsigned short>((pos[0] & 0x0F) << 12 | (pos[1] & 0x3F) << 6 | (pos[2] & 0x3F));
    return pos + n;
}

char* utf82str(char const* src, unsigned short codePage)
{
    MapTable2List();
    const unsigned char* pos = reinterpret_cast<const unsigned char*>(src);
    const size_t srcLength = strlen(src);
    const unsigned char* limit = pos + srcLength;
    xString out;
    // No character grows in this direction, so one allocation holds the result; at least one byte
    // so that even an empty text comes back as a string.
    if (srcLength > INT_MAX || out.reserve(srcLength > 0 ? static_cast<int>(srcLength) : 1) != 0) return nullptr;

    const CvtMapFile* map = cvtFindMap(CP_UNICODE, codePage);
    unsigned short value;
    while (const unsigned char* next = decodeUtf8(pos, limit, &value)) {
        const unsigned short code = cvtMapSearch(map, value);
        if (code != CVT_NO_MAPPING) {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            out.append(pair, 2);
        } else if (next - pos == 1) {
            out += static_cast<char>(*pos);
        } else {
            out += '?';
        }
        pos = next;
    }
    return out.str();
}

bool utf8FitsCodePage(char const* src, unsigned short codePage, size_t* badOffset)
{
    MapTable2List();
    const unsigned char* start = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* pos = start;
    const unsigned char* limit = pos + strlen(src);
    const CvtMapFile* map = cvtFindMap(CP_UNICODE, codePage);
    unsigned short value;
    while (const unsigned char* next = decodeUtf8(pos, limit, &value)) {
        // As utf82str goes: a character with a code is kept, and so is a single byte of ASCII; a
        // malformed byte is passed on as it is and a character without a code (an overlong form
        // among them) becomes '?': both lost.
        const bool kept = cvtMapSearch(map, value) != CVT_NO_MAPPING || (next - pos == 1 && value < 0x80);
        if (!kept) {
            *badOffset = static_cast<size_t>(pos - start);
            return false;
        }
        pos = next;
    }
    return true;
}

int judgeCharset(char const* text, int len)
{
    if (len == -1) len = static_cast<int>(strlen(text));
    KIOSKER_CHECK(len >= 0);
    const unsigned char* pos = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* limit = pos + len;
    unsigned short value;
    while (const unsigned char* next = decodeUtf8(pos, limit, &value)) {
        if (value == CVT_NO_MAPPING) return CP_GBK;
        pos = next;
    }
    return CP_UNICODE;
}
