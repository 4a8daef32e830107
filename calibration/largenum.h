// 96-bit integers for the calibration solver: the sums and 3x3 determinants of a least-squares
// fit over touch coordinates overflow 64 bits. Fixed size, no allocation; every operation is a
// free function on caller-owned values, and a result argument may be the same object as an operand.
#pragma once

#include <cstdint>

struct LARGENUM {
    // Nonzero means negative. Arithmetic never produces a negative zero.
    uint32_t sign = 0;
    // Least significant word first. In sign-magnitude form (the form every operation takes and
    // gives) they hold |value|; after LargeNumSignedFormat or LargeNumRAShift they hold the 96-bit
    // two's complement, so that words[0] reads as the value's low 32 bits.
    uint32_t words[3] = {0, 0, 0};
};

LARGENUM* LargeNumSet(LARGENUM* a, int v);
int IsLargeNumNotZero(const LARGENUM* a);
int IsLargeNumNegative(const LARGENUM* a);
int IsLargeNumMagGreaterThan(const LARGENUM* a, const LARGENUM* b);
int IsLargeNumMagLessThan(const LARGENUM* a, const LARGENUM* b);

// Magnitude arithmetic modulo 2^96; the result's sign word is left as it was.
LARGENUM* LargeNumMagInc(LARGENUM* a);
LARGENUM* LargeNumMagAdd(const LARGENUM* a, const LARGENUM* b, LARGENUM* r);
// |a| must not be smaller than |b|.
LARGENUM* LargeNumMagSub(const LARGENUM* a, const LARGENUM* b, LARGENUM* r);

LARGENUM* LargeNumAdd(const LARGENUM* a, const LARGENUM* b, LARGENUM* r);
LARGENUM* LargeNumSub(const LARGENUM* a, const LARGENUM* b, LARGENUM* r);

LARGENUM* LargeNumMulUint32(unsigned a, unsigned b, LARGENUM* r);
LARGENUM* LargeNumMulInt32(int a, int b, LARGENUM* r);
// Signed product modulo 2^96.
LARGENUM* LargeNumMult(const LARGENUM* a, const LARGENUM* b, LARGENUM* r);

// Turns a negative value's words into their two's complement and returns -1; returns 0 and
// changes nothing otherwise. The sign word is kept.
int LargeNumSignedFormat(LARGENUM* a);
// Converts to two's-complement form and shifts right by n >= 0 bits, rounding toward minus infinity.
void LargeNumRAShift(LARGENUM* a, int n);

// Divides by d, |d| <= 65536, and returns the remainder r with a = q*d + r. A non-negative a
// truncates toward zero (0 <= r < |d|); a negative a gives a quotient of magnitude
// floor(|a|/|d|) + 1 and 1 <= r <= |d|. Division by 0 sets q's magnitude to all ones and returns -1.
int LargeNumDivInt32(const LARGENUM* a, int d, LARGENUM* q);

// Bit length of the magnitude: 0 for zero, at most 96.
int LargeNumBits(const LARGENUM* a);

// Decimal text in one static buffer that the next call overwrites.
char* LargeNumToAscii(const LARGENUM* a);
