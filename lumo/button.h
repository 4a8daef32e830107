// A push button: a raised face with a caption. Pressing and clicking are the default pointer
// handling of WndBase: a click (or VK_Select while focused) notifies the parent with NOTIFY_CLICKED.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"

#include <string>

class Button : public WndBase {
public:
    Button();

    void setText(const char* text, bool redraw);
    const std::string& getText() const { return m_text; }
    void setTextColor(Color color);
    // drawText alignment flags (DT_*); centred at the start.
    void setAlignFlag(unsigned flags);

    int onPaint() override;
    int onFocus(bool gained) override;
    int onMouseStatusChanged() override;

private:
    std::string m_text;
    Color m_textColor;
    unsigned m_align = 0x22;  // DT_CENTER | DT_VCENTER
};
