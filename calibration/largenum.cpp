/*
 * Signed 96-bit arithmetic on a sign word and three 32-bit magnitude words. The signed operations
 * settle the sign separately and leave the words to the magnitude helpers, which pass a carry from
 * word to word and drop what leaves the top. Operands are read before the result overwrites them,
 * so both may share storage. LargeNumSignedFormat and LargeNumRAShift leave the sign-magnitude
 * form: a negative value that went through them is no longer a valid operand for the other
 * functions.
 */
#include "calibration/largenum.h"

#include "platform/check.h"

#include <cstring>

static const char s_checkSource[] = "calibration/largenum";

static const int s_wordCount = 3;
static const int s_digitCount = 2 * s_wordCount;  // 16-bit digits of the long division

// The magnitude of an int as unsigned, also for the most negative int.
static uint32_t magnitudeOf(int v)
{
    // Unsigned subtraction wraps by definition, while -v would overflow for the most negative int:
    // -2147483648 gives 0x80000000.
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Keeps a zero from carrying a minus sign. It looks at the words, so they must be final before the
// call.
static void setSignUnlessZero(LARGENUM* r, bool negative)
{
    r->sign = (negative && IsLargeNumNotZero(r)) ? 1 : 0;
}

LARGENUM* LargeNumSet(LARGENUM* a, int v)
{
    a->sign = v < 0 ? 1 : 0;
    a->words[0] = magnitudeOf(v);
    a->words[1] = 0;
    a->words[2] = 0;
    return a;
}

int IsLargeNumNotZero(const LARGENUM* a)
{
    return (a->words[0] | a->words[1] | a->words[2]) != 0 ? 1 : 0;
}

int IsLargeNumNegative(const LARGENUM* a)
{
    return a->sign != 0 ? 1 : 0;
}

// -1, 0 or 1 as |a| is smaller, equal or greater than |b|.
static int compareMagnitudes(const LARGENUM* a, const LARGENUM* b)
{
    // The highest differing word decides, whatever the lower ones hold.
    for (int i = s_wordCount - 1; i >= 0; --i) {
        if (a->words[i] != b->words[i]) return a->words[i] > b->words[i] ? 1 : -1;
    }
    return 0;
}

int IsLargeNumMagGreaterThan(const LARGENUM* a, const LARGENUM* b)
{
    return compareMagnitudes(a, b) > 0 ? 1 : 0;
}

int IsLargeNumMagLessThan(const LARGENUM* a, const LARGENUM* b)
{
    return compareMagnitudes(a, b) < 0 ? 1 : 0;
}

LARGENUM* LargeNumMagInc(LARGENUM* a)
{
    // The carry goes on only while a word wraps to 0, so a magnitude of all ones ends as zero.
    for (int i = 0; i < s_wordCount; ++i) {
        if (++a->words[i] != 0) break;
    }
    return a;
}

LARGENUM* LargeNumMagAdd(const LARGENUM* a, const LARGENUM* b, LARGENUM* r)
{
    uint64_t carry = 0;
    for (int i = 0; i < s_wordCount; ++i) {
        const uint64_t sum = uint64_t{a->words[i]} + b->words[i] + carry;
        r->words[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    return r;
}

LARGENUM* LargeNumMagSub(const LARGENUM* a, const LARGENUM* b, LARGENUM* r)
{
    // a + (not b) + 1
    uint64_t carry = 1;
    // With |a| >= |b| the last carry is 1 and is dropped. For 5 - 3 the low word is 5 + 0xFFFFFFFC
    // + 1 = 0x100000002, which leaves 2 and carries 1.
    for (int i = 0; i < s_wordCount; ++i) {
        const uint64_t sum = uint64_t{a->words[i]} + static_cast<uint32_t>(~b->words[i]) + carry;
        r->words[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    return r;
}

// r = a + b when the operands' signs agree in the sense of `addMagnitudes`, else the larger
// magnitude minus the smaller, the result taking a's sign unless |b| won.
static LARGENUM* signedSum(const LARGENUM* a, const LARGENUM* b, LARGENUM* r, bool addMagnitudes)
{
    // Read before anything is written, since r may be a.
    bool negative = IsLargeNumNegative(a) != 0;
    if (addMagnitudes) {
        LargeNumMagAdd(a, b, r);
    } else if (IsLargeNumMagGreaterThan(a, b)) {
        LargeNumMagSub(a, b, r);
    } else {
        // Equal magnitudes come here too and give zero, for which setSignUnlessZero discards the
        // turned sign. 5 - 8 becomes 8 - 5 = 3 with a's sign turned, so -3.
        LargeNumMagSub(b, a, r);
        negative = !negative;
    }
    setSignUnlessZero(r, negative);
    return r;
}

LARGENUM* LargeNumAdd(const LARGENUM* a, const LARGENUM* b, LARGENUM* r)
{
    return signedSum(a, b, r, IsLargeNumNegative(a) == IsLargeNumNegative(b));
}

LARGENUM* LargeNumSub(const LARGENUM* a, const LARGENUM* b, LARGENUM* r)
{
    return signedSum(a, b, r, IsLargeNumNegative(a) != IsLargeNumNegative(b));
}

LARGENUM* LargeNumMulUint32(unsigned a, unsigned b, LARGENUM* r)
{
    const uint64_t product = uint64_t{a} * b;
    r->sign = 0;
    r->words[0] = static_cast<uint32_t>(product);
    r->words[1] = static_cast<uint32_t>(product >> 32);
    r->words[2] = 0;
    return r;
}

LARGENUM* LargeNumMulInt32(int a, int b, LARGENUM* r)
{
    LargeNumMulUint32(magnitudeOf(a), magnitudeOf(b), r);
    setSignUnlessZero(r, (a < 0) != (b < 0));
    return r;
}

LARGENUM* LargeNumMult(const LARGENUM* a, const LARGENUM* b, LARGENUM* r)
{
    // Both operands are copied first: callers multiply a value into its own storage.
    const LARGENUM x = *a;
    const LARGENUM y = *b;
    LARGENUM product;
    LARGENUM carry;
    // Long multiplication by columns: column k gathers the partial products whose word positions
    // add up to k. Its low word is final, and the two upper words carry into the next column. At
    // most three 64-bit products and a carry meet, which 96 bits hold easily. Products at
    // positions above 2 are multiples of 2^96 and are never formed.
    for (int k = 0; k < s_wordCount; ++k) {
        LARGENUM column = carry;
        for (int j = 0; j <= k; ++j) {
            LARGENUM partial;
            LargeNumMulUint32(x.words[j], y.words[k - j], &partial);
            LargeNumMagAdd(&column, &partial, &column);
        }
        product.words[k] = column.words[0];
        carry.words[0] = column.words[1];
        carry.words[1] = column.words[2];
        carry.words[2] = 0;
    }
    setSignUnlessZero(&product, IsLargeNumNegative(&x) != IsLargeNumNegative(&y));
    *r = product;
    return r;
}

int LargeNumSignedFormat(LARGENUM* a)
{
    if (!IsLargeNumNegative(a)) return 0;
    // Invert and add 1. The sign word stays set, so a second call would turn the words back into
    // the magnitude.
    for (uint32_t& word : a->words) word = ~word;
    LargeNumMagInc(a);
    return -1;
}

void LargeNumRAShift(LARGENUM* a, int n)
{
    KIOSKER_CHECK(n >= 0);
    // The -1 of a negative value becomes a word of all ones, the bits that must move in from the
    // left. -5 shifted by 1 goes from ...FB to ...FD, which is -3, the floor of -2.5.
    const uint32_t fill = static_cast<uint32_t>(LargeNumSignedFormat(a));
    const int wordShift = n / 32;
    const int bitShift = n % 32;
    uint32_t source[s_wordCount + 1] = {a->words[0], a->words[1], a->words[2], fill};
    for (int i = 0; i < s_wordCount; ++i) {
        const int from = i + wordShift;
        if (from >= s_wordCount) {
            a->words[i] = fill;
            continue;
        }
        uint32_t word = source[from] >> bitShift;
        // Shifting a 32-bit word by 32 is undefined, so whole-word shifts must skip this. from + 1
        // is at most 3, the extra fill word.
        if (bitShift > 0) word |= source[from + 1] << (32 - bitShift);
        a->words[i] = word;
    }
}

int LargeNumDivInt32(const LARGENUM* a, int d, LARGENUM* q)
{
    if (d == 0) {
        for (uint32_t& word : q->words) word = 0xFFFFFFFFu;
        return -1;
    }
    KIOSKER_CHECK(d >= -65536 && d <= 65536);
    const bool dividendNegative = IsLargeNumNegative(a) != 0;
    const bool divisorNegative = d < 0;
    const uint32_t divisor = magnitudeOf(d);

    // The signs and digits are taken out before q is written, so q may be a.
    uint32_t digits[s_digitCount];
    for (int i = 0; i < s_digitCount; ++i) digits[i] = (a->words[i / 2] >> (16 * (i % 2))) & 0xFFFFu;

    // The remainder stays below 65536, so remainder * 65536 + digit fits in 32 bits.
    uint32_t remainder = 0;
    for (int i = s_digitCount - 1; i >= 0; --i) {
        const uint32_t t = (remainder << 16) | digits[i];
        // The remainder is below the divisor, so each quotient digit is below 65536 and fits its
        // 16-bit place.
        digits[i] = t / divisor;
        remainder = t % divisor;
    }
    for (int w = 0; w < s_wordCount; ++w) q->words[w] = digits[2 * w] | (digits[2 * w + 1] << 16);

    // A negative dividend is moved one step further from zero to keep the remainder positive, even
    // when the division is exact. -7 / 2 has magnitudes 3 rest 1 and gives -4 rest 1; -6 / 2 gives
    // -4 rest 2.
    if (dividendNegative) {
        LargeNumMagInc(q);
        remainder = divisor - remainder;
        setSignUnlessZero(q, !divisorNegative);
    } else {
        setSignUnlessZero(q, divisorNegative);
    }
    return static_cast<int>(remainder);
}

int LargeNumBits(const LARGENUM* a)
{
    for (int i = s_wordCount - 1; i >= 0; --i) {
        const uint32_t word = a->words[i];
        if (word == 0) continue;
        // The word is not 0, so the search ends. Words {0, 1, 0} give 32 + 0 + 1 = 33.
        int bit = 31;
        while ((word & (1u << bit)) == 0) --bit;
        return 32 * i + bit + 1;
    }
    return 0;
}

char* LargeNumToAscii(const LARGENUM* a)
{
    // 2^96 has 29 decimal digits; with a sign and the terminator that fits well in 32 bytes.
    static char s_text[32];
    const size_t end = sizeof(s_text) - 1;

    LARGENUM rest = *a;
    // The digits must come from the magnitude: for a negative dividend LargeNumDivInt32 would
    // return 1 to 10 instead of 0 to 9.
    rest.sign = 0;
    size_t first = end;
    s_text[end] = '\0';
    // Digits come lowest first and are written backwards from the end of the buffer. Zero yields
    // none and gets its '0' below.
    while (IsLargeNumNotZero(&rest)) {
        const int digit = LargeNumDivInt32(&rest, 10, &rest);
        s_text[--first] = static_cast<char>('0' + digit);
    }

    size_t length = 0;
    if (IsLargeNumNegative(a)) s_text[length++] = '-';
    if (first == end) {
        s_text[length++] = '0';
    } else {
        // Source and destination can overlap in the one buffer, hence memmove.
        std::memmove(s_text + length, s_text + first, end - first);
        length += end - first;
    }
    s_text[length] = '\0';
    return s_text;
}
