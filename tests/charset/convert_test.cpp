#include "charset/charset.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The bytes in a heap block of exactly their size, so that the sanitizers catch a read past them.
std::unique_ptr<char[]> exactCopy(const std::string& bytes)
{
    // An empty string gives a zero-length block: the pointer is not null, but reading even one
    // byte through it is an error.
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// Spells bytes as text, so a mismatch prints readable codes instead of broken characters. A
// `char*` argument becomes a `std::string` first and so ends at its first NUL.
std::string hex(const std::string& bytes)
{
    std::string out;
    char cell[4];
    // The element type must be unsigned: where `char` is signed, 0xCA would be widened to a
    // negative int and print as FFFFFFCA, cut off by the four-byte cell.
    for (unsigned char b : bytes) {
        snprintf(cell, sizeof cell, "%02X ", b);
        out += cell;
    }
    return out;
}

}  // namespace

TEST(Str2Utf8, ConvertsTheGivenBytes)
{
    const char* const null = nullptr;
    struct Case {
        const char* what;
        std::string input;
        unsigned short codePage;
        const char* output;  // null: no result
        int length;          // *len afterwards
    } cases[] = {
        {"one GBK pair", "\xCA\xC7", CP_GBK, "\xE6\x98\xAF", 3},
        {"ASCII", "Hello, kiosk 1+2=3 ~", CP_GBK, "Hello, kiosk 1+2=3 ~", 20},
        {"mixed", "OK\xCA\xC7 \xB7\xF1!", CP_GBK, "OK\xE6\x98\xAF \xE5\x90\xA6!", 10},
        {"two-byte UTF-8 value", "\xA1\xA4", CP_GBK, "\xC2\xB7", 2},
        {"user-defined area", "\xAA\xA1z", CP_GBK, "?z", 2},
        {"0x80 is a lead byte", "\x80\x41z", CP_GBK, "?z", 2},
        {"0xFF is a lead byte", "\xFF\xFF", CP_GBK, "?", 1},
        {"Big5 pair", "\xA4\xA4", CP_BIG5, "\xE4\xB8\xAD", 3},
        {"excluded Big5 code", "\xC6\xA1", CP_BIG5, "?", 1},
        {"no map for the code page", "a\xCA\xC7" "b", 4, "a?b", 3},
        {"empty", "", CP_GBK, null, 0},
        {"a NUL alone", std::string(1, '\0'), CP_GBK, null, 0},
        {"NULs with room reserved", std::string(2, '\0'), CP_GBK, "", 0},
        {"NUL inside the length", std::string("ab\0cd", 5), CP_GBK, "ab", 2},
        {"lead byte last", "a\xCA", CP_GBK, "a?", 2},
        {"lead byte alone", "\xCA", CP_GBK, "?", 1},
        {"lead byte before a NUL", std::string("\xCA\0xy", 4), CP_GBK, "?", 1},
        {"lead byte last, Big5", "\xA4\xA4\xA4", CP_BIG5, "\xE4\xB8\xAD?", 4},
        // ASCII goes eight bytes at a time where it can: a NUL, a lead byte or the limit inside
        // such a stretch still ends or changes it at its byte.
        {"NUL in a long ASCII run", std::string("abcdefghij\0klmnopqr", 20), CP_GBK, "abcdefghij", 10},
        {"pair after eight ASCII bytes", "abcdefgh\xCA\xC7" "ijklmnopq", CP_GBK, "abcdefgh\xE6\x98\xAFijklmnopq", 20},
        {"lead byte at the end of a long run", "abcdefghijklmno\xCA", CP_GBK, "abcdefghijklmno?", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto src = exactCopy(c.input);
        int len = static_cast<int>(c.input.size());
        char* result = str2utf8(src.get(), &len, c.codePage);
        if (!c.output) {
            EXPECT_EQ(result, nullptr);
        } else {
            EXPECT_NE(result, nullptr);
            if (result) {
                EXPECT_EQ(hex(result), hex(c.output));
            }
        }
        EXPECT_EQ(len, c.length);
        free(result);
    }
}

TEST(Str2Utf8, UnicodeIsCopiedByteForByte)
{
    const std::string bytes("\x80\xFF\0x\xE6", 5);
    const auto src = exactCopy(bytes);
    int len = 5;
    char* copy = str2utf8(src.get(), &len, CP_UNICODE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(len, 5);
    // Six bytes are read although the length is 5: the copy must carry a terminator beyond the
    // reported length, and the NUL in the middle must not end it.
    EXPECT_EQ(std::string(copy, 6), bytes + '\0');
    free(copy);
}

TEST(Str2Utf8, AnImpossibleReservationLeavesTheLength)
{
    // The literal has only three bytes, so the call has to give up before walking the claimed
    // length.
    int len = INT_MAX;
    EXPECT_EQ(str2utf8("ab", &len, CP_GBK), nullptr);
    EXPECT_EQ(len, INT_MAX);
}

// Well-formed sequences without a code become one `?` whatever their length, while malformed bytes
// pass through unchanged: F0 9F 98 80 61 gives `?a`, but E6 98 61 stays E6 98 61.
TEST(Utf82Str, ConvertsToTheCodePage)
{
    struct Case {
        const char* what;
        const char* input;
        unsigned short codePage;
        const char* output;
    } cases[] = {
        {"one character", "\xE6\x98\xAF", CP_GBK, "\xCA\xC7"},
        {"ASCII", "abc", CP_GBK, "abc"},
        {"empty", "", CP_GBK, ""},
        {"mixed", "OK\xE6\x98\xAF!", CP_GBK, "OK\xCA\xC7!"},
        {"two-byte sequence", "\xC2\xB7", CP_GBK, "\xA1\xA4"},
        {"Big5", "\xE4\xB8\xAD", CP_BIG5, "\xA4\xA4"},
        {"no GBK code", "\xE2\x82\xAC", CP_GBK, "?"},
        {"byte order mark", "\xEF\xBB\xBF" "a", CP_GBK, "?a"},
        {"four-byte sequence", "\xF0\x9F\x98\x80" "a", CP_GBK, "?a"},
        {"five-byte sequence", "\xF8\x88\x80\x80\x80", CP_GBK, "?"},
        {"overlong NUL", "\xC0\x80" "a", CP_GBK, "?a"},
        {"stray continuation", "\x80" "a\xBF", CP_GBK, "\x80" "a\xBF"},
        {"malformed lead", "\xFE\xFF", CP_GBK, "\xFE\xFF"},
        {"cut short by a byte", "\xE6\x98" "a", CP_GBK, "\xE6\x98" "a"},
        {"cut short by the end", "a\xE6\x98", CP_GBK, "a\xE6\x98"},
        {"no map for the code page", "a\xE6\x98\xAF", 4, "a?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `utf82str` takes no length, so the terminator is added by hand and is the last readable
        // byte.
        const auto src = exactCopy(std::string(c.input) + '\0');
        char* result = utf82str(src.get(), c.codePage);
        // Empty input must also give a string here, unlike `str2utf8`, which returns null for it.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(hex(result), hex(c.output));
        free(result);
    }
}

// Exactly the texts that utf82str keeps whole: what it passes on unchanged or turns into '?' is lost.
TEST(Utf8FitsCodePage, FindsTheFirstCharacterThatWouldBeLost)
{
    struct Case {
        const char* what;
        const char* input;
        long badOffset;  // -1: it fits
    } cases[] = {
        {"empty", "", -1},
        {"ASCII and controls", "abc\t\n@", -1},
        {"Chinese", "OK\xE6\x98\xAF!", -1},
        {"two-byte sequence", "\xC2\xB7", -1},
        {"no GBK code", "ab\xE2\x82\xAC", 2},
        {"byte order mark", "\xEF\xBB\xBF" "a", 0},
        {"four-byte sequence", "\xE6\x98\xAF\xF0\x9F\x98\x80", 3},
        {"overlong NUL", "\xC0\x80", 0},
        {"stray continuation", "a\x80", 1},
        {"GBK instead of UTF-8", "\xCA\xC7", 0},
        {"cut short by the end", "a\xE6\x98", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t badOffset = 999;
        EXPECT_EQ(utf8FitsCodePage(c.input, CP_GBK, &badOffset), c.badOffset < 0);
        if (c.badOffset >= 0) {
            EXPECT_EQ(badOffset, static_cast<size_t>(c.badOffset));
        }
    }
}

// The verdict is narrower than the UTF-8 standard in one way and looser in another: four-byte
// sequences and the byte order mark count as GBK, while the overlong C0 80 passes as UTF-8.
TEST(JudgeCharset, TellsUtf8FromLegacyText)
{
    struct Case {
        const char* what;
        std::string input;
        int len;  // -1: the string's own length, with a NUL behind it
        int expected;
    } cases[] = {
        {"empty", "", -1, CP_UNICODE},
        {"ASCII", "abc", -1, CP_UNICODE},
        {"Chinese", "\xE5\x85\xA8\xE9\x83\xA8 OK", -1, CP_UNICODE},
        {"two-byte sequence", "\xC2\xB7", -1, CP_UNICODE},
        {"overlong forms pass", "\xC0\x80\xC0\x80", 4, CP_UNICODE},
        {"GBK", "\xCA\xC7", -1, CP_GBK},
        {"four-byte sequence", "\xF0\x9F\x98\x80", -1, CP_GBK},
        {"byte order mark", "\xEF\xBB\xBF", -1, CP_GBK},
        {"0x80", "a\x80", -1, CP_GBK},
        {"0xFF", "\xFF", -1, CP_GBK},
        {"nothing", "", 0, CP_UNICODE},
        {"GBK past the length", "abc\xCA\xC7", 3, CP_UNICODE},
        {"GBK inside the length", "abc\xCA\xC7", 5, CP_GBK},
        {"NUL inside the length", std::string("a\0\xFF", 3), 3, CP_UNICODE},
        {"character cut by the length", "a\xE6\x98", 3, CP_GBK},
        {"UTF-8 then GBK", "\xE6\x98\xAF\xCA\xC7", 5, CP_GBK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with an explicit length get no terminator, so a scan that ignores the length runs
        // off the block or, for `abc` with length 3, meets the GBK pair behind it and gives the
        // wrong verdict.
        const auto text = exactCopy(c.len == -1 ? c.input + '\0' : c.input);
        EXPECT_EQ(judgeCharset(text.get(), c.len), c.expected);
    }
}
