/*
 * Turns UTF-8 bytes into measured lines. decodeUtf8 is the one reader of the bytes: measure and
 * layout both step through the text with it, so they agree on where characters start. layout walks
 * the text once, remembers the last place where the current line may be broken, and has each
 * finished line measured again by measure. The lines point into the caller's buffer, which must
 * outlive them.
 */
#include "lumo/text.h"

namespace text {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool isBlank(uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Scripts written without blanks between words, which may break between any two characters.
bool breaksAnywhere(uint32_t cp) { return cp >= 0x2E80 && cp != kReplacement; }

bool isLineBreak(uint32_t cp) { return cp == '\n' || cp == '\r'; }

}  // namespace

// p must be before end on entry, because the lead byte is read without a check.
uint32_t decodeUtf8(const char*& p, const char* end)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    unsigned char lead = s[0];
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    int length;
    uint32_t cp;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++p;
        return kReplacement;
    }
    if (end - p < length) {
        ++p;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(s[i])) {
            ++p;
            return kReplacement;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // The bytes C0 AF give cp 0x2F, below the minimum 0x80 for two bytes, so C0 becomes one
    // replacement and AF, a stray continuation byte, the next.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return kReplacement;
    }
    p += length;
    return cp;
}

int measure(Font& font, const char* begin, const char* end)
{
    int width = 0;
    for (const char* p = begin; p < end;) {
        uint32_t cp = decodeUtf8(p, end);
        if (!isLineBreak(cp)) width += font.advance(cp);
    }
    return width;
}

std::vector<Line> layout(Font& font, const char* begin, const char* end, int maxWidth, bool wrap)
{
    std::vector<Line> lines;
    auto finish = [&](const char* from, const char* to) {
        // Blanks where a line was broken do not take room at its end.
        while (to > from && (to[-1] == ' ' || to[-1] == '\t')) --to;
        lines.push_back(Line{from, to, measure(font, from, to)});
    };
    if (!wrap) {
        // Line breaks stay inside this single line; measure gives them no width.
        finish(begin, end);
        return lines;
    }

    const char* lineStart = begin;
    int lineWidth = 0;
    const char* breakAt = nullptr;  // the last place in this line where it may be broken
    int widthAtBreak = 0;
    bool previousBlank = false;
    bool previousAnywhere = false;
    for (const char* p = begin; p < end;) {
        const char* here = p;
        uint32_t cp = decodeUtf8(p, end);
        if (isLineBreak(cp)) {
            // A '\r' is passed over without ending the line, so "\r\n" breaks once.
            if (cp == '\n') {
                finish(lineStart, here);
                lineStart = p;
                lineWidth = 0;
                breakAt = nullptr;
                previousBlank = previousAnywhere = false;
            }
            continue;
        }
        bool blank = isBlank(cp);
        bool anywhere = breaksAnywhere(cp);
        // A break lies before the piece that follows a blank, so the blanks stay at the end of the
        // earlier line, where finish trims them.
        if (here > lineStart && !blank && (anywhere || previousAnywhere || previousBlank)) {
            breakAt = here;
            widthAtBreak = lineWidth;
        }
        int advance = font.advance(cp);
        // With 10 pixels per character and maxWidth 40, "ab cd" overflows at 'd' (40 + 10).
        // breakAt is at 'c' with widthAtBreak 30, so "ab" is finished and lineWidth drops to 10
        // before 'd' is added.
        if (!blank && here > lineStart && lineWidth + advance > maxWidth) {
            if (breakAt) {
                finish(lineStart, breakAt);
                lineWidth -= widthAtBreak;
                lineStart = breakAt;
                breakAt = nullptr;
            }
            // If the break was right here, the new line is still empty and takes the character
            // even when it is wider than maxWidth.
            if (here > lineStart && lineWidth + advance > maxWidth) {
                // One word longer than the line: cut it.
                finish(lineStart, here);
                lineWidth = 0;
                lineStart = here;
            }
        }
        lineWidth += advance;
        previousBlank = blank;
        previousAnywhere = anywhere;
    }
    // Runs for empty text and after a final '\n' too, so the result has at least one line.
    finish(lineStart, end);
    return lines;
}

}  // namespace text
