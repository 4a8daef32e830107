// kiosker-sim 6 in its desktop window under a real X server (Xvfb), operated only as a person
// operates it: xdotool's mouse clicks, drags and key presses into the window, never the board's
// control pipe. The whole quick test of the board runs to the all-passed verdict. Progress is read
// from the window's pixels, the program's output and its results record; where the screen stands
// still, the X screenshot of the window must equal the program's own snapshot, pixel for pixel.
// The screenshots (and those snapshots) are kept in <build>/tests/e2e/window-shots/.
#include "process.h"
#include "screen_layout.h"
#include "temp_dir.h"
#include "text_count.h"
#include "x_server.h"

#include "lumo/image.h"
#include "lumo/png_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport::screen;
using testsupport::colourCount;
using testsupport::countOf;
using testsupport::Process;
using testsupport::TempDir;
using testsupport::XServer;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough for a loaded 2-core machine running the sanitizer build beside this one.
constexpr auto kScreenLimit = 60s;

uint32_t rgb888(Color c) { return uint32_t(red8(c)) << 16 | uint32_t(green8(c)) << 8 | blue8(c); }

// The calibration's cross: two white lines, two pixels thick, crossing on the dark grey. Its middle,
// found by its left and upper arms (the mouse's cursor may lie over the others), or (-1, -1) when the
// screen shows none.
Point crossOn(const Bitmap& shot)
{
    constexpr int kArm = 10;
    auto white = [&shot](int x, int y) { return shot.pixel(x, y) == kWhite; };
    auto line = [&](int x, int y, int dx, int dy) {
        for (int i = 1; i <= kArm; ++i)
            if (!white(x - i * dx, y - i * dy)) return false;
        return !white(x - (kArm + 1) * dx, y - (kArm + 1) * dy);
    };
    for (int y = kArm + 1; y < shot.height() - 1; ++y)
        for (int x = kArm + 1; x < shot.width() - 1; ++x)
            if (line(x, y, 1, 0) && line(x, y + 1, 1, 0) && line(x, y, 0, 1) && line(x + 1, y, 0, 1)) return Point{x, y};
    return Point{-1, -1};
}

class SimWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.up()) << "no X server for the window: " << m_x.why();
        fs::create_directories(m_shots);
        fs::copy(fs::path(KIOSKER_SOURCE_DIR) / "sim", m_board, fs::copy_options::recursive);
        // Away from where the window opens, so that its first pointer event is a test's.
        xdotool({"mousemove", "1020", "760"});
        m_kiosker = std::make_unique<Process>(
            KIOSKER_SIM_BINARY, std::vector<std::string>{"6"},
            std::map<std::string, std::string>{{"KIOSKER_ROOT", m_board + "/root"},
                                               {"DISPLAY", m_x.name()},
                                               {"SDL_VIDEODRIVER", "x11"},
                                               {"KIOSKER_DISPLAY", ""},
                                               {"KIOSKER_SNAPSHOT", m_work.file("shot.png")},
                                               {"KIOSKER_BOARD_FAULTS", ""},
                                               {"PATH", m_board + "/bin:/usr/bin:/bin"}},
            m_board);
        m_window = m_x.findWindow("kiosker", kScreenLimit);
        ASSERT_NE(m_window, 0u) << "no window on " << m_x.name() << "\n" << m_kiosker->output();
        m_place = m_x.windowRect(m_window);
        ASSERT_EQ(m_place.width(), kWidth);
        ASSERT_EQ(m_place.height(), kHeight);
    }
    void xdotool(const std::vector<std::string>& commands)
    {
        std::string output;
        EXPECT_TRUE(m_x.xdotool(commands, output)) << output;
    }
    // A point of the screen as X's coordinates, for xdotool.
    std::string screenX(int x) const { return std::to_string(m_place.left + x); }
    std::string screenY(int y) const { return std::to_string(m_place.top + y); }

    // A finger on the screen: the button pressed at x, y, held `holdMs`, released.
    void touch(int x, int y, int holdMs = 0)
    {
        std::vector<std::string> commands{"mousemove", screenX(x), screenY(y), "mousedown", "1"};
        if (holdMs) commands.insert(commands.end(), {"sleep", std::to_string(holdMs / 1000.0)});
        commands.insert(commands.end(), {"mouseup", "1"});
        xdotool(commands);
    }
    void key(const std::string& name)
    {
        xdotool({"windowfocus", "--sync", std::to_string(m_window), "key", name});
    }

    // What the window shows now, as the screen's colours; the X pixels themselves in `pixels`.
    std::unique_ptr<Bitmap> windowShot(std::vector<uint32_t>* pixels = nullptr)
    {
        std::vector<uint32_t> captured = m_x.capture(m_place);
        if (captured.size() != size_t(kWidth) * kHeight) return nullptr;
        auto shot = std::make_unique<Bitmap>(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t c = captured[size_t(y) * kWidth + x];
                shot->setPixel(x, y, rgb565(c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff));
            }
        if (pixels) *pixels = std::move(captured);
        return shot;
    }
    void keep(const Bitmap& shot, const std::string& name)
    {
        EXPECT_EQ(writePng(shot, (m_shots + "/" + name + ".png").c_str()), 0) << name;
    }
    // Screenshots until the window shows what `shows` looks for; that one, kept as `name`, or null
    // after the time limit.
    std::unique_ptr<Bitmap> waitForWindow(const std::string& name, const std::function<bool(const Bitmap&)>& shows)
    {
        const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
        std::unique_ptr<Bitmap> shot;
        do {
            shot = windowShot();
            if (shot && shows(*shot)) {
                keep(*shot, name);
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline && m_kiosker->running());
        if (shot) keep(*shot, name + "-not-shown");
        ADD_FAILURE() << "the window never showed " << name << "\n" << m_kiosker->output();
        return nullptr;
    }

    // The program's own snapshot of its screen (SIGUSR1), or null.
    std::unique_ptr<Bitmap> snapshot()
    {
        const size_t before = countOf(m_kiosker->output(), "snapshot written");
        m_kiosker->signal(SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
        while (countOf(m_kiosker->output(), "snapshot written") == before) {
            if (std::chrono::steady_clock::now() > deadline || !m_kiosker->running()) return nullptr;
            std::this_thread::sleep_for(5ms);
        }
        return std::unique_ptr<Bitmap>(ImageMan::load(m_work.file("shot.png").c_str()));
    }
    // The window's X screenshot equals the program's snapshot, pixel for pixel, at a moment when the
    // screen stands still. The window may show a step later than the frame: a few tries.
    void expectWindowShowsSnapshot(const std::string& name)
    {
        std::string why;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (attempt) std::this_thread::sleep_for(200ms);
            std::unique_ptr<Bitmap> own = snapshot();
            std::vector<uint32_t> pixels;
            std::unique_ptr<Bitmap> shot = windowShot(&pixels);
            if (!own || !shot) {
                why = "no snapshot or no screenshot";
                continue;
            }
            if (own->width() != kWidth || own->height() != kHeight) {
                why = "the snapshot is " + std::to_string(own->width()) + "x" + std::to_string(own->height());
                break;
            }
            int differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t want = rgb888(own->pixel(x, y)), got = pixels[size_t(y) * kWidth + x];
                    if (got == want) continue;
                    if (!differing++) {
                        char text[96];
                        std::snprintf(text, sizeof text, "window pixel %d,%d is %06x, the snapshot's %06x", x, y,
                                      got, want);
                        why = text;
                    }
                }
            keep(*shot, name + "-window");
            keep(*own, name + "-snapshot");
            if (!differing) return;
            why += " (" + std::to_string(differing) + " pixels differ)";
        }
        ADD_FAILURE() << name << ": " << why;
    }

    bool waitForOutput(const std::string& text) { return m_kiosker->waitForOutput(text, kScreenLimit); }
    std::string results() { return m_work.read("board/root/data/quicktest-results.jsonl"); }
    bool passed(const std::string& key)
    {
        const std::string all = results();
        for (size_t at = all.find("\"key\":\"" + key + "\""); at != std::string::npos;
             at = all.find("\"key\":\"" + key + "\"", at + 1)) {
            size_t end = all.find('\n', at);
            if (all.substr(at, end - at).find("\"result\":\"passed\"") != std::string::npos) return true;
        }
        return false;
    }
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || !m_kiosker->running()) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // The item `key`, started as "auto run `item`", asks; the operator looks and answers "是". The
    // box is looked for only once the item has started: until then the window may still show the
    // question before, already answered.
    void answerYes(int item, const std::string& key, const std::string& name)
    {
        ASSERT_TRUE(waitForOutput("auto run " + std::to_string(item) + " \n")) << m_kiosker->output();
        ASSERT_TRUE(waitForWindow(name, boxUp));
        touch(kYesX, kButtonY);
        ASSERT_TRUE(waitUntil([&] { return passed(key); })) << key << "\n" << results() << m_kiosker->output();
    }

    // Touches the crosses that the screen shows until the calibration is done: five, unless a touch
    // is not taken (held too briefly as the loop measured it on a busy machine; the cross stays and
    // is touched again) or a fit is rejected (the crosses start again).
    void touchTheCrosses()
    {
        const std::string taken = "===device return", done = "[--I] CAL_DONE......";
        for (int touches = 0; touches < 20; ++touches) {
            // The cross slides to its next target; a person touches it once it has stopped there.
            Point cross{-1, -1};
            auto since = std::chrono::steady_clock::now();
            bool calibrated = false;
            ASSERT_TRUE(waitForWindow("calibration-target-" + std::to_string(touches), [&](const Bitmap& shot) {
                calibrated = m_kiosker->output().find(done) != std::string::npos;
                const Point now = crossOn(shot);
                const auto time = std::chrono::steady_clock::now();
                if (now.x != cross.x || now.y != cross.y) {
                    cross = now;
                    since = time;
                }
                return calibrated || (cross.x >= 0 && time - since >= 1s);
            }));
            if (calibrated || m_kiosker->output().find(done) != std::string::npos) return;
            if (touches == 0) expectWindowShowsSnapshot("calibration-target");
            const size_t before = countOf(m_kiosker->output(), taken);
            std::printf("[test] the cross at %d,%d: touched for 0.6 s\n", cross.x, cross.y);
            // As the screen asks: at least half a second.
            touch(cross.x, cross.y, 600);
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (countOf(m_kiosker->output(), taken) == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "twenty touches and no calibration\n" << m_kiosker->output();
    }

    XServer m_x;
    TempDir m_work;
    std::string m_board = m_work.file("board");
    const std::string m_shots = KIOSKER_WINDOW_SHOTS;
    std::unique_ptr<Process> m_kiosker;
    testsupport::XWindow m_window = 0;
    Rect m_place;
};

TEST_F(SimWindow, APersonRunsTheWholeQuickTestInTheWindow)
{
    ASSERT_TRUE(waitForOutput("[--I] receive startup type=6")) << m_kiosker->output();
    // The mouse test waits for a mouse: F9 plugs the board's mouse in.
    ASSERT_TRUE(waitForOutput("auto run 1 \n")) << m_kiosker->output();
    key("F9");
    ASSERT_TRUE(waitForOutput("[--I] mouse set TEST_PASS")) << m_kiosker->output();

    // The calibration: five touches at the crosses, then a stroke drawn across the grid.
    ASSERT_TRUE(waitForOutput(" [--I] CAL_START......")) << m_kiosker->output();
    touchTheCrosses();
    ASSERT_TRUE(waitForOutput("[--I] CAL_DONE......")) << m_kiosker->output();
    // The stroke shows while the finger moves: 400 ms after the last touch the window repaints its
    // grid. So the screen is looked at during the drag.
    std::vector<std::string> stroke{"mousemove", screenX(100), screenY(300), "mousedown", "1"};
    for (int x = 105; x <= 700; x += 5)
        stroke.insert(stroke.end(), {"sleep", "0.05", "mousemove", screenX(x), screenY(300)});
    stroke.insert(stroke.end(), {"mouseup", "1"});
    std::thread drag([&] { xdotool(stroke); });
    auto drawing = waitForWindow("calibration-drawing", [](const Bitmap& shot) {
        return colourCount(shot, Rect(100, 296, 700, 305), kStrokeBlue) > 500;
    });
    drag.join();
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->pixel(10, 5), kBlack);  // the grid
    EXPECT_EQ(drawing->pixel(15, 5), kWhite);
    ASSERT_TRUE(waitUntil([&] { return passed("test_calts"); })) << results();

    // The camera's picture came through; the first question.
    ASSERT_TRUE(waitForOutput("auto run 7 \n")) << m_kiosker->output();
    ASSERT_TRUE(waitForWindow("camera-question", boxUp));
    expectWindowShowsSnapshot("camera-question");
    answerYes(7, "test_camera", "camera-question");

    // The LCD's five bands under the question.
    ASSERT_TRUE(waitForOutput("auto run 8 \n")) << m_kiosker->output();
    auto bands = waitForWindow("lcd-bands", [](const Bitmap& shot) {
        return boxUp(shot) && shot.pixel(20, 20) == kBands[0];
    });
    ASSERT_TRUE(bands);
    for (int band = 0; band < 5; ++band)
        EXPECT_EQ(colourCount(*bands, Rect(0, band * 96, 200, band * 96 + 96), kBands[band]), 200 * 96) << band;
    expectWindowShowsSnapshot("lcd-bands");
    answerYes(8, "test_lcd", "lcd-question");
    answerYes(9, "test_audio", "audio-question");
    answerYes(10, "test_motor", "motor-question");
    answerYes(12, "test_charge", "charger-question");

    // The keys: the board's Menu, Back, Volume up and Volume down are F8, F5, F7 and F6.
    ASSERT_TRUE(waitForOutput("auto run 13 \n")) << m_kiosker->output();
    for (const char* name : {"F8", "F5", "F7", "F6"}) key(name);
    auto verdict = waitForWindow("all-passed", allPassedShown);
    ASSERT_TRUE(verdict);
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(colourCount(*verdict, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
    expectWindowShowsSnapshot("all-passed");
    ASSERT_TRUE(waitUntil([&] { return results().find("\"verdict\":\"passed\"") != std::string::npos; }))
        << results();
    // Every item's pass is in the record, but the mouse test's: it passes when the mouse comes and
    // reports no end, so its result has no line of its own (the verdict stands for it).
    const std::string record = results();
    for (const char* item : {"test_nandflash", "test_USBDisk", "test_wifi", "test_calts", "test_ethernet",
                             "test_camera", "test_lcd", "test_audio", "test_motor", "test_sensor", "test_charge",
                             "test_keypress"})
        EXPECT_TRUE(passed(item)) << item << "\n" << record;
    EXPECT_EQ(countOf(record, "\"result\":\"failed\""), 0u) << record;

    // The box's "是", and the window closed as a person closes it: the program ends with status 0.
    touch(kOkX, kButtonY);
    ASSERT_TRUE(waitForWindow("all-passed-closed", [](const Bitmap& shot) { return !boxUp(shot); }));
    m_x.closeWindow(m_window);
    EXPECT_EQ(m_kiosker->wait(kScreenLimit), 0) << m_kiosker->output();
    EXPECT_EQ(m_kiosker->output().find("Sanitizer"), std::string::npos) << m_kiosker->output();
}

}  // namespace
