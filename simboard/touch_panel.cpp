#include "simboard/touch_panel.h"

#include <algorithm>
#include <cmath>

namespace simboard {

namespace {

constexpr int kRawMax = 4095;

bool isIdentity(const fake::FakeTouchDriver::Record& record)
{
    return record == fake::FakeTouchDriver::kIdentity;
}

}  // namespace

ScreenPoint panelReading(int x, int y, int width, int height)
{
    const double fx = static_cast<double>(x) / std::max(width, 1);
    const double fy = static_cast<double>(y) / std::max(height, 1);
    // x runs from 150 to 3850 and leans 200 over the height; y runs from 3900 down to 500 and
    // leans 150 over the width.
    const long rawX = std::lround(150 + 3700 * fx + 200 * fy);
    const long rawY = std::lround(3900 - 3400 * fy + 150 * fx);
    return ScreenPoint{static_cast<int>(std::clamp<long>(rawX, 0, kRawMax)),
                       static_cast<int>(std::clamp<long>(rawY, 0, kRawMax))};
}

void TouchPanel::finger(int x, int y)
{
    if (!m_touching) ++m_touches;
    m_touching = true;
    if (m_noisy) x += m_touches % 2 ? kNoise : -kNoise;
    const ScreenPoint size = m_screenSize();
    const ScreenPoint raw = panelReading(x, y, size.x, size.y);
    m_driver.setRawTouch(raw.x, raw.y);
    ScreenPoint reported{x, y};  // the factory data map the panel exactly
    if (m_driver.rawMode() || !isIdentity(m_driver.record()))
        m_driver.reported(raw.x, raw.y, &reported.x, &reported.y);
    m_screen.touch(reported.x, reported.y);
}

void TouchPanel::lift()
{
    if (!m_touching) return;
    m_touching = false;
    m_screen.lift();
}

}  // namespace simboard
