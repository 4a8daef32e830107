// A horizontal progress bar: a grey track, 5 pixels in from the top and bottom of the window, with
// a light blue fill from the left whose length follows a position within a range. A fill of no
// more than the step's pixels is not drawn, so that a bar just started shows no sliver.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/wnd.h"

// Pixels of a bar `barWidth` wide to fill for `pos` in [min, max]; 0 when the position lies outside
// the range or the range is empty.
int progressFillLength(int min, int max, int pos, int barWidth);

class QorProgressWnd : public WndBase {
public:
    static constexpr Color kTrackColor = 0x5AEB;
    static constexpr Color kFillColor = 0x87FF;

    QorProgressWnd() = default;
    ~QorProgressWnd() override;

    int onPaint() override;

    // Accepted only when 0 <= min <= max; otherwise the range stays.
    void setRange(int min, int max);
    void getRange(int& min, int& max) const;
    // Accepted only when greater than 2.
    void setStep(int step);
    // Stored as given; a position outside the range shows the empty track.
    void setPos(int pos);
    int getPos() const { return m_pos; }

    // The bar holds these pictures (deleting owned ones when they are replaced and with the bar) but
    // draws none of them: with both set only the background is painted. -1 for null, else 0.
    int setBarBmp(Bitmap* bitmap, bool own);
    int setStepBmp(Bitmap* bitmap, bool own);

private:
    Bitmap* m_barBmp = nullptr;
    Bitmap* m_stepBmp = nullptr;
    int m_step = 6;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    bool m_ownBarBmp = false;
    bool m_ownStepBmp = false;
};
