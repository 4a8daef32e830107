#include "calibration/solver.h"

#include "platform/check.h"

#include <algorithm>
#include <cstdio>

static const char s_checkSource[] = "calibration/solver";

enum CoefficientIndex { A1, B1, C1, A2, B2, C2, DELTA, COEFFICIENT_COUNT };

static int s_calValid = 0;
static int s_calCoeffs[COEFFICIENT_COUNT] = {};

static const unsigned s_errorThreshold = 10;  // screen units

// Bit budgets of the scaled record: the factors keep 15 bits, so that a factor times a raw value of
// up to 16 bits fits in 32, the offsets 27 and Delta 31.
static const int s_factorBits = 15;
static const int s_offsetBits = 27;
static const int s_deltaBits = 31;

// The sums of the normal equations.
struct NormalSums {
    LARGENUM xx, xy, x, yy, y, n;
    LARGENUM xX, yX, X;
    LARGENUM xY, yY, Y;
};

static void addProduct(LARGENUM* sum, int a, int b)
{
    LARGENUM wideA;
    LARGENUM wideB;
    LARGENUM product;
    LargeNumMult(LargeNumSet(&wideA, a), LargeNumSet(&wideB, b), &product);
    LargeNumAdd(sum, &product, sum);
}

static NormalSums accumulateSums(int n, const int* screenX, const int* screenY, const int* rawX,
                                 const int* rawY)
{
    NormalSums s;
    for (int i = 0; i < n; ++i) {
        const int x = rawX[i];
        const int y = rawY[i];
        addProduct(&s.xx, x, x);
        addProduct(&s.xy, x, y);
        addProduct(&s.x, x, 1);
        addProduct(&s.yy, y, y);
        addProduct(&s.y, y, 1);
        addProduct(&s.xX, x, screenX[i]);
        addProduct(&s.yX, y, screenX[i]);
        addProduct(&s.X, screenX[i], 1);
        addProduct(&s.xY, x, screenY[i]);
        addProduct(&s.yY, y, screenY[i]);
        addProduct(&s.Y, screenY[i], 1);
    }
    LargeNumSet(&s.n, n);
    return s;
}

static MATRIX33 withColumn(const MATRIX33& m, int column, LARGENUM* top, LARGENUM* middle,
                           LARGENUM* bottom)
{
    MATRIX33 replaced = m;
    replaced.elements[column] = top;
    replaced.elements[3 + column] = middle;
    replaced.elements[6 + column] = bottom;
    return replaced;
}

void ComputeMatrix33(LARGENUM* det, const MATRIX33* m)
{
    LARGENUM* const* a = m->elements;
    for (int i = 0; i < 9; ++i) KIOSKER_CHECK(a[i] != det);

    LARGENUM term;
    LargeNumMult(LargeNumMult(a[0], a[4], &term), a[8], det);
    LargeNumAdd(det, LargeNumMult(LargeNumMult(a[2], a[3], &term), a[7], &term), det);
    LargeNumAdd(det, LargeNumMult(LargeNumMult(a[1], a[5], &term), a[6], &term), det);
    LargeNumSub(det, LargeNumMult(LargeNumMult(a[2], a[4], &term), a[6], &term), det);
    LargeNumSub(det, LargeNumMult(LargeNumMult(a[1], a[3], &term), a[8], &term), det);
    LargeNumSub(det, LargeNumMult(LargeNumMult(a[0], a[5], &term), a[7], &term), det);
}

// The right shift that brings every value within its bit budget.
static int scaleShift(const LARGENUM values[COEFFICIENT_COUNT])
{
    int shift = 0;
    for (int i = 0; i < COEFFICIENT_COUNT; ++i) {
        const int budget = i == DELTA ? s_deltaBits : (i == C1 || i == C2) ? s_offsetBits : s_factorBits;
        shift = std::max(shift, LargeNumBits(&values[i]) - budget);
    }
    return shift;
}

int TouchPanelSetCalibration(int n, const int* screenX, const int* screenY, const int* rawX,
                             const int* rawY, int* out)
{
    std::printf("calibrating %d point set\r\n", n);
    if (n == 0) {
        s_calValid = 0;
        return 1;
    }
    KIOSKER_CHECK(n > 0);

    NormalSums s = accumulateSums(n, screenX, screenY, rawX, rawY);
    const MATRIX33 m = {{&s.xx, &s.xy, &s.x, &s.xy, &s.yy, &s.y, &s.x, &s.y, &s.n}};

    // Cramer's rule: each coefficient is a determinant with one column replaced, over det m.
    LARGENUM values[COEFFICIENT_COUNT];
    for (int column = 0; column < 3; ++column) {
        const MATRIX33 mx = withColumn(m, column, &s.xX, &s.yX, &s.X);
        const MATRIX33 my = withColumn(m, column, &s.xY, &s.yY, &s.Y);
        ComputeMatrix33(&values[A1 + column], &mx);
        ComputeMatrix33(&values[A2 + column], &my);
    }
    ComputeMatrix33(&values[DELTA], &m);

    // Half a screen unit on the offsets, so that mapping rounds instead of truncating.
    LARGENUM half;
    LargeNumDivInt32(&values[DELTA], IsLargeNumNegative(&values[DELTA]) ? -2 : 2, &half);
    LargeNumAdd(&values[C1], &half, &values[C1]);
    LargeNumAdd(&values[C2], &half, &values[C2]);

    // The shift also turns each value into two's complement, whose low word is the 32-bit value.
    const int shift = scaleShift(values);
    for (int i = 0; i < COEFFICIENT_COUNT; ++i) {
        LargeNumRAShift(&values[i], shift);
        s_calCoeffs[i] = static_cast<int>(values[i].words[0]);
    }
    if (out != nullptr) std::copy(s_calCoeffs, s_calCoeffs + COEFFICIENT_COUNT, out);

    if (s_calCoeffs[DELTA] == 0) {
        std::printf("TouchPanelSetCalibration: delta of 0 invalid \n");
        std::printf("\tCalibration failed.\n");
        s_calCoeffs[DELTA] = 1;
        s_calValid = 0;
    } else {
        s_calValid = 1;
    }
    const int withinThreshold = ErrorAnalysis(n, screenX, screenY, rawX, rawY);
    // Unmapped raw values can happen to lie near the screen points; a record with Delta 0 must
    // never count as accepted all the same.
    return s_calValid ? withinThreshold : 0;
}

// In 64 bits: with raw ranges beyond 14 bits the quarter-unit product outgrows 32 bits even for
// points on the screen. The record's bit budgets keep every term far below 2^63.
static int mapAxis(int a, int b, int c, int x, int y, int delta)
{
    const int64_t quarters = (int64_t{a} * x + int64_t{b} * y + c) * 4;
    const int64_t mapped = quarters / delta;
    return static_cast<int>(std::clamp<int64_t>(mapped, 0, INT32_MAX));
}

void TouchPanelCalibrateAPoint(int x, int y, int* outX, int* outY)
{
    if (!s_calValid) {
        *outX = x;
        *outY = y;
        return;
    }
    const int* k = s_calCoeffs;
    *outX = mapAxis(k[A1], k[B1], k[C1], x, y, k[DELTA]);
    *outY = mapAxis(k[A2], k[B2], k[C2], x, y, k[DELTA]);
}

// dx^2 + dy^2, held at the largest 32-bit value instead of wrapping round to a small error.
static unsigned squaredDistance(int64_t dx, int64_t dy)
{
    const uint64_t limit = 1u << 16;  // either distance beyond this alone exceeds 32 bits squared
    const uint64_t ax = std::min<uint64_t>(dx < 0 ? -dx : dx, limit);
    const uint64_t ay = std::min<uint64_t>(dy < 0 ? -dy : dy, limit);
    return static_cast<unsigned>(std::min<uint64_t>(ax * ax + ay * ay, UINT32_MAX));
}

int ErrorAnalysis(int n, const int* screenX, const int* screenY, const int* rawX, const int* rawY)
{
    unsigned maximum = 0;
    for (int i = 0; i < n; ++i) {
        int mappedX = 0;
        int mappedY = 0;
        TouchPanelCalibrateAPoint(rawX[i], rawY[i], &mappedX, &mappedY);
        mappedX /= 4;
        mappedY /= 4;
        std::printf("(%4d, %4d) => (%4d, %4d) \n", screenX[i], screenY[i], mappedX, mappedY);
        maximum = std::max(maximum, squaredDistance(mappedX - int64_t{screenX[i]}, mappedY - int64_t{screenY[i]}));
    }
    std::printf("Maximum error (square of Euclidean distance in screen units) = %u \n", maximum);
    if (maximum < s_errorThreshold * s_errorThreshold) return 1;
    std::printf("Maximum error %u exceeds calibration threshold %u \n", maximum, s_errorThreshold);
    return 0;
}
