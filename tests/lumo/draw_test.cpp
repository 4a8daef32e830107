// Drawing: text measurement, alignment and wrapping (CJK included) checked on pixels, clipping,
// lines, blending, off-screen contexts, and bad text.
#include "gui_harness.h"

#include "lumo/dc.h"
#include "lumo/text.h"
#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>

using testsupport::GuiHarness;

namespace {

constexpr Color kWhite = 0xffff, kBlack = 0;

// The bounding box of the pixels in `area` that are not `background`.
Rect inkBox(const Bitmap& frame, const Rect& area, Color background)
{
    Rect box;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.pixel(x, y) != background) box |= Rect(x, y, x + 1, y + 1);
    return box;
}

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc.fillRect(Rect(0, 0, 800, 480), kWhite);
        dc.setTextColor(kBlack);
    }
    Rect drawAndMeasure(const Rect& rect, const char* text, unsigned align)
    {
        dc.fillRect(Rect(0, 0, 800, 480), kWhite);
        dc.drawText(rect, text, align);
        return inkBox(gui.frame(), Rect(0, 0, 800, 480), kWhite);
    }
    GuiHarness<> gui;
    WndDC dc{nullptr};
};

}  // namespace

TEST_F(DrawTest, TextIsPlacedByItsAlignmentFlags)
{
    const Rect rect(100, 100, 500, 300);
    const int slack = 4;
    struct Case {
        unsigned align;
        int expectLeft, expectRight;    // -1: not checked
        int expectTop, expectBottom;
        bool centredX, centredY;
    } cases[] = {
        {DT_LEFT | DT_TOP, rect.left, -1, rect.top, -1, false, false},
        {DT_RIGHT | DT_BOTTOM, -1, rect.right, -1, rect.bottom, false, false},
        {DT_CENTER | DT_VCENTER, -1, -1, -1, -1, true, true},
        {DT_LEFT | DT_VCENTER, rect.left, -1, -1, -1, false, true},
    };
    for (const Case& c : cases) {
        Rect ink = drawAndMeasure(rect, "测试 Test", c.align);
        SCOPED_TRACE(c.align);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(rect.contains(ink));
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(ink.left, c.expectLeft, slack);
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(ink.right, c.expectRight, slack);
        }
        if (c.expectTop >= 0) {
            EXPECT_NEAR(ink.top, c.expectTop, slack + 4);
        }
        if (c.expectBottom >= 0) {
            EXPECT_NEAR(ink.bottom, c.expectBottom, slack + 4);
        }
        if (c.centredX) {
            EXPECT_NEAR((ink.left + ink.right) / 2, (rect.left + rect.right) / 2, slack);
        }
        if (c.centredY) {
            EXPECT_NEAR((ink.top + ink.bottom) / 2, (rect.top + rect.bottom) / 2, slack);
        }
    }
}

TEST_F(DrawTest, TextMeasurementMatchesWhatIsDrawn)
{
    Size one = dc.getTextExtend("测");
    Size two = dc.getTextExtend("测试");
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_NEAR(one.cx, 20, 2);  // CJK characters are square in the default 20-pixel font
    EXPECT_LT(dc.getTextExtend("ab").cx, two.cx);
    EXPECT_EQ(dc.getTextExtend("测试", 3).cx, one.cx);
    EXPECT_EQ(dc.getTextExtend("").cx, 0);

    Rect ink = drawAndMeasure(Rect(10, 10, 700, 60), "内部储存 USB", DT_LEFT | DT_TOP);
    EXPECT_NEAR(ink.width(), dc.getTextExtend("内部储存 USB").cx, 3);

    dc.selectFont(Font::getFont(LogFont("large", -1)));
    EXPECT_NEAR(dc.getTextExtend("测").cx, 32, 2);
}

TEST_F(DrawTest, WrappingBreaksCjkAnywhereAndLatinAtBlanks)
{
    Font& font = *Font::defaultFont();
    auto lines = [&](const char* s, int width, bool wrap) {
        std::vector<std::string> out;
        for (const text::Line& line : text::layout(font, s, s + strlen(s), width, wrap))
            out.emplace_back(line.begin, line.end);
        return out;
    };
    int cjk = font.advance(0x6D4B);  // 测
    EXPECT_EQ(lines("测试测试测试", cjk * 4, true), (std::vector<std::string>{"测试测试", "测试"}));
    int word = text::measure(font, "gamma", "gamma" + 5);
    EXPECT_EQ(lines("alpha beta gamma", word + 2, true), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(lines("one\ntwo", 500, true), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(lines("one two", 10, false).size(), 1u);
    EXPECT_EQ(lines("测试abc", 2 * cjk + 1, true), (std::vector<std::string>{"测试", "abc"}));
    // A word wider than the line is cut.
    std::vector<text::Line> cut = text::layout(font, "abcdefgh", "abcdefgh" + 8, cjk, true);
    EXPECT_GT(cut.size(), 2u);
    for (const text::Line& line : cut) EXPECT_LE(line.width, cjk);
    EXPECT_EQ(lines("", 100, true).size(), 1u);

    // On pixels: a wrapped block is as high as its lines, and stays inside its rectangle.
    Rect rect(100, 100, 100 + cjk * 4, 300);
    Rect ink = drawAndMeasure(rect, "测试测试测试测试测试", DT_LEFT | DT_TOP | DT_WRAP);
    EXPECT_TRUE(rect.contains(ink));
    EXPECT_GT(ink.height(), 2 * font.lineHeight());
    EXPECT_LE(ink.height(), 3 * font.lineHeight());
}

TEST_F(DrawTest, TextIsClippedToItsRectangle)
{
    Rect rect(100, 100, 130, 120);
    Rect ink = drawAndMeasure(rect, "这一行文字比它的矩形长得多", DT_LEFT | DT_VCENTER);
    EXPECT_TRUE(rect.contains(ink));
}

TEST_F(DrawTest, MalformedUtf8DecodesToReplacementsAndAlwaysAdvances)
{
    struct Case {
        const char* bytes;
        size_t length;
        uint32_t first;
    } cases[] = {
        {"\x80", 1, text::kReplacement},              // stray continuation byte
        {"\xC0\x80", 2, text::kReplacement},          // overlong
        {"\xED\xA0\x80", 3, text::kReplacement},      // surrogate
        {"\xE6\xB5", 2, text::kReplacement},          // truncated
        {"\xF4\x90\x80\x80", 4, text::kReplacement},  // beyond U+10FFFF
        {"\xFF", 1, text::kReplacement},
        {"\xE6\xB5\x8B", 3, 0x6D4B},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
    };
    for (const Case& c : cases) {
        const char* p = c.bytes;
        EXPECT_EQ(text::decodeUtf8(p, c.bytes + c.length), c.first) << c.bytes;
        EXPECT_GT(p, c.bytes);
        EXPECT_LE(p, c.bytes + c.length);
    }
    // Drawn, each bad byte shows as a mark of its own.
    Rect ink = drawAndMeasure(Rect(10, 10, 500, 60), "a\xFF\xFE\x80z", DT_LEFT | DT_TOP);
    EXPECT_GT(ink.width(), dc.getTextExtend("az").cx);
}

TEST_F(DrawTest, LinesIncludeBothEndsAndRectanglesAreOutlines)
{
    dc.setPenColor(kBlack);
    dc.drawLine(10, 10, 20, 15);
    EXPECT_EQ(gui.pixel(10, 10), kBlack);
    EXPECT_EQ(gui.pixel(20, 15), kBlack);
    EXPECT_EQ(inkBox(gui.frame(), Rect(0, 0, 50, 50), kWhite), Rect(10, 10, 21, 16));

    dc.fillRect(Rect(0, 0, 100, 100), kWhite);
    dc.drawRect(Rect(30, 30, 40, 36));
    EXPECT_EQ(inkBox(gui.frame(), Rect(0, 0, 100, 100), kWhite), Rect(30, 30, 40, 36));
    EXPECT_EQ(gui.pixel(35, 33), kWhite);
    dc.drawHLine(50, 45, 60);
    dc.drawVLine(70, 65, 80);
    EXPECT_EQ(gui.pixel(45, 60), kBlack);
    EXPECT_EQ(gui.pixel(80, 65), kBlack);
}

// Lines are drawn a run of pixels at a time; they must be the pixels of Bresenham's walk, one
// pixel per step, in every direction and slope.
TEST_F(DrawTest, LinesAreThePixelsOfBresenhamsWalk)
{
    auto walk = [](int x1, int y1, int x2, int y2) {
        std::set<std::pair<int, int>> pixels;
        int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
        int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
        for (int error = dx + dy, x = x1, y = y1;;) {
            pixels.insert({x, y});
            if (x == x2 && y == y2) return pixels;
            int twice = 2 * error;
            if (twice >= dy) error += dy, x += sx;
            if (twice <= dx) error += dx, y += sy;
        }
    };
    std::mt19937 random(11);
    dc.setPenColor(kBlack);
    for (int i = 0; i < 400; ++i) {
        // Short lines of every slope, and long flat and steep ones.
        const int reach = i % 4 == 0 ? 200 : 12;
        const int x1 = 300 + static_cast<int>(random() % (2 * reach + 1)) - reach;
        const int y1 = 240 + static_cast<int>(random() % (2 * reach + 1)) - reach;
        const int x2 = 300 + static_cast<int>(random() % (2 * reach + 1)) - reach;
        const int y2 = i % 8 == 0 ? y1 + static_cast<int>(random() % 5) - 2 : 240 + static_cast<int>(random() % (2 * reach + 1)) - reach;
        dc.fillRect(Rect(0, 0, 800, 480), kWhite);
        dc.drawLine(x1, y1, x2, y2);
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 800; ++x)
                if (gui.pixel(x, y) == kBlack) drawn.insert({x, y});
        ASSERT_EQ(drawn, walk(x1, y1, x2, y2)) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    }
}

TEST_F(DrawTest, BlendingMatchesPerChannelArithmetic)
{
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        Color bg = static_cast<Color>(random()), fg = static_cast<Color>(random());
        int alpha = static_cast<int>(random() % 256);
        Color mixed = blend565(bg, fg, alpha);
        // Coverage is used in 32 steps: within two units of the exact mix.
        auto channel = [&](int shift, int bits) {
            int mask = (1 << bits) - 1;
            int b = (bg >> shift) & mask, f = (fg >> shift) & mask, m = (mixed >> shift) & mask;
            double expected = b + (f - b) * alpha / 255.0;
            EXPECT_NEAR(m, expected, 2.0) << std::hex << bg << " " << fg << " " << alpha;
        };
        channel(11, 5);
        channel(5, 6);
        channel(0, 5);
    }
    EXPECT_EQ(blend565(0x1234, 0xabcd, 0), 0x1234);
    EXPECT_EQ(blend565(0x1234, 0xabcd, 255), 0xabcd);
}

// A glyph's row over a plain run of pixels is copied from the glyph inked in those colours; over
// anything else it is blended pixel by pixel. Over a background with stray pixels in every other
// row both must give the same pixels, stray pixels aside; also where the area cuts the first glyph
// to a run of a few pixels, shorter than, as long as or just longer than the four copied at once.
TEST_F(DrawTest, TextOverAPlainBackgroundLooksAsBlendedPixelByPixel)
{
    const Color paper = 0xf7be;
    const char* text = "请确定此功能 OK? 123";
    for (int width : {300, 2, 3, 4, 5, 6, 7, 8, 9}) {
        const Rect area(100, 100, 100 + width, 160);
        auto stray = [&](int x, int y) { return (x - area.left) % 3 == 0 && (y - area.top) % 2 == 0; };
        for (Color ink : {kBlack, Color(0xf800), Color(0x5acb)}) {
            dc.setTextColor(ink);
            for (int pass = 0; pass < 2; ++pass) {  // the second copies what the first inked
                dc.fillRect(area, paper);
                dc.drawText(area, text, DT_LEFT | DT_VCENTER);
            }
            const Bitmap plain = gui.frame();

            dc.fillRect(area, paper);
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    if (stray(x, y)) dc.fillRect(Rect(x, y, x + 1, y + 1), 0x1234);
            dc.drawText(area, text, DT_LEFT | DT_VCENTER);
            int inked = 0;
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) {
                    if (stray(x, y)) continue;
                    ASSERT_EQ(gui.pixel(x, y), plain.pixel(x, y)) << width << ": " << x << ", " << y;
                    inked += plain.pixel(x, y) != paper;
                }
            EXPECT_GT(inked, width == 300 ? 200 : 0) << width;
        }
    }
}

TEST_F(DrawTest, MemDcDrawsOffScreenAndCopiesOnlyWhatItsContextMayTouch)
{
    struct Panel : MainWndBase {
        int onPaint() override
        {
            PaintDC paint(this);
            MemDC mem;
            created = mem.create(Rect(0, 0, 100, 100), paint);
            mem.fillRect(Rect(0, 0, 100, 100), 0x07e0);
            mem.fillRect(Rect(10, 10, 20, 20), 0xf800);
            EXPECT_EQ(gui->pixel(60, 60), 0xffff);  // nothing on screen yet
            paint.drawBitmap(0, 0, mem.getBitmap());
            MemDC empty;
            emptyCreated = empty.create(Rect(5, 5, 5, 50), paint);
            return 0;
        }
        GuiHarness<>* gui = nullptr;
        int created = -2, emptyCreated = -2;
    };
    Panel* panel = new Panel;
    panel->gui = &gui;
    panel->create(Rect(50, 50, 150, 150), WS_VISIBLE, 1);
    gui.settle();
    EXPECT_EQ(panel->created, 0);
    EXPECT_EQ(panel->emptyCreated, -1);
    EXPECT_EQ(gui.pixel(55, 55), 0x07e0);
    EXPECT_EQ(gui.pixel(65, 65), 0xf800);

    // A partial repaint: the memory context inherits the clip, the rest of the screen stays.
    dc.fillRect(Rect(0, 0, 800, 480), kWhite);
    Rect part(0, 0, 30, 30);
    panel->invalidateRect(&part);
    gui.settle();
    EXPECT_EQ(gui.pixel(65, 65), 0xf800);
    EXPECT_EQ(gui.pixel(120, 120), kWhite);
}
