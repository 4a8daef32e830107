// The calibration as the quick test runs it, driven as on the device: a finger on a fake touch
// screen read by the real device layer, and the fake touch driver, which in raw mode reports the
// panel's raw points (beyond the screen) and afterwards maps them with the record it was given.
// The run control starts the test, the window closes, and the test-finished message hands the
// verdict back to the run.
#include "fake_evdev.h"
#include "quicktest_fixture.h"
#include "touch_driver_fixture.h"

#include "calibration/touchtest.h"
#include "calibration/tscalibratewnd.h"
#include "input/evdev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr Color kRed = 0xF800;

// The devices outlive the quick test's runtime, which deletes the calibration window last.
struct DevicesFirst {
    TouchDriverNode node;
    fake::EvdevNodes nodes{node.kernel, node.root.path()};
    std::shared_ptr<fake::FakeEvdev> touchScreen = fake::FakeEvdev::touchScreen();
};

class CalibrationInQuickTest : protected DevicesFirst, public quicktest::QuickTestFixture {
protected:
    void SetUp() override
    {
        nodes.plug("event1", touchScreen);
        captured([] { initEventTouchScreen(); });
        ASSERT_GE(touchScreenFd(), 0);
    }
    void TearDown() override { closeEventTouchScreen(); }

    // The calibration, then an item that passes.
    void openRun()
    {
        work.write("config.ini", "[autorun]\nrunall=1\n");
        open([this](TestList& list) {
            list.add(new TestTouchScreen(quicktest::gbk("触摸屏校准").c_str()));
            list.add(new quicktest::ScriptedItem(1, {"after", {TEST_PASSED}}, runs, deletions));
        });
    }

    bool calibrating() { return gui.app().getWndById(WND_ID_CALIBRATION) != nullptr; }

    static Point target(int i)
    {
        const Point targets[CAL_TARGETS] = {{50, 50}, {750, 50}, {750, 430}, {50, 430}, {400, 240}};
        return targets[i];
    }
    // The panel's raw point under a finger at a screen point: mirrored in x, finer than the screen.
    static Point panel(Point screen) { return Point{4000 - 4 * screen.x, 300 + 6 * screen.y}; }

    // A finger held on the screen at `at` for `heldMs`: the touch driver reads its raw point and
    // reports it through the touch screen as its mode and record say.
    void finger(Point at, int heldMs)
    {
        const Point raw = panel(at);
        node.driver->setRawTouch(raw.x, raw.y);
        Point reported;
        node.driver->reported(raw.x, raw.y, &reported.x, &reported.y);
        captured([&] { touchScreen->touch(reported.x, reported.y); });
        advance(heldMs);
        captured([&] { touchScreen->lift(); });
    }
};

}  // namespace

TEST_F(CalibrationInQuickTest, AnAcceptedCalibrationPassesAndTheScreenIsCalibratedAfter)
{
    openRun();
    advance(50);
    ASSERT_TRUE(calibrating());
    EXPECT_TRUE(node.driver->rawMode());
    EXPECT_EQ(status(), "触摸屏校准:");

    // Raw points lie beyond the screen; the calibration window has the pointer all the same.
    EXPECT_GT(panel(target(0)).x, 800);
    for (int i = 0; i < CAL_TARGETS; ++i) finger(target(i), TsCalibrateWnd::kMinPressMs);
    ASSERT_EQ(node.driver->records(CAL_DONE).size(), 1u);
    EXPECT_FALSE(node.driver->rawMode());
    EXPECT_EQ(result(0), RESULT_PASS);

    // Drawing: the mapped finger draws where it is.
    finger(Point{205, 305}, 50);
    EXPECT_EQ(gui.pixel(201, 301), kRed);
    EXPECT_TRUE(runs.empty());

    // The window closes 4 s after the last touch; the run goes on.
    advance(3999);
    EXPECT_TRUE(calibrating());
    advance(1);
    EXPECT_FALSE(calibrating());
    EXPECT_EQ(status(), "触摸屏校准: 成功");
    advance(50);
    EXPECT_EQ(runs, std::vector<int>{1});
    EXPECT_EQ(verdict(), "全部测试通过！");

    // With the new record a finger on a row of the list chooses it.
    while (QuickTestBox* verdictBox = box()) verdictBox->destroy();
    gui.settle();
    finger(row(1), 50);
    EXPECT_EQ(runs, (std::vector<int>{1, 1}));
}

TEST_F(CalibrationInQuickTest, ACancelledCalibrationFailsAndGivesBackThePreviousRecord)
{
    openRun();
    advance(50);
    ASSERT_TRUE(calibrating());
    finger(target(0), TsCalibrateWnd::kMinPressMs);
    // In raw mode the finger's points do not fall on the button; the operator's pointer does.
    tap(Point{400, 420});
    EXPECT_FALSE(calibrating());
    EXPECT_EQ(result(0), RESULT_FAIL);
    EXPECT_EQ(status(), "触摸屏校准: 失败");
    EXPECT_FALSE(node.driver->rawMode());
    EXPECT_TRUE(std::equal(node.driver->record().begin(), node.driver->record().end(), currentTouchCalibration()));
    advance(50);
    EXPECT_EQ(runs, std::vector<int>{1});
}
