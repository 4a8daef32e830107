// The board's touch screen: a panel under the glass whose raw readings are a skewed 12-bit grid
// (mirrored in y, slightly sheared, not lined up with the pixels), read by the touch driver of
// "/dev/ts_lumo", which reports each touch on the touch screen's input device as type-A multi-touch
// reports: the raw reading while the calibration has it in raw mode, else that reading mapped with
// the record the calibration gave it. Until a calibration has given one (the identity record), the
// driver maps with the panel's factory data, so touches land where they are from the start.
#pragma once

#include "fake_evdev.h"
#include "fake_ts.h"

#include <functional>

namespace simboard {

struct ScreenPoint {
    int x;
    int y;
};

// The screen's size in pixels, as the display has it.
using ScreenSize = std::function<ScreenPoint()>;

// The raw reading (0 to 4095 each) under screen point (x, y) of a `width` x `height` screen.
ScreenPoint panelReading(int x, int y, int width, int height);

class TouchPanel {
public:
    // How far the readings of a noisy panel scatter, in pixels: the calibration rejects a fit whose
    // samples miss by more than 10.
    static constexpr int kNoise = 40;

    TouchPanel(fake::FakeTouchDriver& driver, fake::FakeEvdev& screen, ScreenSize screenSize)
        : m_driver(driver), m_screen(screen), m_screenSize(std::move(screenSize))
    {
    }

    // A finger at screen point (x, y): put down, or moved there.
    void finger(int x, int y);
    // The finger leaves the screen; nothing when none is on it.
    void lift();
    bool touching() const { return m_touching; }
    // Every touch reads about kNoise pixels off, left and right by turns.
    void setNoisy(bool noisy) { m_noisy = noisy; }

private:
    fake::FakeTouchDriver& m_driver;
    fake::FakeEvdev& m_screen;
    ScreenSize m_screenSize;
    bool m_touching = false;
    bool m_noisy = false;
    int m_touches = 0;
};

}  // namespace simboard
