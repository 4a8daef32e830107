// A line (or, with style LS_WRAP, a wrapped block) of text. Labels never take the focus.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"

#include <string>

class Label : public WndBase {
public:
    enum Style : unsigned { LS_WRAP = 0x10000 };

    Label();

    void setText(const char* text, bool redraw);
    const std::string& getText() const { return m_text; }
    // drawText alignment flags (DT_*); left and vertically centred at the start.
    void setAlignFlag(unsigned flags);
    // Fills the label with this colour; until it is set the parent's background shows through.
    void setBackColor(Color color);
    void setTextColor(Color color);

    int onPaint() override;

private:
    std::string m_text;
    unsigned m_align;
    Color m_textColor;
    bool m_filled = false;
};
