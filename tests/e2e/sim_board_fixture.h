// kiosker-sim 6 on a copy of the simulated board (sim/), headless, started and driven by a test as
// an operator drives the device: the board's control pipe, snapshots of the screen, the output.
#pragma once

#include "process.h"
#include "screen_layout.h"
#include "temp_dir.h"
#include "text_count.h"

#include "lumo/image.h"
#include "simboard/board_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace simtest {

using namespace testsupport::screen;
using testsupport::colourCount;
using testsupport::countOf;
using testsupport::Process;
using testsupport::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The calibration's five targets, each touched as long as a tap lasts.
inline const std::string kFiveTargets = [] {
    std::string taps;
    for (const Point& target : kCalibrationTargets) {
        if (!taps.empty()) taps += "wait 300\n";
        taps += "tap " + std::to_string(target.x) + " " + std::to_string(target.y) + "\n";
    }
    return taps;
}();

class SimBoard : public ::testing::Test {
protected:
    SimBoard()
    {
        fs::copy(fs::path(KIOSKER_SOURCE_DIR) / "sim", board, fs::copy_options::recursive);
    }
    ~SimBoard() override
    {
        if (kiosker && kiosker->running()) kiosker->signal(SIGKILL);
    }

    // Sets the line "key=..." of the board's config.ini to `value`.
    void configure(const std::string& key, const std::string& value)
    {
        std::string text = work.read("board/config.ini");
        size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        work.write("board/config.ini", text);
    }
    // Only these tests of [function].
    void onlyTests(const std::vector<std::string>& keys)
    {
        for (const char* key : {"test_mouse", "test_nandflash", "test_USBDisk", "test_wifi", "test_calts",
                                "test_ethernet", "test_camera", "test_lcd", "test_audio", "test_motor", "test_sensor",
                                "test_charge", "test_keypress"})
            configure(key, std::find(keys.begin(), keys.end(), key) != keys.end() ? "1" : "0");
    }

    void start(const std::string& faults = "", const std::string& touch = "")
    {
        kiosker = std::make_unique<Process>(
            KIOSKER_SIM_BINARY, std::vector<std::string>{"6"},
            std::map<std::string, std::string>{{"KIOSKER_ROOT", board + "/root"},
                                               {"KIOSKER_DISPLAY", "headless:800x480"},
                                               {"KIOSKER_SNAPSHOT", work.file("shot.png")},
                                               {"KIOSKER_BOARD_FAULTS", faults},
                                               {"KIOSKER_BOARD_TOUCH", touch},
                                               {"PATH", board + "/bin:/usr/bin:/bin"}},
            board);
        ASSERT_TRUE(kiosker->waitForOutput("[--I] receive startup type=6")) << kiosker->output();
    }

    // Writes lines to the board's control pipe; the board runs them in order.
    void send(const std::string& lines)
    {
        int fd = ::open((board + "/board-control").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << kiosker->output();
        ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ::close(fd);
    }
    void tap(int x, int y) { send("tap " + std::to_string(x) + " " + std::to_string(y) + "\n"); }

    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 30s)
    {
        return kiosker->waitForOutput(text, limit);
    }
    // The screen as it is now, or null when kiosker wrote none.
    std::unique_ptr<Bitmap> snapshot()
    {
        const size_t before = countOf(kiosker->output(), "snapshot written");
        kiosker->signal(SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (countOf(kiosker->output(), "snapshot written") == before) {
            if (std::chrono::steady_clock::now() > deadline || !kiosker->running()) return nullptr;
            std::this_thread::sleep_for(5ms);
        }
        return std::unique_ptr<Bitmap>(ImageMan::load(work.file("shot.png").c_str()));
    }
    // Snapshots until one shows what `shows` looks for; that one, kept as `name` when snapshots are
    // kept, or null after the time limit.
    std::unique_ptr<Bitmap> waitForScreen(const std::string& name, const std::function<bool(const Bitmap&)>& shows,
                                          std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            std::unique_ptr<Bitmap> shot = snapshot();
            if (shot && shows(*shot)) {
                if (const char* keep = std::getenv("KIOSKER_KEEP_SNAPSHOTS"))
                    fs::copy_file(work.file("shot.png"), fs::path(keep) / (name + ".png"),
                                  fs::copy_options::overwrite_existing);
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline && kiosker->running());
        ADD_FAILURE() << "the screen never showed " << name << "\n" << kiosker->output();
        return nullptr;
    }
    // Answers the question of the item that "auto run N" started.
    void answer(int item, int x, const std::string& name)
    {
        ASSERT_TRUE(waitFor("auto run " + std::to_string(item) + " \n")) << kiosker->output();
        ASSERT_TRUE(waitForScreen(name, boxUp));
        tap(x, kButtonY);
    }

    TempDir work;
    std::string board = work.file("board");
    std::unique_ptr<Process> kiosker;
};

}  // namespace simtest
