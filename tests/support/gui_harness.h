// A GUI runtime for tests: a headless screen (or a display the test made), a clock that moves only
// when told to, the runtime and an application object, a pointer device, and a watchdog that kills a
// test whose loop never settles. Everything it changes is put back when it goes.
#pragma once

#include "lumo/clock.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/mouse.h"
#include "lumo/screen.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ManualClock : public Clock {
public:
    int64_t monotonicMs() const override { return m_now; }
    int64_t wallMs() const override { return 1700000000000 + m_now; }
    bool advancesByItself() const override { return false; }
    // A test item's pause: time moves on at once, and the pauses are counted.
    void sleepMs(int ms) override
    {
        m_now += ms;
        m_slept.push_back(ms);
    }
    void advance(int64_t ms) { m_now += ms; }
    const std::vector<int>& pauses() const { return m_slept; }

private:
    int64_t m_now = 1000;
    std::vector<int> m_slept;
};

class TestPointer : public Mouse {
public:
    int open(const char*) override { return 0; }
};

// Ends a test whose loop never settles: after the limit it aborts the process. A thread, not an
// alarm: the program's own handlers take SIGALRM to end the loop in order, which a stuck loop never
// gets to. The thread takes no signal, so that every one reaches the test's own thread as it would
// reach the one-threaded program.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
    {
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);  // the new thread inherits the mask
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopped.wait_for(lock, limit, [this] { return m_stop; })) return;
            std::fputs("watchdog: the test's loop did not settle in time\n", stderr);
            std::abort();
        });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

template <class App = GuiApp>
class GuiHarness {
public:
    explicit GuiHarness(const std::string& display = "headless:800x480")
        : m_display("KIOSKER_DISPLAY", display), m_previousClock(lumo::setClock(&m_clock))
    {
        EXPECT_EQ(m_rt.init(), 0) << display;
        start();
    }
    explicit GuiHarness(std::unique_ptr<DisplayBackend> display)
        : m_display("KIOSKER_DISPLAY", "headless"), m_previousClock(lumo::setClock(&m_clock))
    {
        EXPECT_EQ(m_rt.init(std::move(display)), 0);
        start();
    }
    ~GuiHarness()
    {
        m_app.reset();
        lumo::setClock(m_previousClock);
    }

    App& app() { return *m_app; }
    GuiRT& rt() { return m_rt; }
    ManualClock& clock() { return m_clock; }
    Bitmap& frame() { return m_rt.screen().frame(); }
    Color pixel(int x, int y) { return frame().pixel(x, y); }

    // Runs the loop until nothing is left to do.
    void settle() { ASSERT_TRUE(m_app->runUntilIdle()); }
    // Lets `ms` milliseconds pass, running every timer that falls due on the way.
    void advance(int ms)
    {
        settle();
        while (ms > 0) {
            int next = m_rt.msgLoop().msUntilNextTimer();
            int step = next < 0 || next > ms ? ms : std::max(next, 1);
            m_clock.advance(step);
            ms -= step;
            settle();
        }
    }

    void press(int x, int y) { point(x, y, true); }
    // A point while pressed: a move.
    void drag(int x, int y) { point(x, y, true); }
    void release(int x, int y) { point(x, y, false); }
    void tap(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    void key(int vk)
    {
        m_rt.deliverKeyEvent(vk, 0);
        m_rt.deliverKeyEvent(vk, 1);
        settle();
    }

private:
    static constexpr std::chrono::seconds kWatchdogLimit{120};

    void start()
    {
        m_app = std::make_unique<App>();
        m_app->init("test");
    }

    void point(int x, int y, bool down)
    {
        MousePoint p;
        p.x = static_cast<int16_t>(x);
        p.y = static_cast<int16_t>(y);
        p.pressure = down ? 500 : 0;
        m_pointer.addPoint(p, down);
        settle();
    }

    Watchdog m_watchdog{kWatchdogLimit};
    ScopedEnv m_display;
    ScopedEnv m_noSnapshot{"KIOSKER_SNAPSHOT"};
    ManualClock m_clock;
    Clock* m_previousClock;
    GuiRT m_rt;
    std::unique_ptr<App> m_app;
    TestPointer m_pointer;
};

}  // namespace testsupport
