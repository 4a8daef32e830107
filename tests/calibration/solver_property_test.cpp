// Random but plausible touch controllers: the integer fit must accept every one of them and agree
// with a floating-point least-squares fit of the same samples.
#include "stdout_capture.h"

#include "calibration/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace {

const int s_samples = 5;
const double s_degree = std::acos(-1.0) / 180;

struct Screen {
    int width, height;
};
const Screen s_screens[] = {{320, 240}, {480, 272}, {640, 480}, {800, 480}, {800, 600},
                            {1024, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1920, 1080}};

// How a controller sees the screen: screen position -> raw reading.
struct Controller {
    int rawMax;  // raw readings run from 0 to rawMax on both axes
    Screen screen;
    bool swapAxes, mirrorX, mirrorY;
    double angle;            // radians, about the screen centre
    double low[2], high[2];  // unused raw margins at either end, as fractions of the range

    double raw(int axis, double X, double Y) const
    {
        double u = X / screen.width;
        double v = Y / screen.height;
        if (mirrorX) u = 1 - u;
        if (mirrorY) v = 1 - v;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double ru = 0.5 + c * (u - 0.5) - s * (v - 0.5);
        const double rv = 0.5 + s * (u - 0.5) + c * (v - 0.5);
        const double t = (axis == 0) != swapAxes ? ru : rv;
        return rawMax * (low[axis] + t * (1 - low[axis] - high[axis]));
    }

    std::string describe() const
    {
        std::ostringstream text;
        text << "raw 0.." << rawMax << " onto " << screen.width << "x" << screen.height
             << (swapAxes ? " swapped" : "") << (mirrorX ? " mirror-x" : "") << (mirrorY ? " mirror-y" : "")
             << " angle " << angle / s_degree << " deg";
        return text.str();
    }
};

struct Samples {
    int screenX[s_samples], screenY[s_samples], rawX[s_samples], rawY[s_samples];
};

// Least squares in double precision on centred data: screen = a*x + b*y + c per axis.
struct AffineFit {
    double a[2], b[2], c[2];
    double map(int axis, double x, double y) const { return a[axis] * x + b[axis] * y + c[axis]; }
};

AffineFit fitInDouble(const Samples& s)
{
    double mx = 0, my = 0, mX = 0, mY = 0;
    for (int i = 0; i < s_samples; ++i) {
        mx += s.rawX[i] / double(s_samples);
        my += s.rawY[i] / double(s_samples);
        mX += s.screenX[i] / double(s_samples);
        mY += s.screenY[i] / double(s_samples);
    }
    double sxx = 0, sxy = 0, syy = 0, sxT[2] = {0, 0}, syT[2] = {0, 0};
    for (int i = 0; i < s_samples; ++i) {
        const double dx = s.rawX[i] - mx;
        const double dy = s.rawY[i] - my;
        const double dT[2] = {s.screenX[i] - mX, s.screenY[i] - mY};
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
        for (int axis = 0; axis < 2; ++axis) {
            sxT[axis] += dx * dT[axis];
            syT[axis] += dy * dT[axis];
        }
    }
    const double det = sxx * syy - sxy * sxy;
    AffineFit fit;
    const double means[2] = {mX, mY};
    for (int axis = 0; axis < 2; ++axis) {
        fit.a[axis] = (sxT[axis] * syy - syT[axis] * sxy) / det;
        fit.b[axis] = (syT[axis] * sxx - sxT[axis] * sxy) / det;
        fit.c[axis] = means[axis] - fit.a[axis] * mx - fit.b[axis] * my;
    }
    return fit;
}

class ControllerSource {
public:
    Controller next()
    {
        Controller c;
        const int bits = std::uniform_int_distribution<int>(10, 16)(m_engine);
        c.rawMax = (1 << bits) - 1;
        c.screen = s_screens[std::uniform_int_distribution<size_t>(0, std::size(s_screens) - 1)(m_engine)];
        c.swapAxes = coin();
        c.mirrorX = coin();
        c.mirrorY = coin();
        c.angle = std::uniform_real_distribution<double>(-3, 3)(m_engine) * s_degree;
        for (int axis = 0; axis < 2; ++axis) {
            c.low[axis] = std::uniform_real_distribution<double>(0.02, 0.12)(m_engine);
            c.high[axis] = std::uniform_real_distribution<double>(0.02, 0.12)(m_engine);
        }
        return c;
    }

    // The five targets of the calibration window, touched with up to `noise` raw units of error.
    Samples touch(const Controller& c, int noise)
    {
        const int w = c.screen.width;
        const int h = c.screen.height;
        const int targetX[s_samples] = {50, w - 50, w - 50, 50, w / 2};
        const int targetY[s_samples] = {50, 50, h - 50, h - 50, h / 2};
        std::uniform_int_distribution<int> error(-noise, noise);
        Samples s;
        for (int i = 0; i < s_samples; ++i) {
            s.screenX[i] = targetX[i];
            s.screenY[i] = targetY[i];
            s.rawX[i] = static_cast<int>(std::lround(c.raw(0, targetX[i], targetY[i]))) + error(m_engine);
            s.rawY[i] = static_cast<int>(std::lround(c.raw(1, targetX[i], targetY[i]))) + error(m_engine);
        }
        return s;
    }

private:
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(m_engine) == 1; }

    std::mt19937 m_engine{20240611};
};

// How far the record's real-valued map may lie from the exact fit at raw (x, y) mapping near
// screen coordinate X: the scaling floors A, B and C by less than one unit each and Delta by less
// than one unit, which moves X by at most (|x| + |y| + |X| + 2) / Delta.
double recordResolution(const int* record, double x, double y, double X)
{
    return (std::fabs(x) + std::fabs(y) + std::fabs(X) + 2) / record[6] + 1e-6;
}

struct FitCheck {
    std::string problem;  // empty when the fit is sound
    double worstError = 0;  // largest distance from the floating-point fit, screen units
};

FitCheck checkFit(const Controller& controller, const Samples& s)
{
    int record[7];
    testsupport::StdoutCapture captured;
    const int accepted = TouchPanelSetCalibration(s_samples, s.screenX, s.screenY, s.rawX, s.rawY, record);
    const std::string log = captured.finish();

    FitCheck check;
    std::ostringstream problem;
    if (!accepted) problem << "rejected\n" << log;
    const AffineFit reference = fitInDouble(s);
    const auto compare = [&](const char* where, double x, double y, int axis, double got, double tolerance) {
        const double expected = reference.map(axis, x, y);
        check.worstError = std::max(check.worstError, std::fabs(got - expected));
        if (std::fabs(got - expected) > tolerance) {
            problem << where << " (" << x << ", " << y << ") axis " << axis << ": " << got << " for " << expected
                    << ", tolerance " << tolerance << "\n";
        }
    };
    // At the samples as the error check sees them: whole screen units, rounded.
    for (int i = 0; i < s_samples; ++i) {
        int mapped[2];
        TouchPanelCalibrateAPoint(s.rawX[i], s.rawY[i], &mapped[0], &mapped[1]);
        for (int axis = 0; axis < 2; ++axis) {
            const double expected = reference.map(axis, s.rawX[i], s.rawY[i]);
            compare("sample", s.rawX[i], s.rawY[i], axis, mapped[axis] / 4,
                    0.5 + recordResolution(record, s.rawX[i], s.rawY[i], expected));
        }
    }
    // The record itself over the whole raw range, as the touch driver will use it; the offsets
    // carry half a unit for rounding.
    for (int corner = 0; corner < 4; ++corner) {
        const double x = (corner & 1) ? controller.rawMax : 0;
        const double y = (corner & 2) ? controller.rawMax : 0;
        for (int axis = 0; axis < 2; ++axis) {
            const int* k = record + 3 * axis;
            const double mapped = (k[0] * x + k[1] * y + k[2]) / double(record[6]) - 0.5;
            compare("raw corner", x, y, axis, mapped, recordResolution(record, x, y, reference.map(axis, x, y)));
        }
    }
    if (problem.tellp() == 0) return check;

    std::ostringstream report;
    report << controller.describe() << "\n  record";
    for (int v : record) report << " " << v;
    report << "\n  samples";
    for (int i = 0; i < s_samples; ++i) {
        report << " (" << s.rawX[i] << "," << s.rawY[i] << ")->(" << s.screenX[i] << "," << s.screenY[i] << ")";
    }
    report << "\n" << problem.str();
    check.problem = report.str();
    return check;
}

// Every fit is accepted and lies within the resolution of its own record. That resolution is finer
// than one screen unit for raw ranges of up to 13 bits; beyond, a large offset (a mirrored axis
// puts raw 0 at the far edge) uses up the offsets' 27-bit budget and leaves the factors so few
// bits that the record can drift by a few screen units at the far end of the raw range.
TEST(CalibrationFit, AcceptsAndMatchesFloatingPointForPlausibleControllers)
{
    ControllerSource source;
    int failures = 0;
    int coarseSmallRanges = 0;
    std::string firstFailures;
    const int controllers = 3000;
    for (int i = 0; i < controllers; ++i) {
        const Controller controller = source.next();
        for (int noise : {0, 2}) {
            const FitCheck check = checkFit(controller, source.touch(controller, noise));
            if (controller.rawMax < (1 << 13) && check.worstError > 1) ++coarseSmallRanges;
            if (check.problem.empty()) continue;
            if (++failures <= 3) firstFailures += "noise " + std::to_string(noise) + ": " + check.problem;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << 2 * controllers << " fits\n" << firstFailures;
    EXPECT_EQ(coarseSmallRanges, 0) << "fits of raw ranges of up to 13 bits off by more than one screen unit";
}

}  // namespace
