// CRC-32 of the environment block and the small text helpers.
#include "env_fixtures.h"
#include "stdout_capture.h"

#include "envstore/envblock.h"
#include "envstore/textutil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Borrows the string's storage. For a temporary, as in the calls below, the pointer is good only
// until the end of the full expression, so it must not be kept.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(EnvCrc, KnownVectorsAndTable)
{
    EXPECT_EQ(env_crc32(bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(env_crc32(bytes(""), 0), 0u);
    std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(env_crc32(bytes(fox), fox.size()), 0x414FA339u);
    EXPECT_EQ(sf_crc_table[0], 0u);
    EXPECT_EQ(sf_crc_table[1], 0x77073096u);
    // Entry 128 has a single bit set: seven shifts bring it to bit 0 and the eighth folds in the
    // polynomial, so the entry is the bit-reversed polynomial itself.
    EXPECT_EQ(sf_crc_table[128], 0xEDB88320u);
    EXPECT_EQ(sf_crc_table[255], 0x2D02EF8Du);
}

// Every length around the eight-byte passes, and the two data-area lengths.
TEST(EnvCrc, AgreesWithReferenceForEveryTailLength)
{
    std::mt19937 random(7);
    std::vector<unsigned char> data(65532);
    for (auto& b : data) b = static_cast<unsigned char>(random());
    std::vector<size_t> lengths = {65531, 65532};
    // Zero to 40 covers each remainder modulo eight, with between none and five full eight-byte
    // passes before it.
    for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (size_t n : lengths) {
        uLong reference = crc32(0L, data.data(), static_cast<uInt>(n));
        EXPECT_EQ(env_crc32(data.data(), n), reference) << "length " << n;
    }
}

struct LayoutCase {
    int sector;
    envtest::Layout layout;
    int dataStart;
};

class EnvCrcLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EnvCrcLayout, StoresAndChecksLittleEndianOverTheDataArea)
{
    const LayoutCase& c = GetParam();
    // The layout follows from this global, so it must be set before any of the calls below; the
    // fixture is told the layout separately and the two have to match.
    mtd_sector = c.sector;
    EXPECT_EQ(env_data_start(), c.dataStart);
    EXPECT_EQ(env_data_length(), ENV_BLOCK_SIZE - c.dataStart);

    std::string block = envtest::block({{"bootdelay", "3"}}, c.layout, 1);
    // The pointer stays valid because the edits below keep the string's length: four bytes are
    // replaced by four, and the rest are swaps or single-byte changes.
    auto* b = reinterpret_cast<unsigned char*>(block.data());
    EXPECT_EQ(compare_crc32(b), 0);

    // Wiping the stored CRC and having update_crc32 rebuild it must give back the fixture's own
    // four bytes, so both sides agree on range and byte order.
    std::string stored = block.substr(0, 4);
    block.replace(0, 4, "\0\0\0\0", 4);
    EXPECT_EQ(compare_crc32(b), 1);
    EXPECT_EQ(update_crc32(b), 0);
    EXPECT_EQ(block.substr(0, 4), stored);

    // Big-endian bytes are a mismatch.
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    EXPECT_EQ(compare_crc32(b), 1);
    // Restores the valid CRC, so that the flag check below starts from a matching block.
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);

    // The flag byte of the redundant layout is outside the CRC; in the single layout it is data.
    block[ENV_FLAG_INDEX] ^= 1;
    EXPECT_EQ(compare_crc32(b), c.layout == envtest::Layout::Single ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EnvCrcLayout,
                         ::testing::Values(LayoutCase{3, envtest::Layout::Single, 4},
                                           LayoutCase{0x11, envtest::Layout::Redundant, 5},
                                           LayoutCase{2, envtest::Layout::Redundant, 5}));

TEST(Strnicmp, ComparesAsciiCaseInsensitivelyAsUnsignedBytes)
{
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int expected;
    };
    // The expected value is the exact byte difference, not just its sign: "abc" against "abcd"
    // gives 0 - 'd' = -100. '@' and '`' differ only in bit 0x20, so folding by that bit alone
    // would wrongly make them equal.
    const Case cases[] = {
        {"dev:", "DEV:", 4, 0},
        {"abc", "abd", 3, 'c' - 'd'},
        {"ABC", "abd", 3, 'c' - 'd'},          // lower-cased when they differed as read
        {"abc", "abcd", 10, -'d'},             // stops at the NUL
        {"abcd", "abcx", 3, 0},                // only n bytes
        {"a", "A", 10, 0},                     // both end together
        {"x", "y", 0, 0},
        {"@", "`", 1, '@' - '`'},              // ASCII letters only are folded
        {"\xe9", "\xc9", 1, 0xe9 - 0xc9},      // unsigned, not folded
        {"kel_get_ioctl", "kel_get", 7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(strnicmp(c.a, c.b, c.n), c.expected) << c.a << " / " << c.b;
}

TEST(DumpBuf, PrintsSixteenBytesPerLineBetweenMarkers)
{
    std::vector<unsigned char> data(18);
    // Steps of 15 end exactly at 17 * 15 = 255, so 18 bytes fill one line of sixteen and leave f0
    // and ff for a short second line.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 15);
    testsupport::StdoutCapture captured;
    dump_buf(static_cast<int>(data.size()), data.data());
    std::string expected = "\n----------start\tdump buf length\tis 18----------\n\n";
    for (int i = 0; i < 16; ++i) expected += std::string(1, "0123456789abcdef"[(i * 15) >> 4]) + "0123456789abcdef"[(i * 15) & 15] + "\t";
    expected += "\nf0\tff\t\n----------end\tdump buf----------\n";
    EXPECT_EQ(captured.finish(), expected);
}

}  // namespace
