/*
 * Checks the registered conversion maps from the inside out: first their headers, then the order
 * and ranges of their entries, then the search over them, and last the string conversions built on
 * them. The fixture registers the maps before each test, and the tests reach them by a fixed index
 * or by a pair of code pages. The later tests lean on what the earlier ones establish, such as
 * sorted keys and Unicode values of at least 0x80.
 */
#include "charset/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Expected {
    int index;
    unsigned short source;
    unsigned short target;
    uint32_t count;
};
// The index is the registry position, and tests below rely on it: 0 and 1 read legacy codes, 2 and
// 3 read Unicode. Both directions of a code page have the same count.
const Expected s_records[] = {
    {0, CP_BIG5, CP_UNICODE, 13503},
    {1, CP_GBK, CP_UNICODE, 21791},
    {2, CP_UNICODE, CP_GBK, 21791},
    {3, CP_UNICODE, CP_BIG5, 13503},
};

// Unicode values that occur more than once as a key in map 3, because two Big5 codes share them.
// They are the only values whose way back to Big5 is ambiguous.
const std::set<unsigned short> s_big5Duplicates = {0x2550, 0x255E, 0x2561, 0x256A, 0x256D,
                                                   0x256E, 0x256F, 0x2570, 0x5341, 0x5345};

// Encodes independently of the code under test. There is no one-byte branch, so values below 0x80
// would come out wrong; the maps hold none. 0x00B7 gives C2 B7, and 0x662F gives E6 98 AF.
std::string utf8Of(unsigned short u)
{
    std::string s;
    if (u <= 0x7FF) {
        s += static_cast<char>(0xC0 | (u >> 6));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (u & 0x3F));
    return s;
}

// The result of `cvtFindMap` is passed on unchecked, so the search must also cope with a pair of
// code pages that has no map and answer `CVT_NO_MAPPING`.
unsigned short lookup(unsigned short code, unsigned short from, unsigned short to)
{
    return cvtMapSearch(cvtFindMap(from, to), code);
}

// The lead byte comes first, whatever the machine's byte order: 0xCAC7 becomes CA C7.
std::string pairOf(unsigned short code)
{
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Takes the malloc'd result of a conversion.
std::string taken(char* converted)
{
    // A null cannot initialise a `std::string`, and the marker keeps a missing result distinct
    // from an empty one.
    std::string s = converted ? converted : "<null>";
    free(converted);
    return s;
}

class CvtMaps : public ::testing::Test {
protected:
    // Google Test calls this for each test, so within one process the registration runs repeatedly
    // and must tolerate that.
    void SetUp() override { MapTable2List(); }
};

}  // namespace

TEST_F(CvtMaps, RegistryHoldsTheFourMapsInOrder)
{
    for (const Expected& e : s_records) {
        SCOPED_TRACE(e.index);
        const CvtMapFile& map = cvtMapRecord(e.index);
        // Aborts the test, since the entries are meaningless to check without a table.
        ASSERT_NE(map.m_entries, nullptr);
        EXPECT_EQ(std::string(map.m_magic, 2), "CT");
        EXPECT_EQ(map.m_version, 0x0101);
        EXPECT_EQ(map.m_sourcePage, e.source);
        EXPECT_EQ(map.m_targetPage, e.target);
        EXPECT_EQ(map.m_count, e.count);
        // Legacy text is converted through a direct index; the lookup test below checks every code of it.
        EXPECT_EQ(map.m_direct != nullptr, e.source != CP_UNICODE);
    }
    // The same address after a second registration shows that the record was not loaded or
    // allocated anew.
    const CvtMapEntry* entries = cvtMapRecord(1).m_entries;
    MapTable2List();
    EXPECT_EQ(cvtMapRecord(1).m_entries, entries) << "registering again changes nothing";
}

TEST_F(CvtMaps, EntriesAreSortedAndHoldOnlyDrawableValues)
{
    for (const Expected& e : s_records) {
        SCOPED_TRACE(e.index);
        const CvtMapFile& map = cvtMapRecord(e.index);
        std::set<unsigned short> repeated;
        for (uint32_t i = 0; i < map.m_count; ++i) {
            const CvtMapEntry& entry = map.m_entries[i];
            // Picks the Unicode side and the legacy side of the entry whichever way the map runs,
            // so the range checks below serve all four maps.
            const unsigned short value = e.source == CP_UNICODE ? entry.m_source : entry.m_target;
            const unsigned short code = e.source == CP_UNICODE ? entry.m_target : entry.m_source;
            EXPECT_GE(value, 0x80);
            EXPECT_FALSE(value >= 0xD800 && value <= 0xDFFF) << std::hex << value;
            EXPECT_FALSE(value >= 0xE000 && value <= 0xF8FF) << "private use " << std::hex << value;
            EXPECT_NE(value, CVT_NO_MAPPING);
            // The lead byte must be at least 0x81 for GBK and 0xA1 for Big5.
            EXPECT_GE(code >> 8, e.source == CP_GBK || e.target == CP_GBK ? 0x81 : 0xA1) << std::hex << code;
            if (i == 0) continue;
            const CvtMapEntry& previous = map.m_entries[i - 1];
            // Equal neighbours are allowed here and examined next. Strictly rising targets among
            // them rule out an entry listed twice.
            ASSERT_LE(previous.m_source, entry.m_source) << "entry " << i;
            if (previous.m_source == entry.m_source) {
                EXPECT_LT(previous.m_target, entry.m_target) << "lower Big5 code first";
                repeated.insert(entry.m_source);
            }
        }
        EXPECT_EQ(repeated, e.index == 3 ? s_big5Duplicates : std::set<unsigned short>{});
    }
}

TEST_F(CvtMaps, LookupFindsEveryKeyAndNothingElse)
{
    struct Case {
        unsigned short code, from, to, expected;
    } cases[] = {
        {0xCAC7, CP_GBK, CP_UNICODE, 0x662F},           // 是
        {0x662F, CP_UNICODE, CP_GBK, 0xCAC7},
        {0xA4A4, CP_BIG5, CP_UNICODE, 0x4E2D},          // 中
        {0xAAA1, CP_GBK, CP_UNICODE, CVT_NO_MAPPING},   // user-defined area
        {0xC6A1, CP_BIG5, CP_UNICODE, CVT_NO_MAPPING},  // one of the excluded codes
        {0xCAC7, CP_GBK, CP_BIG5, CVT_NO_MAPPING},      // no such map
        {0xCAC7, 4, CP_UNICODE, CVT_NO_MAPPING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup(c.code, c.from, c.to), c.expected) << std::hex << c.code << " " << c.from << "->" << c.to;

    // Every 16-bit code, against the entries themselves: the search must find each key and
    // invent nothing, at every slice boundary included.
    for (const Expected& e : s_records) {
        const CvtMapFile& map = cvtMapRecord(e.index);
        // One slot per 16-bit code, filled straight from the entries, gives an answer that does
        // not depend on the search being tested.
        std::vector<std::vector<unsigned short>> targets(0x10000);
        for (uint32_t i = 0; i < map.m_count; ++i) targets[map.m_entries[i].m_source].push_back(map.m_entries[i].m_target);
        // The counter is wider than 16 bits because an `unsigned short` would wrap from 0xFFFF to
        // 0 and the loop would never end.
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            const unsigned short found = cvtMapSearch(&map, static_cast<unsigned short>(code));
            const std::vector<unsigned short>& valid = targets[code];
            if (valid.empty()) {
                ASSERT_EQ(found, CVT_NO_MAPPING) << e.index << ": " << std::hex << code;
            } else {
                // A repeated key such as 0x5341 in map 3 has two valid targets, and either is
                // accepted.
                ASSERT_NE(std::find(valid.begin(), valid.end(), found), valid.end()) << e.index << ": " << std::hex << code;
            }
        }
    }
}

TEST_F(CvtMaps, UnicodeToGbkIsTheExactInverse)
{
    const CvtMapFile& gbk = cvtMapRecord(1);
    // Equal counts complete the proof: the loop shows that each GBK entry can be reversed, and the
    // count leaves no room for extra entries in the Unicode map.
    ASSERT_EQ(cvtMapRecord(2).m_count, gbk.m_count);
    for (uint32_t i = 0; i < gbk.m_count; ++i)
        ASSERT_EQ(lookup(gbk.m_entries[i].m_target, CP_UNICODE, CP_GBK), gbk.m_entries[i].m_source);
}

// Every double-byte code converts to UTF-8 and back to the same two bytes; a Unicode value with
// two Big5 codes comes back as one of them.
TEST_F(CvtMaps, EveryCodeSurvivesTheRoundTrip)
{
    // Only the maps with a legacy source are walked; their source page then names the code page
    // for both directions.
    for (int index : {0, 1}) {
        const CvtMapFile& map = cvtMapRecord(index);
        for (uint32_t i = 0; i < map.m_count; ++i) {
            const CvtMapEntry& entry = map.m_entries[i];
            const std::string legacy = pairOf(entry.m_source);
            // Reset for each entry, because the call overwrites it with the UTF-8 length.
            int len = 2;
            const std::string utf8 = taken(str2utf8(legacy.data(), &len, map.m_sourcePage));
            ASSERT_EQ(utf8, utf8Of(entry.m_target)) << std::hex << entry.m_source;
            ASSERT_EQ(len, static_cast<int>(utf8.size()));
            const std::string back = taken(utf82str(utf8.c_str(), map.m_sourcePage));
            // For a shared value the original bytes cannot be demanded, so the returned pair is
            // looked up again and must mean the same Unicode value.
            if (index == 0 && s_big5Duplicates.count(entry.m_target)) {
                ASSERT_EQ(back.size(), 2u);
                // Each byte goes through `unsigned char` first; a negative `char` would fill the
                // upper bits with ones and spoil the code. A4 A4 becomes 0xA4A4.
                const unsigned short code = static_cast<unsigned short>(static_cast<unsigned char>(back[0]) << 8 |
                                                                        static_cast<unsigned char>(back[1]));
                ASSERT_EQ(lookup(code, CP_BIG5, CP_UNICODE), entry.m_target) << std::hex << entry.m_source;
            } else {
                ASSERT_EQ(back, legacy) << std::hex << entry.m_source;
            }
        }
    }
}
