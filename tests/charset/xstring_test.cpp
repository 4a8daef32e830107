/*
 * Checks how an xString grows, reserves and appends, and that refused sizes leave it unchanged.
 * The string does not free its buffer, so a test that allocates puts the pointer in a Taken, which
 * frees it at scope end. That pointer is a copy and must be taken again after any call that may
 * reallocate.
 */
#include "charset/xstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Owns the buffer that xString hands over, as its callers do.
struct Taken {
    explicit Taken(xString& s) : m_buffer(s.str()) {}
    ~Taken() { free(m_buffer); }
    char* m_buffer;
};

TEST(XString, GrowsInTheStatedSteps)
{
    xString s;
    Taken owner(s);
    std::vector<std::pair<int, int>> growth;  // (byte number that grew it, new capacity)
    std::string expected;
    for (int i = 1; i <= 100; ++i) {
        const int before = s.capacity();
        const char c = static_cast<char>('a' + i % 26);
        ASSERT_EQ(s += c, 0);
        expected += c;
        if (s.capacity() != before) growth.emplace_back(i, s.capacity());
    }
    // The owner was made while the buffer was still null; without this it would free nothing.
    owner.m_buffer = s.str();
    // 8-byte steps up to 32, then half again of the request, rounded to the next multiple of 8.
    const std::vector<std::pair<int, int>> stated = {{1, 7}, {8, 15}, {16, 23}, {24, 31}, {32, 39}, {40, 63}, {64, 103}};
    EXPECT_EQ(growth, stated);
    EXPECT_EQ(s.length(), 100);
    EXPECT_EQ(std::string(s.str()), expected);
}

TEST(XString, ReserveKeepsContentAndTerminator)
{
    xString s;
    EXPECT_EQ(s.reserve(0), 0);
    EXPECT_EQ(s.str(), nullptr) << "nothing asked, nothing allocated";
    ASSERT_EQ(s.append("kiosk", -1), 0);
    Taken owner(s);
    const char* before = s.str();
    EXPECT_EQ(s.reserve(7), 0);
    EXPECT_EQ(s.str(), before) << "room enough: no reallocation";
    ASSERT_EQ(s.reserve(100), 0);
    owner.m_buffer = s.str();
    // Half again of 100 is 150, the next multiple of 8 is 152, and one byte is kept for the
    // terminator.
    EXPECT_EQ(s.capacity(), 151);
    EXPECT_STREQ(s.str(), "kiosk");
    // An explicit length limits the copy to two bytes, where -1 above reads up to the terminator.
    ASSERT_EQ(s.append("er\0ignored", 2), 0);
    EXPECT_STREQ(s.str(), "kiosker");
    EXPECT_EQ(s.length(), 7);
}

TEST(XString, EmptyAppendNeedsNoBuffer)
{
    xString s;
    EXPECT_EQ(s.append("", 0), 0);
    EXPECT_EQ(s.append("", -1), 0);
    EXPECT_EQ(s.str(), nullptr);
    EXPECT_EQ(s.length(), 0);
}

TEST(XString, ImpossibleSizesFailAndChangeNothing)
{
    xString s;
    ASSERT_EQ(s.append("abc", 3), 0);
    Taken owner(s);
    const char* buffer = s.str();
    EXPECT_EQ(s.reserve(INT_MAX), -1);
    // INT_MAX / 3 * 2 + 3 is 1431655767, and half again of it is 2147483650, just past 2147483647.
    EXPECT_EQ(s.reserve(INT_MAX / 3 * 2 + 3), -1) << "half again would pass INT_MAX";
    EXPECT_EQ(s.append("abc", -2), -1);
    EXPECT_EQ(s.str(), buffer);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.capacity(), 7);
    EXPECT_STREQ(s.str(), "abc");
}
