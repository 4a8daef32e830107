// The runtime of a screen benchmark: the framebuffer backend over the fake framebuffer driver (16
// bits, the device's layout) in a scratch device root, so that a flushed screen costs what the
// device's flush costs, and a clock that moves only when told to.
#pragma once

#include "fake_framebuffer.h"
#include "temp_dir.h"

#include "lumo/clock.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"

#include <cstdlib>
#include <memory>

namespace bench {

class StepClock : public Clock {
public:
    int64_t monotonicMs() const override { return m_now; }
    int64_t wallMs() const override { return m_now; }
    bool advancesByItself() const override { return false; }
    void sleepMs(int ms) override { m_now += ms; }
    void advance(int ms) { m_now += ms; }

private:
    int64_t m_now = 1000;
};

template <class App = GuiApp>
class FbdevRuntime {
public:
    FbdevRuntime() : m_previousClock(lumo::setClock(&m_clock))
    {
        m_kernel.add(m_root.file("dev/fb0"), m_framebuffer);
        if (m_rt.init() != 0) std::abort();
        m_app = std::make_unique<App>();
        m_app->init("bench");
    }
    ~FbdevRuntime()
    {
        m_app.reset();
        lumo::setClock(m_previousClock);
    }

    GuiRT& rt() { return m_rt; }
    App& app() { return *m_app; }
    StepClock& clock() { return m_clock; }
    const std::string& root() const { return m_root.path(); }
    // Where a benchmark's other fake drivers (input devices) go.
    fake::FakeKernel& kernel() { return m_kernel; }

private:
    testsupport::DeviceRoot m_root;
    testsupport::ScopedEnv m_display{"KIOSKER_DISPLAY", "fbdev"};
    testsupport::ScopedEnv m_noSnapshot{"KIOSKER_SNAPSHOT"};
    fake::FakeKernel m_kernel;
    std::shared_ptr<fake::FakeFramebuffer> m_framebuffer = std::make_shared<fake::FakeFramebuffer>(800, 480, 16);
    StepClock m_clock;
    Clock* m_previousClock;
    GuiRT m_rt;
    std::unique_ptr<App> m_app;
};

}  // namespace bench
