// The board's touch panel: its raw readings need a real calibration, which the program's solver
// finds from the five targets; the touch screen reports raw points in raw mode and mapped ones after.
#include "simboard/touch_panel.h"

#include "calibration/solver.h"
#include "fake_evdev.h"
#include "fake_ts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <linux/input.h>

using simboard::panelReading;
using simboard::ScreenPoint;
using simboard::TouchPanel;

namespace {

// Follows a touch from screen point to raw reading and back. panelReading turns a screen point
// into a raw one, the solver fits a record to five such pairs, and the driver maps raw points with
// that record once CAL_DONE has delivered it. The fixture adds a TouchPanel and an evdev screen,
// so that the same steps show in the records a program reads. CAL_START has to come before a raw
// touch and CAL_DONE before a mapped one.
constexpr int kW = 800;
constexpr int kH = 480;
// Paired by index with s_targetY: the corners clockwise from the top left, 50 pixels in, then the
// centre at (400, 240).
const int s_targetX[5] = {50, kW - 50, kW - 50, 50, kW / 2};
const int s_targetY[5] = {50, 50, kH - 50, kH - 50, kH / 2};

// The record the solver fits to the panel's readings at the five targets; whether it accepted it.
int fitPanel(bool noisy, fake::FakeTouchDriver::Record& record)
{
    int rawX[5], rawY[5];
    for (int i = 0; i < 5; ++i) {
        // Targets 0, 2 and 4 move right and 1 and 3 move left. No linear fit can follow that: it
        // would need opposite corners to have equal sums, but one diagonal has twice +kNoise and
        // the other twice -kNoise.
        const int shift = noisy ? (i % 2 ? -TouchPanel::kNoise : TouchPanel::kNoise) : 0;
        ScreenPoint raw = panelReading(s_targetX[i] + shift, s_targetY[i], kW, kH);
        rawX[i] = raw.x;
        rawY[i] = raw.y;
    }
    return TouchPanelSetCalibration(5, s_targetX, s_targetY, rawX, rawY, record.data());
}

TEST(TouchPanel, ReadingsAreASkewedTwelveBitGridThatTheCalibrationFits)
{
    const ScreenPoint topLeft = panelReading(0, 0, kW, kH);
    const ScreenPoint bottomLeft = panelReading(0, kH, kW, kH);
    const ScreenPoint topRight = panelReading(kW, 0, kW, kH);
    // The corners lie at kW and kH, one past the last pixel, and must still fit into twelve bits,
    // 0 to 4095.
    for (ScreenPoint p : {topLeft, bottomLeft, topRight, panelReading(kW, kH, kW, kH)}) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 4095);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 4095);
    }
    EXPECT_GT(bottomLeft.x, topLeft.x);  // x leans with y
    EXPECT_LT(bottomLeft.y, topLeft.y);  // y runs upwards
    EXPECT_NE(topRight.y, topLeft.y);    // and leans with x

    fake::FakeTouchDriver::Record record{};
    ASSERT_EQ(fitPanel(false, record), 1);
    EXPECT_NE(record, fake::FakeTouchDriver::kIdentity);
    fake::FakeTouchDriver driver;
    // From here on reported() maps with the fitted record.
    driver.ioctl(0, CAL_DONE, record.data());
    for (ScreenPoint p : {ScreenPoint{0, 0}, ScreenPoint{123, 456}, ScreenPoint{799, 1}, ScreenPoint{400, 240}}) {
        const ScreenPoint raw = panelReading(p.x, p.y, kW, kH);
        int x, y;
        driver.reported(raw.x, raw.y, &x, &y);
        // The mapping ends in whole pixels, so a difference of one is allowed.
        EXPECT_LE(std::abs(x - p.x), 1) << p.x << "," << p.y;
        EXPECT_LE(std::abs(y - p.y), 1) << p.x << "," << p.y;
    }
}

TEST(TouchPanel, ANoisyPanelsFitIsRejected)
{
    fake::FakeTouchDriver::Record record{};
    EXPECT_EQ(fitPanel(true, record), 0);
}

// What the touch screen reports: the position of each type-A report.
class TouchScreenReports : public ::testing::Test {
protected:
    TouchScreenReports()
    {
        kernel.add("/board/event1", screen);
        fd = kernel.open("/board/event1", O_RDONLY, 0);
    }
    // The body runs before the members are destroyed, so the kernel is still there to close the
    // descriptor.
    ~TouchScreenReports() override { kernel.close(fd); }

    std::vector<ScreenPoint> positions()
    {
        std::vector<ScreenPoint> points;
        input_event records[64];
        ssize_t n = kernel.read(fd, records, sizeof records);
        // The cast keeps the division signed: a failed read gives -1, which divides to 0 and skips
        // the loop, instead of turning into a huge unsigned count.
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
            if (records[i].type != EV_ABS) continue;
            // An X record starts a new point, with y at -1 until its Y record follows, so a
            // missing Y would show in the result.
            if (records[i].code == ABS_MT_POSITION_X) points.push_back({records[i].value, -1});
            if (records[i].code == ABS_MT_POSITION_Y && !points.empty()) points.back().y = records[i].value;
        }
        return points;
    }

    fake::FakeKernel kernel;
    std::shared_ptr<fake::FakeEvdev> screen = fake::FakeEvdev::touchScreen();
    fake::FakeTouchDriver driver;
    // Must stay below driver and screen, because members are initialised in the order of their
    // declaration and the panel is built from both.
    TouchPanel panel{driver, *screen, [] { return ScreenPoint{kW, kH}; }};
    int fd = -1;
};

TEST_F(TouchScreenReports, ScreenPointsBeforeACalibrationRawOnesInRawModeMappedOnesAfter)
{
    panel.finger(100, 200);
    panel.finger(110, 210);  // moved while down
    panel.lift();
    // The touch and the move give one position each and the lift gives none. Reading them here
    // also empties the queue for the next touch.
    EXPECT_EQ(positions().size(), 2u);
    panel.finger(100, 200);
    panel.lift();
    std::vector<ScreenPoint> before = positions();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].x, 100);
    EXPECT_EQ(before[0].y, 200);

    int record[7] = {1, 0, 0, 0, 1, 0, 1};
    driver.ioctl(0, CAL_START, record);
    panel.finger(100, 200);
    const ScreenPoint raw = panelReading(100, 200, kW, kH);
    // Overwrites the start of the array that CAL_START was given: the raw x goes to record[0] and
    // y to record[1].
    driver.ioctl(0, RAWDATA, record);
    EXPECT_EQ(record[0], raw.x);
    EXPECT_EQ(record[1], raw.y);
    panel.lift();
    std::vector<ScreenPoint> inRawMode = positions();
    ASSERT_EQ(inRawMode.size(), 1u);
    EXPECT_EQ(inRawMode[0].x, raw.x);
    EXPECT_EQ(inRawMode[0].y, raw.y);

    fake::FakeTouchDriver::Record fitted{};
    ASSERT_EQ(fitPanel(false, fitted), 1);
    driver.ioctl(0, CAL_DONE, fitted.data());
    panel.finger(300, 100);
    panel.lift();
    std::vector<ScreenPoint> after = positions();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_LE(std::abs(after[0].x - 300), 1);
    EXPECT_LE(std::abs(after[0].y - 100), 1);
}

TEST_F(TouchScreenReports, ANoisyPanelReadsEveryTouchOffByTurns)
{
    panel.setNoisy(true);
    int record[7] = {1, 0, 0, 0, 1, 0, 1};
    driver.ioctl(0, CAL_START, record);
    panel.finger(400, 240);
    driver.ioctl(0, RAWDATA, record);
    panel.lift();
    // Copied now, because the next RAWDATA overwrites record.
    const ScreenPoint first = {record[0], record[1]};
    panel.finger(400, 240);
    driver.ioctl(0, RAWDATA, record);
    panel.lift();
    const ScreenPoint exact = panelReading(400, 240, kW, kH);
    // The same point is touched twice, yet both readings miss the exact x and differ from each
    // other.
    EXPECT_NE(first.x, exact.x);
    EXPECT_NE(record[0], exact.x);
    EXPECT_NE(record[0], first.x);
}

}  // namespace
