// The UTF-8 form of a GBK text, converted once and owned, and the one way a control is given a
// GBK text: the screens' texts are GBK constants and reports, and the GUI layer draws UTF-8.
#pragma once

#include <string>

class Utf8FromGbk {
public:
    // No text.
    Utf8FromGbk() = default;
    // Converts the NUL-terminated `gbk` as str2utf8 does: a double-byte code without a mapping, and
    // a lead byte without its trail byte, become '?'. Empty for an empty or null `gbk`, and when
    // memory runs out.
    explicit Utf8FromGbk(const char* gbk);

    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }

private:
    std::string m_text;
};

// Sets the text of `control` (a label or a button: setText(const char* utf8, bool redraw)) to the
// UTF-8 form of `gbk`. A text that converts to nothing leaves the control as it was.
template <class Control>
void setGbkText(Control& control, const char* gbk, bool redraw)
{
    const Utf8FromGbk text(gbk);
    if (!text.empty()) control.setText(text.c_str(), redraw);
}
