// The calibration window over the fake touch driver: its layout, the sliding cross, the press
// threshold, the fit handed to the driver, the drawing phase and its end, cancel, rejected fits,
// driver failures, and many runs in a row.
#include "gui_harness.h"
#include "recording_window.h"
#include "stdout_capture.h"
#include "touch_driver_fixture.h"
#include "widget_pixels.h"

#include "calibration/solver.h"
#include "calibration/touchtest.h"
#include "calibration/tscalibratewnd.h"
#include "common/appids.h"
#include "lumo/msgloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using Record = fake::FakeTouchDriver::Record;
using testsupport::colourBounds;
using testsupport::colourCount;
using testsupport::keepSnapshot;

void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")"; }

namespace {

constexpr Color kDarkGrey = 0x18E3;
constexpr Color kWhite = 0xFFFF;
constexpr Color kBlack = 0x0000;
constexpr Color kDarkGreen = 0x0400;
constexpr Color kRed = 0xF800;
constexpr Color kMagenta = 0xF81F;
constexpr Color kBlue = 0x001F;
constexpr Color kButtonFace = 0xDEDB;

// The smallest rectangle holding every pixel inside `area` that is not `color`.
Rect boundsNotOf(const Bitmap& frame, const Rect& area, Color color)
{
    Rect bounds;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.pixel(x, y) != color) bounds |= Rect(x, y, x + 1, y + 1);
    return bounds;
}

// Where the cross of (x, y) covers the screen.
Rect crossAt(int x, int y) { return Rect(x - 10, y - 10, x + 13, y + 13); }

class CalibrationRun : public ::testing::Test {
protected:
    explicit CalibrationRun(const char* display) : gui(display)
    {
        W = gui.frame().width();
        H = gui.frame().height();
        mainWindow = new testsupport::RecordingWindow;
        mainWindow->create(Rect(0, 0, W, H), WS_VISIBLE, WND_ID_MAIN);
        gui.settle();
    }

    // The layout of the window on this screen.
    Rect labelRect() const { return Rect(100, H / 4, W - 100, H / 4 + 80); }
    Rect cancelRect() const { return Rect((W - 150) / 2, H - 100, W - (W - 150) / 2, H - 20); }
    Point target(int i) const
    {
        const int xs[] = {50, W - 50, W - 50, 50, W / 2};
        const int ys[] = {50, 50, H - 50, H - 50, H / 2};
        return Point{xs[i], ys[i]};
    }
    // A panel whose raw values are an exact affine map of the screen.
    static Point raw(Point screen) { return Point{6000 - 4 * screen.x, 250 + 5 * screen.y}; }

    bool windowOpen() { return gui.app().getWndById(WND_ID_CALIBRATION) != nullptr; }

    void start()
    {
        ASSERT_EQ(item.execute(nullptr), TEST_PENDING);
        EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
        gui.settle();
        ASSERT_TRUE(windowOpen());
    }

    // The operator touches target i for `heldMs` while the driver reads `rawPoint`.
    void touch(int i, Point rawPoint, int heldMs = TsCalibrateWnd::kMinPressMs)
    {
        driver().setRawTouch(rawPoint.x, rawPoint.y);
        const Point at = target(i);
        gui.press(at.x, at.y);
        gui.advance(heldMs);
        gui.release(at.x, at.y);
    }

    // Five touches; `offTarget` moves the raw point of the last one as if touched that far off.
    void touchAll(Point offTarget = Point{0, 0})
    {
        for (int i = 0; i < CAL_TARGETS; ++i) {
            Point at = target(i);
            if (i == CAL_TARGETS - 1) at = Point{at.x + offTarget.x, at.y + offTarget.y};
            touch(i, raw(at));
        }
    }

    // What the solver makes of the five targets with these raw points.
    Record fitOf(Point offTarget = Point{0, 0}, int* accepted = nullptr)
    {
        int sx[CAL_TARGETS], sy[CAL_TARGETS], rx[CAL_TARGETS], ry[CAL_TARGETS];
        for (int i = 0; i < CAL_TARGETS; ++i) {
            Point at = target(i);
            sx[i] = at.x;
            sy[i] = at.y;
            if (i == CAL_TARGETS - 1) at = Point{at.x + offTarget.x, at.y + offTarget.y};
            rx[i] = raw(at).x;
            ry[i] = raw(at).y;
        }
        Record record{};
        testsupport::StdoutCapture quiet;
        int result = TouchPanelSetCalibration(CAL_TARGETS, sx, sy, rx, ry, record.data());
        if (accepted) *accepted = result;
        return record;
    }

    // The white pixels outside the label and the cancel button: the cross.
    Rect crossBounds()
    {
        Rect bounds;
        const Rect label = labelRect(), cancel = cancelRect();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (gui.pixel(x, y) == kWhite && !label.ptInRect(x, y) && !cancel.ptInRect(x, y))
                    bounds |= Rect(x, y, x + 1, y + 1);
        return bounds;
    }

    bool timersPending() { return gui.rt().msgLoop().msUntilNextTimer() >= 0; }
    // The test-finished messages that the quick test window's stand-in received.
    int finished() const
    {
        int count = 0;
        for (const auto& report : mainWindow->reports) count += report.type == REPORT_NUMBER;
        return count;
    }

    fake::FakeTouchDriver& driver() { return *node.driver; }

    TouchDriverNode node;
    TestTouchScreen item{"calts"};
    testsupport::GuiHarness<> gui;
    // The quick test window's stand-in.
    testsupport::RecordingWindow* mainWindow = nullptr;
    int W = 0;
    int H = 0;
};

class CalibrationWindow : public CalibrationRun {
protected:
    CalibrationWindow() : CalibrationRun("headless:800x480") {}
};

// A screen where the cross takes two ticks from the fourth target to the fifth, so the fifth can be
// touched while the cross is still on its way.
class LargeCalibrationWindow : public CalibrationRun {
protected:
    LargeCalibrationWindow() : CalibrationRun("headless:1280x800") {}
};

}  // namespace

TEST_F(CalibrationWindow, ShowsTheFirstTargetTheHintAndCancelAndPutsTheDriverInRawMode)
{
    start();
    const Bitmap& frame = gui.frame();
    keepSnapshot(frame, "calibration-target0");

    EXPECT_EQ(driver().requests().size(), 1u);
    EXPECT_EQ(driver().records(CAL_START), std::vector<Record>{fake::FakeTouchDriver::kIdentity});
    EXPECT_TRUE(driver().rawMode());

    EXPECT_EQ(target(4).x, 400);
    EXPECT_EQ(target(4).y, 240);
    EXPECT_EQ(crossBounds(), crossAt(50, 50));
    EXPECT_EQ(frame.pixel(20, 300), kDarkGrey);
    EXPECT_EQ(frame.pixel(799, 479), kDarkGrey);

    // The hint: white text at the top of its rectangle, centred, on the dark grey.
    const Rect hint = colourBounds(frame, Rect(0, 80, 800, 300), kWhite);
    EXPECT_TRUE(labelRect().contains(hint)) << ::testing::PrintToString(hint);
    EXPECT_LT(hint.top, labelRect().top + 8);
    EXPECT_LE(std::abs(hint.left - (800 - hint.right)), 16);
    EXPECT_TRUE(labelRect().contains(boundsNotOf(frame, Rect(0, 80, 800, 300), kDarkGrey)));

    // Cancel: 150 x 80, centred, 20 pixels above the bottom, black caption on the button's face.
    EXPECT_EQ(cancelRect(), Rect(325, 380, 475, 460));
    EXPECT_EQ(boundsNotOf(frame, Rect(200, 320, 600, 480), kDarkGrey), cancelRect());
    EXPECT_GT(colourCount(frame, cancelRect(), kButtonFace), 150 * 80 / 2);
    EXPECT_GT(colourCount(frame, cancelRect(), kBlack), 20);
}

TEST_F(CalibrationWindow, TheCrossSlidesToEachNextTargetAndStops)
{
    start();
    // Where the cross is right after each touch and then every 100 ms until it arrives; (450, 430)
    // lies under the cancel button.
    const std::vector<std::vector<Point>> slides = {
        {{150, 50}, {350, 50}, {550, 50}, {750, 50}},
        {{750, 150}, {750, 350}, {750, 430}},
        {{650, 430}, {450, 430}, {250, 430}, {50, 430}},
        {{150, 330}, {400, 240}},
    };
    for (int i = 0; i < 4; ++i) {
        touch(i, raw(target(i)));
        for (size_t step = 0; step < slides[i].size(); ++step) {
            SCOPED_TRACE(::testing::Message() << "to target " << i + 1 << ", step " << step);
            if (step > 0) gui.advance(TsCalibrateWnd::kCrossTimerMs);
            const Point at = slides[i][step];
            const Rect expected = cancelRect().contains(crossAt(at.x, at.y)) ? Rect() : crossAt(at.x, at.y);
            EXPECT_EQ(crossBounds(), expected);
            if (i == 2 && step == 1) keepSnapshot(gui.frame(), "calibration-cross-under-cancel");
            if (i == 0 && step == 1) keepSnapshot(gui.frame(), "calibration-cross-sliding");
        }
        // Arrived: the cross timer is gone and the cross stays.
        EXPECT_FALSE(timersPending());
        gui.advance(1000);
        EXPECT_EQ(crossBounds(), crossAt(target(i + 1).x, target(i + 1).y));
    }
}

TEST_F(CalibrationWindow, APressMustBeHeldAtLeast100Milliseconds)
{
    start();
    testsupport::StdoutCapture out;
    touch(0, raw(target(0)), 99);
    EXPECT_TRUE(driver().records(RAWDATA).empty());
    EXPECT_EQ(crossBounds(), crossAt(50, 50));

    touch(0, raw(target(0)), 100);
    EXPECT_EQ(driver().records(RAWDATA).size(), 1u);
    EXPECT_EQ(crossBounds(), crossAt(150, 50));
    EXPECT_NE(out.finish().find("[--I] RAWDATA......\n===device return (x=5800,y=500), logic(50,50)\n"),
              std::string::npos);
}

TEST_F(CalibrationWindow, FiveGoodTouchesGiveTheDriverTheSolversRecordAndEndAfterFourSeconds)
{
    start();
    testsupport::StdoutCapture out;
    touchAll();
    const std::string printed = out.finish();

    int accepted = 0;
    const Record expected = fitOf(Point{0, 0}, &accepted);
    ASSERT_EQ(accepted, 1);
    EXPECT_EQ(driver().records(CAL_DONE), std::vector<Record>{expected});
    EXPECT_EQ(driver().record(), expected);
    EXPECT_FALSE(driver().rawMode());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), currentTouchCalibration()));
    EXPECT_EQ(item.getResult(), RESULT_PASS);

    size_t at = 0;
    for (int i = 0; i < CAL_TARGETS; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "===device return (x=%d,y=%d), logic(%d,%d)\n", raw(target(i)).x,
                      raw(target(i)).y, target(i).x, target(i).y);
        at = printed.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    EXPECT_NE(printed.find("calibrating 5 point set"), std::string::npos);
    EXPECT_NE(printed.find("[--I] CAL_DONE......\n"), std::string::npos);

    // Nothing drawn: the window closes 4 s after the fit and says so once.
    gui.advance(3999);
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(finished(), 0);
    testsupport::StdoutCapture end;
    gui.advance(1);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(finished(), 1);
    gui.advance(10000);
    EXPECT_EQ(finished(), 1);
    EXPECT_FALSE(timersPending());
    // Accepted: the driver keeps the new record.
    EXPECT_EQ(end.finish(), "");
    EXPECT_EQ(driver().records(CAL_DONE).size(), 1u);
    EXPECT_EQ(item.getResult(), RESULT_PASS);
}

TEST_F(CalibrationWindow, TheDrawingPhaseShowsTheGridAndStrokesUntilTheWipe)
{
    start();
    touchAll();
    const Bitmap& frame = gui.frame();
    keepSnapshot(frame, "calibration-drawing");

    // White with a black line every 10 pixels, the green hint in its place, the cancel button still up.
    EXPECT_EQ(frame.pixel(5, 5), kWhite);
    EXPECT_EQ(frame.pixel(795, 475), kWhite);
    for (int x = 0; x < 800; x += 10) EXPECT_EQ(frame.pixel(x, 5), kBlack) << x;
    for (int y = 0; y < 480; y += 10) EXPECT_EQ(frame.pixel(5, y), kBlack) << y;
    EXPECT_EQ(frame.pixel(5, 479), kWhite);
    const Rect hint = colourBounds(frame, frame.rect(), kDarkGreen);
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_TRUE(Rect(150, 120, 650, 180).contains(hint)) << ::testing::PrintToString(hint);
    EXPECT_EQ(colourCount(frame, labelRect(), kDarkGrey), 0);
    EXPECT_EQ(frame.pixel(331, 385), kButtonFace);

    // A stroke in each colour: red where the pen goes down, blue where it moves, magenta where it lifts.
    gui.press(205, 305);
    gui.drag(305, 305);
    gui.release(405, 355);
    keepSnapshot(frame, "calibration-strokes");
    const Rect area(150, 250, 450, 400);
    EXPECT_EQ(colourBounds(frame, area, kRed), Rect(201, 301, 209, 309));
    EXPECT_EQ(colourBounds(frame, area, kBlue), Rect(302, 302, 308, 308));
    EXPECT_EQ(colourBounds(frame, area, kMagenta), Rect(403, 353, 407, 357));
    // Drawing hides the cancel button.
    EXPECT_NE(frame.pixel(331, 385), kButtonFace);

    // The first tick of the end timer wipes the strokes and brings the button back.
    gui.advance(TsCalibrateWnd::kEndTimerMs - 1);
    EXPECT_EQ(colourCount(frame, area, kRed), 64);
    gui.advance(1);
    EXPECT_EQ(colourCount(frame, area, kRed) + colourCount(frame, area, kBlue) + colourCount(frame, area, kMagenta), 0);
    EXPECT_EQ(frame.pixel(203, 303), kWhite);
    EXPECT_EQ(frame.pixel(331, 385), kButtonFace);

    // Another touch starts the 4 s again.
    gui.advance(2000);
    gui.tap(600, 100);
    gui.advance(3999);
    EXPECT_TRUE(windowOpen());
    gui.advance(1);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(finished(), 1);
    EXPECT_EQ(item.getResult(), RESULT_PASS);
}

TEST_F(CalibrationWindow, CancelGivesTheDriverBackThePreviousRecord)
{
    // A first calibration sets the record that a failed one gives back.
    start();
    touchAll();
    gui.advance(4000);
    ASSERT_FALSE(windowOpen());
    const Record previous = driver().record();
    EXPECT_TRUE(std::equal(previous.begin(), previous.end(), currentTouchCalibration()));

    start();
    EXPECT_TRUE(driver().rawMode());
    touch(0, Point{1, 2});
    touch(1, Point{3, 4});
    testsupport::StdoutCapture out;
    const Point cancel{(cancelRect().left + cancelRect().right) / 2, (cancelRect().top + cancelRect().bottom) / 2};
    gui.tap(cancel.x, cancel.y);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(item.getResult(), RESULT_FAIL);
    EXPECT_EQ(finished(), 2);
    EXPECT_EQ(out.finish(), "============= calibrate fails done......\n[--I] CAL_DONE......\n");
    EXPECT_EQ(driver().requests().back().request, CAL_DONE);
    EXPECT_EQ(driver().record(), previous);
    EXPECT_FALSE(driver().rawMode());

    // Cancel once the fit is accepted only ends the run early: it passed, the new record stays.
    start();
    touchAll();
    const Record accepted = driver().record();
    gui.tap(cancel.x, cancel.y);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(item.getResult(), RESULT_PASS);
    EXPECT_EQ(finished(), 3);
    EXPECT_EQ(driver().record(), accepted);
    EXPECT_EQ(driver().requests().back().request, CAL_DONE);
    EXPECT_EQ(driver().records(CAL_DONE).size(), 3u);
}

TEST_F(CalibrationWindow, ThreeRejectedFitsFailTheTest)
{
    const Point offTarget{60, 40};
    int accepted = 1;
    fitOf(offTarget, &accepted);
    ASSERT_EQ(accepted, 0);
    Record previous;
    std::copy(currentTouchCalibration(), currentTouchCalibration() + CAL_RECORD_INTS, previous.begin());

    start();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        touchAll(offTarget);
        // Back to the first target, nothing moving.
        EXPECT_TRUE(windowOpen());
        EXPECT_EQ(crossBounds(), crossAt(50, 50));
        EXPECT_FALSE(timersPending());
        EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
        EXPECT_TRUE(driver().records(CAL_DONE).empty());
    }
    testsupport::StdoutCapture out;
    touchAll(offTarget);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(item.getResult(), RESULT_FAIL);
    EXPECT_EQ(finished(), 1);
    EXPECT_NE(out.finish().find("exceeds calibration threshold 10 \n============= calibrate fails done......\n"),
              std::string::npos);
    EXPECT_EQ(driver().records(CAL_DONE), std::vector<Record>{previous});
}

TEST_F(CalibrationWindow, DriverFailuresAreReportedAndTheRunGoesOn)
{
    // No driver at the start: the window shows all the same.
    driver().refuseOpen(ENOENT);
    testsupport::StdoutCapture out;
    start();
    EXPECT_EQ(out.text(), "open device error......\n");
    EXPECT_EQ(crossBounds(), crossAt(50, 50));

    // A refused RAWDATA: the touch counts with the preset values (1, 0).
    driver().refuseOpen(0);
    driver().refuse(RAWDATA, EIO);
    touch(0, raw(target(0)));
    EXPECT_NE(out.text().find("[--I] RAWDATA......\nRAWDATA......ioctl failed!\n===device return (x=1,y=0), logic(50,50)\n"),
              std::string::npos);
    EXPECT_EQ(crossBounds(), crossAt(150, 50));

    driver().refuse(RAWDATA, 0);
    touch(1, raw(target(1)));
    EXPECT_NE(out.finish().find("===device return (x=3000,y=500), logic(750,50)\n"), std::string::npos);
    EXPECT_EQ(driver().records(RAWDATA).size(), 2u);
}

TEST_F(CalibrationWindow, ADozenCalibrationsKeepOneDescriptor)
{
    start();
    touchAll();
    gui.advance(4000);
    const int open = node.kernel.openCount();
    EXPECT_EQ(open, 1);
    testsupport::StdoutCapture quiet;
    for (int run = 0; run < 12; ++run) {
        start();
        if (run % 2) {
            touchAll();
            gui.advance(4000);
        } else {
            touch(0, raw(target(0)));
            gui.tap(400, 420);
        }
        ASSERT_FALSE(windowOpen()) << run;
    }
    EXPECT_EQ(node.kernel.openCount(), open);
    EXPECT_EQ(driver().openFlags().size(), 1u);
    EXPECT_EQ(finished(), 13);
}

TEST_F(LargeCalibrationWindow, TheCrossStopsWhenTheFitIsAcceptedWhileItSlides)
{
    start();
    for (int i = 0; i < 4; ++i) touch(i, raw(target(i)));
    // Touched while the cross is still 50 pixels short of the last target.
    touch(4, raw(target(4)));
    ASSERT_EQ(item.getResult(), RESULT_PASS);

    gui.press(205, 305);
    gui.release(205, 305);
    const Rect area(150, 250, 260, 360);
    EXPECT_EQ(colourCount(gui.frame(), area, kMagenta), 16);
    gui.advance(TsCalibrateWnd::kEndTimerMs - 1);
    EXPECT_EQ(colourCount(gui.frame(), area, kMagenta), 16);
    gui.advance(1);
    EXPECT_EQ(colourCount(gui.frame(), area, kMagenta), 0);
    gui.advance(4000);
    EXPECT_FALSE(windowOpen());
    EXPECT_FALSE(timersPending());
}

TEST_F(LargeCalibrationWindow, TheCrossStopsWhenARejectedFitStartsAgain)
{
    int accepted = 1;
    fitOf(Point{60, 40}, &accepted);
    ASSERT_EQ(accepted, 0);
    start();
    touchAll(Point{60, 40});
    ASSERT_TRUE(windowOpen());
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_FALSE(timersPending());
    EXPECT_EQ(crossBounds(), crossAt(50, 50));
}
