// The calibration as the quick test runs it: the run control starts it, the operator touches the
// five targets, the window closes, and the test-finished message hands the verdict back to the run.
#include "quicktest_fixture.h"
#include "touch_driver_fixture.h"

#include "calibration/touchtest.h"
#include "calibration/tscalibratewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The driver's node outlives the quick test's runtime, which deletes the calibration window last.
struct DriverFirst {
    TouchDriverNode node;
};

class CalibrationInQuickTest : protected DriverFirst, public quicktest::QuickTestFixture {
protected:
    // The calibration, then an item that passes.
    void openRun()
    {
        work.write("config.ini", "[autorun]\nrunall=1\n");
        open([this](TDynArray<TestItem*>& list) {
            list.push_back(new TestTouchScreen(quicktest::gbk("触摸屏校准").c_str()));
            list.push_back(new quicktest::ScriptedItem(1, {"after", {TEST_PASSED}}, runs, deletions));
        });
    }

    bool calibrating() { return gui.app().getWndById(WND_ID_CALIBRATION) != nullptr; }

    static Point target(int i)
    {
        const Point targets[CAL_TARGETS] = {{50, 50}, {750, 50}, {750, 430}, {50, 430}, {400, 240}};
        return targets[i];
    }

    // The operator holds a finger on target i for 100 ms; the driver reads the panel's raw point.
    void touchTarget(int i)
    {
        const Point at = target(i);
        node.driver->setRawTouch(4000 - 4 * at.x, 300 + 6 * at.y);
        captured([&] {
            gui.press(at.x, at.y);
            gui.advance(TsCalibrateWnd::kMinPressMs);
            gui.release(at.x, at.y);
        });
    }
};

}  // namespace

TEST_F(CalibrationInQuickTest, AnAcceptedCalibrationPassesAndTheRunGoesOn)
{
    openRun();
    advance(50);
    ASSERT_TRUE(calibrating());
    EXPECT_EQ(status(), "触摸屏校准:");
    EXPECT_TRUE(runs.empty());

    for (int i = 0; i < CAL_TARGETS; ++i) touchTarget(i);
    EXPECT_EQ(node.driver->records(CAL_DONE).size(), 1u);
    // The operator draws for a while; the run waits for the window.
    advance(3999);
    EXPECT_TRUE(calibrating());
    EXPECT_TRUE(runs.empty());
    advance(1);
    EXPECT_FALSE(calibrating());
    EXPECT_EQ(result(0), RESULT_PASS);

    advance(50);
    EXPECT_EQ(runs, std::vector<int>{1});
    EXPECT_EQ(verdict(), "全部测试通过！");
}

TEST_F(CalibrationInQuickTest, ACancelledCalibrationFails)
{
    openRun();
    advance(50);
    ASSERT_TRUE(calibrating());
    touchTarget(0);
    tap(Point{400, 420});
    EXPECT_FALSE(calibrating());
    EXPECT_EQ(result(0), RESULT_FAIL);
    EXPECT_EQ(status(), "触摸屏校准: 失败");
    EXPECT_TRUE(std::equal(node.driver->record().begin(), node.driver->record().end(), currentTouchCalibration()));
    advance(50);
    EXPECT_EQ(runs, std::vector<int>{1});
}
