/*
 * Holds the text as one string and each wrapped line as a pair of byte offsets into it, so the
 * lines stay valid when the string grows and moves. Changes of text, font, size or scrollbar width
 * go through layoutFrom(), which rebuilds lines and then puts the top line back in range. Painting
 * and dragging work from those lines and the top line.
 */
#include "lumo/edit.h"

#include "lumo/dc.h"
#include "lumo/font.h"
#include "lumo/sysconf.h"
#include "lumo/text.h"

#include <algorithm>

namespace {
constexpr int kMargin = 4;
constexpr Color kTrack = 0xCE79;
constexpr Color kThumb = 0x8C51;
constexpr int kMinThumb = 10;
}  // namespace

Edit::Edit() : m_textColor(SysConf::getColor(SysConf::TEXT)) { setBackgroundColor(SysConf::getColor(SysConf::EDIT)); }

int Edit::rows() const
{
    Rect client;
    getClientRect(client);
    return std::max(1, (client.height() - 2 * kMargin) / getFont()->lineHeight());
}

int Edit::textWidth() const
{
    Rect client;
    getClientRect(client);
    // The scrollbar's width is taken off even while no bar is drawn; otherwise the bar's
    // appearance would change the wrapping and so the line count.
    return std::max(1, client.width() - m_scrollBarWidth - 2 * kMargin);
}

void Edit::layoutFrom(size_t from)
{
    while (!m_lines.empty() && m_lines.back().begin >= from) m_lines.pop_back();
    const char* base = m_text.data();
    std::vector<text::Line> wrapped = text::layout(*getFont(), base + from, base + m_text.size(), textWidth(), true);
    // The empty line after a final line break (or of an empty text) is where the caret waits, not
    // a line of text.
    bool caretLine = m_text.empty() || m_text.back() == '\n';
    if (caretLine && !wrapped.empty() && wrapped.back().begin == wrapped.back().end) wrapped.pop_back();
    for (const text::Line& line : wrapped)
        m_lines.push_back(Span{static_cast<size_t>(line.begin - base), static_cast<size_t>(line.end - base)});
    // Fewer lines may leave the old top line out of range. setTopLine() repaints only when the top
    // moves, so the new text needs its own invalidation.
    setTopLine(m_topLine);
    invalidateRect();
}

void Edit::relayout()
{
    m_lines.clear();
    layoutFrom(0);
}

void Edit::setText(const char* text)
{
    m_text = text ? text : "";
    m_topLine = 0;
    relayout();
}

void Edit::replaceText(const char* text)
{
    if (!text || !*text) return;
    // Only the last logical line can change: wrap again from its start.
    size_t lastBreak = m_text.rfind('\n');
    size_t from = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    m_text += text;
    layoutFrom(from);
}

void Edit::visibleLines(int& first, int& last) const
{
    first = m_topLine;
    last = m_topLine + rows();
}

void Edit::setTopLine(int line)
{
    // With 30 lines and 10 rows the top ranges from 0 to 20; text shorter than the view stays at
    // 0.
    int top = std::clamp(line, 0, std::max(0, lineCount() - rows()));
    if (top == m_topLine) return;
    m_topLine = top;
    invalidateRect();
    onScroll(0, top);
}

void Edit::setTextColor(Color color)
{
    m_textColor = color;
    invalidateRect();
}

void Edit::setScrollBarWidth(int width)
{
    m_scrollBarWidth = std::max(0, width);
    relayout();
}

int Edit::onFontChanged()
{
    relayout();
    return 0;
}

int Edit::onMove(const Rect&)
{
    relayout();
    return 0;
}

int Edit::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    onDrawBackground(dc, client, this);

    int lineHeight = getFont()->lineHeight();
    dc.setTextColor(m_textColor);
    int first, last;
    visibleLines(first, last);
    last = std::min(last, lineCount());
    for (int i = first, y = kMargin; i < last; ++i, y += lineHeight) {
        Rect row(kMargin, y, kMargin + textWidth(), y + lineHeight);
        const Span& span = m_lines[i];
        dc.drawText(row, m_text.data() + span.begin, DT_LEFT | DT_TOP, static_cast<int>(span.end - span.begin));
    }

    int count = lineCount();
    int visible = rows();
    if (m_scrollBarWidth > 0 && count > visible) {
        Rect track(client.right - m_scrollBarWidth, 0, client.right, client.bottom);
        dc.fillRect(track, kTrack);
        int thumbHeight = std::max(kMinThumb, client.height() * visible / count);
        int thumbTop = (client.height() - thumbHeight) * m_topLine / (count - visible);
        dc.fillRect(Rect(track.left, thumbTop, track.right, thumbTop + thumbHeight), kThumb);
    }
    return 0;
}

int Edit::onMouseEvent(int x, int y, unsigned kind)
{
    if (kind == MOUSE_PRESS) {
        m_dragY = y;
        m_dragTopLine = m_topLine;
    } else if (kind == MOUSE_MOVE && isStatus(WST_CAPTURED)) {
        setTopLine(m_dragTopLine - (y - m_dragY) / getFont()->lineHeight());
    }
    return WndBase::onMouseEvent(x, y, kind);
}
