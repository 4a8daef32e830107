/*
 * Checks 96-bit sign-magnitude arithmetic against the compiler's 128-bit integers. Operands are
 * built from an Int128 by wide(), passed through the library and read back with valueOf(), or with
 * twosComplementOf() once an operation has left the words in that form. Fixed cases pin down
 * signs, carries, wrapping and the unusual division rule; a long random run then compares the main
 * operations with references computed independently. Because valueOf() reads a negative zero as
 * plain 0, many tests check the sign word separately.
 */
#include "calibration/largenum.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

using Int128 = __int128;
using Uint128 = unsigned __int128;

const Uint128 s_mask96 = (Uint128{1} << 96) - 1;

// A sign-magnitude value; |v| must stay below 2^96.
LARGENUM wide(Int128 v)
{
    // Converted to unsigned before negating, so the negation cannot overflow.
    const Uint128 magnitude = v < 0 ? -static_cast<Uint128>(v) : static_cast<Uint128>(v);
    LARGENUM n;
    n.sign = v < 0 ? 1 : 0;
    // Word 0 is the least significant: 2^64 + 3 becomes {3, 0, 1}.
    for (int i = 0; i < 3; ++i) n.words[i] = static_cast<uint32_t>(magnitude >> (32 * i));
    return n;
}

Uint128 magnitudeOf(const LARGENUM& n)
{
    // Each word is widened before its shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    return Uint128{n.words[0]} | Uint128{n.words[1]} << 32 | Uint128{n.words[2]} << 64;
}

Int128 valueOf(const LARGENUM& n)
{
    const Int128 magnitude = static_cast<Int128>(magnitudeOf(n));
    return n.sign ? -magnitude : magnitude;
}

// The words read as a 96-bit two's-complement number.
Int128 twosComplementOf(const LARGENUM& n)
{
    const Uint128 bits = magnitudeOf(n);
    const bool negative = (bits >> 95) & 1;
    // The sign word plays no part: bit 95 decides. All 96 bits set gives (2^96 - 1) - 2^96 = -1.
    return negative ? static_cast<Int128>(bits) - (Int128{1} << 96) : static_cast<Int128>(bits);
}

// Decimal text for failure messages and for comparison with the library's own, as standard streams
// cannot print __int128.
std::string text(Int128 v)
{
    if (v == 0) return "0";
    std::string digits;
    for (Uint128 m = v < 0 ? -static_cast<Uint128>(v) : static_cast<Uint128>(v); m != 0; m /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    }
    return v < 0 ? "-" + digits : digits;
}

const Int128 s_two32 = Int128{1} << 32;
const Int128 s_two64 = Int128{1} << 64;
const Int128 s_max96 = static_cast<Int128>(s_mask96);

TEST(LargeNum, SetTakesEveryIntIncludingTheMostNegative)
{
    for (int v : {0, 1, -1, INT_MAX, INT_MIN}) {
        LARGENUM n;
        n.words[2] = 7;  // must be cleared
        LargeNumSet(&n, v);
        EXPECT_EQ(valueOf(n), v);
        EXPECT_EQ(n.words[2], 0u);
    }
    LARGENUM most;
    LargeNumSet(&most, INT_MIN);
    EXPECT_EQ(most.sign, 1u);
    // The magnitude 2^31 does not fit an int, so negating the argument as an int would overflow.
    EXPECT_EQ(most.words[0], 0x80000000u);
}

TEST(LargeNum, SignedSumsAndDifferences)
{
    struct Case {
        Int128 a, b, sum, difference;
    } cases[] = {
        {5, -5, 0, 10},
        {3, 7, 10, -4},
        {-3, -7, -10, 4},
        {-7, 3, -4, -10},
        {7, -7, 0, 14},
        {-7, -7, -14, 0},
        {s_two64, -1, s_two64 - 1, s_two64 + 1},
        {-s_two32, s_two64, s_two64 - s_two32, -s_two64 - s_two32},
    };
    for (const Case& c : cases) {
        const LARGENUM a = wide(c.a);
        const LARGENUM b = wide(c.b);
        LARGENUM r;
        // `r` is reused for both operations, so each must set all words and the sign. In the row
        // 2^64 - 1 the borrow runs through both lower words and clears the top one.
        LargeNumAdd(&a, &b, &r);
        EXPECT_EQ(valueOf(r), c.sum) << text(c.a) << " + " << text(c.b);
        EXPECT_EQ(r.sign != 0, valueOf(r) < 0) << "no negative zero";
        LargeNumSub(&a, &b, &r);
        EXPECT_EQ(valueOf(r), c.difference) << text(c.a) << " - " << text(c.b);
        EXPECT_EQ(r.sign != 0, valueOf(r) < 0) << "no negative zero";
    }
}

TEST(LargeNum, MagnitudeOperationsWrapAtNinetySixBits)
{
    LARGENUM n = wide(s_max96);
    LargeNumMagInc(&n);
    EXPECT_EQ(magnitudeOf(n), 0u);

    const LARGENUM top = wide(s_max96);
    const LARGENUM two = wide(2);
    LARGENUM r;
    r.sign = 1;  // the magnitude operations leave it alone
    LargeNumMagAdd(&top, &two, &r);
    // (2^96 - 1) + 2 = 2^96 + 1, and the carry out of the top word is lost, leaving 1.
    EXPECT_EQ(magnitudeOf(r), 1u);
    EXPECT_EQ(r.sign, 1u);

    const LARGENUM borrow = wide(s_two64);
    const LARGENUM one = wide(1);
    LargeNumMagSub(&borrow, &one, &r);
    EXPECT_EQ(magnitudeOf(r), static_cast<Uint128>(s_two64 - 1));
}

TEST(LargeNum, MagnitudeComparisonIgnoresTheSign)
{
    const LARGENUM small = wide(-5);
    const LARGENUM large = wide(s_two64);
    const LARGENUM same = wide(5);
    EXPECT_EQ(IsLargeNumMagGreaterThan(&large, &small), 1);
    EXPECT_EQ(IsLargeNumMagLessThan(&small, &large), 1);
    // -5 and 5 have equal magnitudes, so neither is greater nor less.
    EXPECT_EQ(IsLargeNumMagGreaterThan(&small, &same), 0);
    EXPECT_EQ(IsLargeNumMagLessThan(&small, &same), 0);
}

TEST(LargeNum, NarrowProducts)
{
    LARGENUM r;
    LargeNumMulUint32(0xFFFFFFFFu, 0xFFFFFFFFu, &r);
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1, that is 0xFFFFFFFE in the upper word and 1 in the lower.
    EXPECT_EQ(r.words[0], 1u);
    EXPECT_EQ(r.words[1], 0xFFFFFFFEu);
    EXPECT_EQ(r.words[2], 0u);

    struct Case {
        int a, b;
    } cases[] = {{INT_MIN, INT_MIN}, {INT_MIN, INT_MAX}, {-3, 0}, {0, -3}, {-3, -4}, {3, -4}};
    for (const Case& c : cases) {
        LargeNumMulInt32(c.a, c.b, &r);
        // Widened before multiplying, so the reference for INT_MIN * INT_MIN, 2^62, does not
        // overflow int.
        EXPECT_EQ(valueOf(r), Int128{c.a} * c.b) << c.a << " * " << c.b;
        EXPECT_EQ(r.sign != 0, valueOf(r) < 0) << "no negative zero";
    }
}

TEST(LargeNum, ProductKeepsTheLowNinetySixBitsAndMayOverwriteAnOperand)
{
    // (2^64 + 3)(2^64 + 5) = 2^128 + 8*2^64 + 15
    LARGENUM a = wide(s_two64 + 3);
    const LARGENUM b = wide(-(s_two64 + 5));
    // The result is also the first operand, so writing product words before all operand words are
    // read would spoil it. Of the magnitude, 2^128 falls away and 8*2^64 + 15 stays.
    LargeNumMult(&a, &b, &a);
    EXPECT_EQ(valueOf(a), -(8 * s_two64 + 15));

    // 2^64 * 2^32 drops out entirely and leaves a positive zero.
    LARGENUM c = wide(-s_two64);
    const LARGENUM d = wide(s_two32);
    LargeNumMult(&c, &d, &c);
    EXPECT_EQ(magnitudeOf(c), 0u);
    EXPECT_EQ(c.sign, 0u);

    LARGENUM square = wide(-(s_two32 + 1));
    LargeNumMult(&square, &square, &square);
    EXPECT_EQ(valueOf(square), (s_two32 + 1) * (s_two32 + 1));
}

// A negative dividend always moves the quotient one step further: its magnitude is |a| / |d| + 1
// and the remainder is |d| - |a| % |d|. So -7 / 2 gives -4 and 1, while the exact -8 / 2 gives -5
// and 2, since -5 * 2 + 2 = -8. The remainder may therefore equal |d|, but is not negative.
TEST(LargeNum, DivisionConvention)
{
    struct Case {
        Int128 a;
        int d;
        Int128 quotient;
        int remainder;
    } cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -4, 1},
        {-8, 2, -5, 2},
        {-7, -2, 4, 1},
        {7, -2, -3, 1},
        {8, -2, -4, 0},
        {0, 2, 0, 0},
        {1, -2, 0, 1},
        {-1, 2, -1, 1},
        {s_max96, 65536, s_max96 >> 16, 65535},
        {-s_two64, -65536, s_two64 / 65536 + 1, 65536},
    };
    for (const Case& c : cases) {
        const LARGENUM a = wide(c.a);
        LARGENUM q;
        EXPECT_EQ(LargeNumDivInt32(&a, c.d, &q), c.remainder) << text(c.a) << " / " << c.d;
        EXPECT_EQ(valueOf(q), c.quotient) << text(c.a) << " / " << c.d;
        EXPECT_EQ(q.sign != 0, valueOf(q) < 0) << "no negative zero";
    }

    LARGENUM byZero = wide(-12);
    // Division by zero is reported by -1, with the magnitude saturated to all ones and the
    // dividend's sign kept, even when the result overwrites the dividend.
    EXPECT_EQ(LargeNumDivInt32(&byZero, 0, &byZero), -1);
    EXPECT_EQ(magnitudeOf(byZero), s_mask96);
    EXPECT_EQ(byZero.sign, 1u);
}

TEST(LargeNum, SignedFormatAndArithmeticShift)
{
    LARGENUM positive = wide(5);
    EXPECT_EQ(LargeNumSignedFormat(&positive), 0);
    EXPECT_EQ(magnitudeOf(positive), 5u);
    LARGENUM negative = wide(-5);
    EXPECT_EQ(LargeNumSignedFormat(&negative), -1);
    EXPECT_EQ(twosComplementOf(negative), -5);
    // The sign word stays 1 although the words are now two's complement, so valueOf() would
    // misread this number.
    EXPECT_EQ(negative.sign, 1u);

    struct Case {
        Int128 a;
        int n;
        Int128 shifted;
    } cases[] = {
        {-5, 1, -3},
        {5, 1, 2},
        {-5, 0, -5},
        {-1, 40, -1},
        {-s_max96, 96, -1},
        {-3, 200, -1},
        {s_max96, 96, 0},
        {-s_two64, 64, -1},
        {s_two64 + s_two32, 32, s_two32 + 1},
        {-(s_two64 + 1), 33, -(s_two32 / 2) - 1},
    };
    for (const Case& c : cases) {
        LARGENUM a = wide(c.a);
        // Takes sign-magnitude and leaves two's complement, rounding towards minus infinity: -5 >>
        // 1 is -3. Counts of 96 and more leave only the fill, 0 or -1.
        LargeNumRAShift(&a, c.n);
        EXPECT_EQ(twosComplementOf(a), c.shifted) << text(c.a) << " >> " << c.n;
    }
}

TEST(LargeNum, BitLength)
{
    struct Case {
        Int128 a;
        int bits;
    } cases[] = {{0, 0}, {1, 1}, {-1, 1}, {2, 2}, {s_two32, 33}, {s_two32 - 1, 32}, {s_two64, 65}, {s_max96, 96}};
    for (const Case& c : cases) {
        const LARGENUM a = wide(c.a);
        EXPECT_EQ(LargeNumBits(&a), c.bits) << text(c.a);
    }
}

TEST(LargeNum, DecimalText)
{
    for (Int128 v : {Int128{-1234}, Int128{0}, Int128{7}, -s_two64, s_max96, -s_max96}) {
        const LARGENUM a = wide(v);
        // Copied into a string at once, because the next call reuses the buffer.
        EXPECT_EQ(std::string(LargeNumToAscii(&a)), text(v));
    }
    const LARGENUM first = wide(1);
    const LARGENUM second = wide(-22);
    char* buffer = LargeNumToAscii(&first);
    EXPECT_EQ(LargeNumToAscii(&second), buffer) << "one static buffer";
    EXPECT_STREQ(buffer, "-22");
}

// Random values of every length up to 96 bits, with both signs.
class RandomWide {
public:
    Int128 next()
    {
        const int bits = static_cast<int>(m_engine() % 97);
        Uint128 magnitude = (Uint128{m_engine()} << 64 | m_engine()) & s_mask96;
        // Keeps the top `bits` bits and sets the highest, so the length is exact: 5 bits give 16
        // to 31. Zero is split off because its shift by bits - 1 would be negative.
        magnitude = bits == 0 ? 0 : magnitude >> (96 - bits) | Uint128{1} << (bits - 1);
        const Int128 v = static_cast<Int128>(magnitude);
        return (m_engine() & 1) ? -v : v;
    }
    // Magnitudes run from 1 to 65536, with about half the draws kept to 1 to 12; zero never
    // occurs.
    int divisor()
    {
        const int d = static_cast<int>(m_engine() % 65536) + 1;
        const int small = static_cast<int>(m_engine() % 12) + 1;  // the callers divide by 2 and 10
        const int chosen = (m_engine() & 1) ? d : small;
        return (m_engine() & 1) ? -chosen : chosen;
    }
    // 0 to 109, so shifts beyond the full width occur too.
    int shift() { return static_cast<int>(m_engine() % 110); }

private:
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937_64 m_engine{0x5eed96};
};

Int128 wrapped96(Uint128 magnitude, bool negative)
{
    // Only the magnitude wraps, then the sign is applied: -(2^96 + 1) becomes -1.
    const Int128 m = static_cast<Int128>(magnitude & s_mask96);
    return negative ? -m : m;
}

// A sum of two 96-bit values, its magnitude taken modulo 2^96 as the library does.
Int128 wrapped96(Int128 v)
{
    return wrapped96(v < 0 ? -static_cast<Uint128>(v) : static_cast<Uint128>(v), v < 0);
}

TEST(LargeNum, AgreesWithOneHundredTwentyEightBitArithmetic)
{
    RandomWide random;
    for (int i = 0; i < 200000; ++i) {
        const Int128 x = random.next();
        const Int128 y = random.next();
        const LARGENUM a = wide(x);
        const LARGENUM b = wide(y);
        const Uint128 mx = magnitudeOf(a);
        const Uint128 my = magnitudeOf(b);
        LARGENUM r;

        LargeNumMult(&a, &b, &r);
        // mx * my itself wraps at 2^128, which does not disturb the low 96 bits.
        ASSERT_EQ(valueOf(r), wrapped96(mx * my, (x < 0) != (y < 0))) << text(x) << " * " << text(y);
        ASSERT_EQ(r.sign != 0, valueOf(r) < 0) << "no negative zero";

        LargeNumAdd(&a, &b, &r);
        ASSERT_EQ(valueOf(r), wrapped96(x + y)) << text(x) << " + " << text(y);
        LargeNumSub(&a, &b, &r);
        ASSERT_EQ(valueOf(r), wrapped96(x - y)) << text(x) << " - " << text(y);

        const int d = random.divisor();
        LARGENUM q;
        const int remainder = LargeNumDivInt32(&a, d, &q);
        const Uint128 divisor = static_cast<Uint128>(d < 0 ? -d : d);
        const Uint128 quotientMagnitude = x < 0 ? mx / divisor + 1 : mx / divisor;
        ASSERT_EQ(valueOf(q), wrapped96(quotientMagnitude, (x < 0) != (d < 0))) << text(x) << " / " << d;
        ASSERT_EQ(static_cast<Uint128>(remainder), x < 0 ? divisor - mx % divisor : mx % divisor) << text(x) << " / " << d;
        // Ties quotient and remainder together: quotient * divisor + remainder must give back the
        // dividend.
        ASSERT_EQ(valueOf(q) * d + remainder, x) << text(x) << " / " << d;

        const int n = random.shift();
        // The shift works in place, so it gets a copy and `a` keeps the original sign for the
        // check below.
        LARGENUM shifted = a;
        LargeNumRAShift(&shifted, n);
        // The fill comes from the sign word, so a 128-bit shift of the signed value, cut to 96
        // bits, is exact for every magnitude.
        const Uint128 expected = static_cast<Uint128>(x >> (n < 127 ? n : 127)) & s_mask96;
        ASSERT_EQ(magnitudeOf(shifted), expected) << text(x) << " >> " << n;
        ASSERT_EQ(shifted.sign, a.sign);
    }
}

}  // namespace
