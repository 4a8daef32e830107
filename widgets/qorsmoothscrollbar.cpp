#include "widgets/qorsmoothscrollbar.h"

#include "platform/check.h"

#include <cstdint>

static const char s_checkSource[] = "qorsmoothgrid";

void QorSmoothScrollBar::setGeometry(const Rect& client, int width, bool horizontal)
{
    m_barRect = client;
    m_touchRect = client;
    if (horizontal) {
        m_barRect.top = client.bottom - width;
        m_touchRect.top = client.bottom - (width * 5) / 3;
    } else {
        m_barRect.left = client.right - width;
        m_touchRect.left = client.right - (width * 5) / 3;
    }
}

void QorSmoothScrollBar::setBarLen(int count, bool horizontal)
{
    KIOSKER_CHECK(count);
    m_barLen = trackLength(horizontal) / count;
    if (m_barLen < m_minBarLen) m_barLen = m_minBarLen;
}

int QorSmoothScrollBar::getPos(int coordinate, int length, int count, bool horizontal)
{
    KIOSKER_CHECK(length);
    setBarLen(count, horizontal);
    int travel = trackLength(horizontal) - m_barLen;
    // A track no longer than the minimum thumb leaves the thumb nowhere to go.
    if (travel <= 0) return 0;
    // 64 bits: long lists make offset ranges large enough to overflow the product.
    return static_cast<int>(static_cast<int64_t>(coordinate) * length / travel);
}

Rect QorSmoothScrollBar::getBarRect(int offset, int length, int count, bool horizontal, bool useTrack)
{
    KIOSKER_CHECK(length);
    setBarLen(count, horizontal);
    Rect thumb = useTrack ? m_barRect : m_touchRect;
    int shift = static_cast<int>(static_cast<int64_t>(offset) * (trackLength(horizontal) - m_barLen) / length);
    if (horizontal) {
        thumb.right = thumb.left + m_barLen;
        thumb.offset(shift, 0);
    } else {
        thumb.bottom = thumb.top + m_barLen;
        thumb.offset(0, shift);
    }
    return thumb;
}

int QorSmoothScrollBar::pt2Index(int x, int y, int count, bool useTrack, bool horizontal) const
{
    // The whole strip maps onto the pages, so that its far end reaches the last one.
    const Rect& strip = useTrack ? m_barRect : m_touchRect;
    return horizontal ? x * count / strip.width() : y * count / strip.height();
}
