// UTF-8 decoding and the line layout of drawText.
#pragma once

#include "lumo/font.h"

#include <cstdint>
#include <vector>

namespace text {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one code point at p and moves p past it. Malformed input (stray continuation bytes,
// truncated or overlong sequences, surrogates, values above U+10FFFF) gives kReplacement and moves
// p by one byte, so that decoding always makes progress and never reads past `end`.
uint32_t decodeUtf8(const char*& p, const char* end);

// Calls fn(glyph, advance) for each character of the text but line breaks, `advance` being the pen's
// distance from the text's start; false, at the first character, when the font has no glyph to draw
// with.
template <class Fn>
bool forEachGlyph(Font& font, const char* begin, const char* end, Fn fn)
{
    int advance = 0;
    for (const char* p = begin; p < end;) {
        const uint32_t cp = decodeUtf8(p, end);
        if (cp == '\n' || cp == '\r') continue;
        const Glyph* glyph = font.glyph(cp);
        if (!glyph) return false;
        fn(*glyph, advance);
        advance += glyph->advance;
    }
    return true;
}

// Width in pixels of the text as one line.
int measure(Font& font, const char* begin, const char* end);

struct Line {
    const char* begin;
    const char* end;
    int width;
};

// Splits text into the lines that drawText shows. Without wrapping, the whole text is one line.
// With wrapping, lines break at line breaks and where the next piece would pass maxWidth: between
// any two CJK characters, and at blanks between Latin words (a word wider than the line is cut).
std::vector<Line> layout(Font& font, const char* begin, const char* end, int maxWidth, bool wrap);

}  // namespace text
