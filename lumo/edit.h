// A multi-line text box in its log use: text goes in at the caret, which stays at the end; long
// lines wrap; a scrollbar on the right shows the position, and dragging the text scrolls it.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"

#include <string>
#include <vector>

class Edit : public WndBase {
public:
    Edit();

    void setText(const char* text);
    // Inserts text at the caret.
    void replaceText(const char* text);
    const std::string& getText() const { return m_text; }

    // Lines as shown (wrapped), not counting the empty line after a final line break.
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The rows in view: lines from `first` up to, not including, `last`.
    void visibleLines(int& first, int& last) const;
    // Scrolls so that `line` is the first row in view (as far as the text allows).
    void setTopLine(int line);
    int getTopLine() const { return m_topLine; }

    void setTextColor(Color color);
    void setScrollBarWidth(int width);

    int onPaint() override;
    int onMouseEvent(int x, int y, unsigned kind) override;
    int onFontChanged() override;
    int onMove(const Rect& rect) override;

private:
    struct Span {
        size_t begin;
        size_t end;
    };
    int rows() const;
    int textWidth() const;
    // Wraps the text again from the logical line that starts at byte `from`.
    void layoutFrom(size_t from);
    // Wraps all of it again (the width or the font changed).
    void relayout();

    std::string m_text;
    std::vector<Span> m_lines;
    int m_topLine = 0;
    Color m_textColor;
    int m_scrollBarWidth = 8;
    int m_dragY = 0;
    int m_dragTopLine = 0;
};
