/*
 * Paints a bar whose fill progressFillLength computes from the position and range at each paint,
 * so nothing is cached between calls. setPos invalidates the window, while setRange and setStep
 * take effect with the next paint.
 */
#include "widgets/qorprogresswnd.h"

#include "lumo/dc.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kTrackInset = 5;

// Keeps one picture in a slot; an owned picture that it replaces is deleted.
int holdBitmap(Bitmap*& slot, bool& owned, Bitmap* bitmap, bool own)
{
    // Null is refused before anything is deleted, so the slot keeps the picture it had.
    if (!bitmap) return -1;
    if (owned && slot != bitmap) delete slot;
    slot = bitmap;
    owned = own;
    return 0;
}

}  // namespace

int progressFillLength(int min, int max, int pos, int barWidth)
{
    // The last test also protects the division below. For example, 25 in 0..200 on a bar 400 wide
    // fills 25 * 400 / 200 = 50 pixels.
    if (pos < min || pos > max || max - min <= 0) return 0;
    // In 64 bits: a wide range times the width would overflow an int.
    return static_cast<int>(int64_t{pos - min} * barWidth / (int64_t{max} - min));
}

QorProgressWnd::~QorProgressWnd()
{
    if (m_ownBarBmp) delete m_barBmp;
    if (m_ownStepBmp) delete m_stepBmp;
}

int QorProgressWnd::onPaint()
{
    Rect client;
    getClientRect(client);
    PaintDC dc(this);

    if (isStyle(WS_TRANSPARENT)) redrawBackground(dc, client, nullptr);
    Rect bar = client;
    bar.shrink(0, kTrackInset);
    if (bar.height() < 0) std::puts("[QorProgressWnd] ClientRect heigh < 10");
    if (!m_barBmp || !m_stepBmp) {
        dc.fillRect(bar, kTrackColor);
        int fill = progressFillLength(m_min, m_max, m_pos, bar.width());
        // With the default step of 6 and a bar 300 wide, 2 percent gives 6 pixels and stays
        // hidden; 3 percent gives 9 and is drawn.
        if (fill > m_step) dc.fillRect(Rect(bar.left, bar.top, bar.left + fill, bar.bottom), kFillColor);
    }
    return 0;
}

void QorProgressWnd::setRange(int min, int max)
{
    if (min < 0 || min > max) return;
    m_min = min;
    m_max = max;
}

void QorProgressWnd::getRange(int& min, int& max) const
{
    min = m_min;
    max = m_max;
}

void QorProgressWnd::setStep(int step)
{
    if (step > 2) m_step = step;
}

void QorProgressWnd::setPos(int pos)
{
    m_pos = pos;
    invalidateRect();
}

int QorProgressWnd::setBarBmp(Bitmap* bitmap, bool own) { return holdBitmap(m_barBmp, m_ownBarBmp, bitmap, own); }

int QorProgressWnd::setStepBmp(Bitmap* bitmap, bool own) { return holdBitmap(m_stepBmp, m_ownStepBmp, bitmap, own); }
