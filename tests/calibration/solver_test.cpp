/*
 * Checks the integer calibration solver on small hand-made sample sets: the record it fits, the
 * text it prints, its verdict on the error, and a 3x3 determinant in wide integers. fit() captures
 * standard output around one TouchPanelSetCalibration call and returns result, record and log
 * together; map() then sends a raw point through TouchPanelCalibrateAPoint. The two are linked by
 * the record the solver keeps between calls, so a test that maps points or calls ErrorAnalysis
 * makes the fit it depends on first. Mapped values are in quarter screen units, hence the
 * divisions by 4.
 */
#include "stdout_capture.h"

#include "calibration/solver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Positions in the seven-int record: screen x = (A1*x + B1*y + C1) / DELTA and screen y = (A2*x +
// B2*y + C2) / DELTA, with one divisor for both axes.
enum { A1, B1, C1, A2, B2, C2, DELTA };

struct Samples {
    // Parallel lists, one touch per index. fit() takes the count from screenX alone, so all four
    // need the same length.
    std::vector<int> screenX, screenY, rawX, rawY;
};

struct Fit {
    int result;
    int record[7];
    std::string log;
};

Fit fit(const Samples& s)
{
    // Zeroed so that a record the solver leaves alone reads as DELTA 0 and not as stack garbage.
    Fit f{};
    testsupport::StdoutCapture captured;
    f.result = TouchPanelSetCalibration(static_cast<int>(s.screenX.size()), s.screenX.data(), s.screenY.data(),
                                        s.rawX.data(), s.rawY.data(), f.record);
    f.log = captured.finish();
    return f;
}

// The five targets of an 800x480 screen, touched exactly where the raw values equal the screen values.
Samples identitySamples()
{
    const std::vector<int> x = {50, 750, 750, 50, 400};
    const std::vector<int> y = {50, 50, 430, 430, 240};
    return {x, y, x, y};
}

struct Mapped {
    int x, y;
};

Mapped map(int x, int y)
{
    Mapped m{};
    TouchPanelCalibrateAPoint(x, y, &m.x, &m.y);
    return m;
}

TEST(CalibrationSolver, IdentitySamplesFitTheIdentityWithTheRoundingOffset)
{
    const Fit f = fit(identitySamples());
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.log,
              "calibrating 5 point set\r\n"
              "(  50,   50) => (  50,   50) \n"
              "( 750,   50) => ( 750,   50) \n"
              "( 750,  430) => ( 750,  430) \n"
              "(  50,  430) => (  50,  430) \n"
              "( 400,  240) => ( 400,  240) \n"
              "Maximum error (square of Euclidean distance in screen units) = 0 \n");

    const int* r = f.record;
    EXPECT_GE(r[A1], 1 << 14) << "scaled down to the 15 bits of a factor, no further";
    EXPECT_LT(r[A1], 1 << 15);
    EXPECT_EQ(r[A1], r[DELTA]);
    EXPECT_EQ(r[B1], 0);
    EXPECT_EQ(r[A2], 0);
    EXPECT_EQ(r[B2], r[DELTA]);
    // The half unit for rounding is DELTA / 2 after scaling; integer truncation may put the two
    // one apart.
    EXPECT_NEAR(r[C1], r[DELTA] / 2, 1);
    EXPECT_EQ(r[C1], r[C2]);

    // Quarter units, rounded at the half: a point between the samples maps to itself.
    const Mapped m = map(123, 321);
    // With the half added, 123 becomes 123.5, about 494 quarter units, and 494 / 4 truncates back
    // to 123.
    EXPECT_EQ(m.x / 4, 123);
    EXPECT_EQ(m.y / 4, 321);
}

TEST(CalibrationSolver, SmallFitNeedsNoScalingAndKeepsNegativeFactors)
{
    // A raw step of 2 moves the screen by 20, so the slope is 10, or -10 when mirrored. The three
    // samples lie exactly on such a map, so the checks need no tolerance.
    struct Case {
        const char* name;
        Samples samples;
        int slopeX, slopeY;
    } cases[] = {
        {"plain", {{100, 120, 100}, {50, 50, 70}, {0, 2, 0}, {0, 0, 2}}, 10, 10},
        {"mirrored", {{100, 80, 100}, {50, 50, 30}, {0, 2, 0}, {0, 0, 2}}, -10, -10},
    };
    for (const Case& c : cases) {
        const Fit f = fit(c.samples);
        EXPECT_EQ(f.result, 1) << c.name;
        const int* r = f.record;
        EXPECT_EQ(r[A1], c.slopeX * r[DELTA]) << c.name;
        EXPECT_EQ(r[B2], c.slopeY * r[DELTA]) << c.name;
        EXPECT_EQ(r[B1], 0) << c.name;
        EXPECT_EQ(r[A2], 0) << c.name;
        // Doubling keeps the half in whole numbers: C1 = 100.5 * DELTA becomes 2 * C1 = 201 *
        // DELTA.
        EXPECT_EQ(2 * r[C1], 2 * 100 * r[DELTA] + r[DELTA]) << c.name << ": offset 100 and a half";
        EXPECT_EQ(2 * r[C2], 2 * 50 * r[DELTA] + r[DELTA]) << c.name;
    }
}

TEST(CalibrationSolver, SingularSamplesGiveNoRecord)
{
    // None of these raw sets determines a map: one repeated point, points on y = 2x, and a lone
    // sample. In the last, 400 / 4 = 100 and 240 / 4 = 60 are the screen point itself, so the
    // rejection has to come from the zero DELTA.
    struct Case {
        const char* name;
        Samples samples;
    } cases[] = {
        {"all raw points equal", {{50, 750, 750, 50, 400}, {50, 50, 430, 430, 240}, {9, 9, 9, 9, 9}, {7, 7, 7, 7, 7}}},
        {"raw points on a line", {{50, 750, 750, 50, 400}, {50, 50, 430, 430, 240}, {1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}}},
        // The unmapped raw values then happen to pass the error check: still no usable record.
        {"one sample that passes unmapped", {{100}, {60}, {400}, {240}}},
    };
    for (const Case& c : cases) {
        const Fit f = fit(c.samples);
        EXPECT_EQ(f.result, 0) << c.name;
        EXPECT_EQ(f.record[DELTA], 0) << c.name;
        EXPECT_NE(f.log.find("TouchPanelSetCalibration: delta of 0 invalid \n\tCalibration failed.\n"), std::string::npos)
            << c.name << "\n" << f.log;
        // Without a usable record the point comes back as given: not multiplied by 4, and the
        // negative y not turned into 0.
        const Mapped m = map(1234, -5);
        EXPECT_EQ(m.x, 1234) << c.name << ": raw values pass through";
        EXPECT_EQ(m.y, -5) << c.name;
    }
}

TEST(CalibrationSolver, ErrorThreshold)
{
    // Under the identity record the raw offsets dx and dy are themselves the error in screen
    // units.
    ASSERT_EQ(fit(identitySamples()).result, 1);
    // The limit of 10 units is applied to the squared distance: 9*9 + 4*4 = 97 passes, while 10*10
    // = 100 is already rejected.
    struct Case {
        int dx, dy;
        int accepted;
        const char* verdict;
    } cases[] = {
        {9, 4, 1, "Maximum error (square of Euclidean distance in screen units) = 97 \n"},
        {-9, -4, 1, "Maximum error (square of Euclidean distance in screen units) = 97 \n"},
        {10, 0, 0, "Maximum error (square of Euclidean distance in screen units) = 100 \n"
                   "Maximum error 100 exceeds calibration threshold 10 \n"},
        {0, -10, 0, "Maximum error (square of Euclidean distance in screen units) = 100 \n"
                    "Maximum error 100 exceeds calibration threshold 10 \n"},
        // 65536^2 wraps to 0 in 32 bits; the error must hold at the top instead.
        {65536, 0, 0, "Maximum error (square of Euclidean distance in screen units) = 4294967295 \n"
                      "Maximum error 4294967295 exceeds calibration threshold 10 \n"},
    };
    for (const Case& c : cases) {
        // The second sample has no error, so the reported maximum is that of the first.
        const int screenX[] = {400, 100};
        const int screenY[] = {240, 100};
        const int rawX[] = {400 + c.dx, 100};
        const int rawY[] = {240 + c.dy, 100};
        testsupport::StdoutCapture captured;
        EXPECT_EQ(ErrorAnalysis(2, screenX, screenY, rawX, rawY), c.accepted) << c.dx << ", " << c.dy;
        const std::string log = captured.finish();
        const std::string verdict = log.substr(log.find("Maximum"));
        EXPECT_EQ(verdict, c.verdict) << c.dx << ", " << c.dy;
    }
}

TEST(CalibrationSolver, RejectedFitStaysCurrent)
{
    Samples swapped = identitySamples();
    std::swap(swapped.rawX[0], swapped.rawX[4]);  // two touches far off their targets in x
    // Target x 50 now reads raw 400 and target x 400 reads raw 50, which no single affine map can
    // reconcile with the three good touches.
    const Fit f = fit(swapped);
    EXPECT_EQ(f.result, 0);
    EXPECT_NE(f.log.find("exceeds calibration threshold 10 \n"), std::string::npos) << f.log;

    int expectedX = 0;
    int expectedY = 0;
    TouchPanelCalibrateAPoint(400, 240, &expectedX, &expectedY);
    const int* r = f.record;
    // Multiplying by 4 before the integer division keeps the quarter units that truncation would
    // lose.
    EXPECT_EQ(expectedX, (r[A1] * 400 + r[B1] * 240 + r[C1]) * 4 / r[DELTA]) << "mapped with the rejected record";
}

TEST(CalibrationSolver, MappedPointsOffTheScreenBecomeZero)
{
    ASSERT_EQ(fit(identitySamples()).result, 1);
    // Raw x -20 maps to about -78 quarter units and becomes 0; y keeps its value, so each axis is
    // treated on its own.
    const Mapped m = map(-20, 5);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y / 4, 5);
}

TEST(CalibrationSolver, NoSamplesDropTheRecordAndPassRawValuesThrough)
{
    ASSERT_EQ(fit(identitySamples()).result, 1);
    // The -1 filler would show any write to the caller's record.
    int record[7] = {-1, -1, -1, -1, -1, -1, -1};
    testsupport::StdoutCapture captured;
    EXPECT_EQ(TouchPanelSetCalibration(0, nullptr, nullptr, nullptr, nullptr, record), 1);
    EXPECT_EQ(captured.finish(), "calibrating 0 point set\r\n");
    EXPECT_EQ(record[DELTA], -1) << "nothing copied out";
    // Under the earlier identity record, 1234 would come back as about 4938 quarter units and -5
    // as 0, so unchanged values prove that record is gone.
    const Mapped m = map(1234, -5);
    EXPECT_EQ(m.x, 1234);
    EXPECT_EQ(m.y, -5);
}

TEST(CalibrationSolver, DeterminantOfWideValues)
{
    using Int128 = __int128;
    // Entries of this size need two 32-bit words and their products a third: the first determinant
    // is near 3 * 2^80. The other matrices give 4, 0 and a large negative value.
    const Int128 big = Int128{1} << 40;
    const Int128 values[][9] = {
        {big, -3, 5, 7, big, -11, 13, 17, 3},
        {2, -1, 0, -1, 2, -1, 0, -1, 2},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {-big, big / 2, 1, 3, -big, 5, big / 4, 9, -7},
    };
    for (const auto& v : values) {
        LARGENUM wide[9];
        MATRIX33 m;
        for (int i = 0; i < 9; ++i) {
            const bool negative = v[i] < 0;
            const Int128 magnitude = negative ? -v[i] : v[i];
            wide[i].sign = negative ? 1 : 0;
            // Sign and magnitude are kept apart, lowest word first. Two words are enough because
            // no entry exceeds 2^40.
            wide[i].words[0] = static_cast<uint32_t>(magnitude);
            wide[i].words[1] = static_cast<uint32_t>(magnitude >> 32);
            m.elements[i] = &wide[i];
        }
        // Expansion along the first row, with the nine elements stored row by row.
        const Int128 expected = v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
                                v[2] * (v[3] * v[7] - v[4] * v[6]);
        LARGENUM det;
        ComputeMatrix33(&det, &m);
        const Int128 magnitude = Int128{det.words[0]} | Int128{det.words[1]} << 32 | Int128{det.words[2]} << 64;
        // The sign is applied to the assembled magnitude, so a determinant of 0 passes with either
        // sign.
        EXPECT_EQ(det.sign ? -magnitude : magnitude, expected) << LargeNumToAscii(&det);
    }
}

}  // namespace
