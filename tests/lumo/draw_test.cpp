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

// A paint holds its fills back and writes only what shows: its pixels must be those of every
// drawing written at once, as a memory context (which holds nothing back) draws them, however
// fills, lines, text and bitmaps overlap, however many pieces the fills are cut into, and also
// when the frame is looked at or drawn on by another context while the paint goes on.
TEST_F(DrawTest, APaintGivesThePixelsOfEveryDrawingWrittenAtOnce)
{
    struct Panel : MainWndBase {
        int onPaint() override
        {
            PaintDC paint(this);
            MemDC reference;
            reference.create(Rect(0, 0, 240, 160), paint);
            reference.drawBitmap(0, 0, &gui->frame());
            Bitmap stamp(9, 7);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) stamp.setPixel(x, y, static_cast<Color>(x * 0x0841 + y * 0x1000));
            const Color palette[] = {0xffff, 0xf7be, 0x7baf, 0x0000, 0xf800};
            const char* const texts[] = {"请确定", "OK?", "内部储存 USB"};
            std::mt19937 random(5);
            auto pick = [&](int n) { return static_cast<int>(random() % n); };
            auto someRect = [&] {
                const int x = pick(260) - 10, y = pick(180) - 10;
                return Rect(x, y, x + 1 + pick(120), y + 1 + pick(60));
            };
            for (int step = 0; step < 600; ++step) {
                const Color color = palette[pick(5)];
                const Rect rect = someRect();
                switch (pick(10)) {
                case 0: case 1: case 2: case 3:
                    for (DC* dc : {static_cast<DC*>(&paint), static_cast<DC*>(&reference)}) dc->fillRect(rect, color);
                    break;
                case 4:  // cells: small fills that cut the ones under them into many pieces
                    for (int cell = 0; cell < 12; ++cell) {
                        const int x = pick(240), y = pick(160);
                        const Rect small(x, y, x + 8 + pick(16), y + 8 + pick(16));
                        const Color inside = palette[pick(5)];
                        for (DC* dc : {static_cast<DC*>(&paint), static_cast<DC*>(&reference)}) dc->fillRect(small, inside);
                    }
                    break;
                case 5:
                    for (DC* dc : {static_cast<DC*>(&paint), static_cast<DC*>(&reference)}) {
                        dc->setPenColor(color);
                        dc->drawLine(rect.left, rect.top, rect.right, rect.bottom);
                    }
                    break;
                case 6: {
                    const char* text = texts[pick(3)];
                    for (DC* dc : {static_cast<DC*>(&paint), static_cast<DC*>(&reference)}) {
                        dc->setTextColor(color);
                        dc->drawText(rect, text, DT_LEFT | DT_VCENTER);
                    }
                    break;
                }
                case 7: {
                    const Color key = stamp.pixel(pick(9), pick(7));
                    const Color* keyed = pick(2) ? &key : nullptr;
                    for (DC* dc : {static_cast<DC*>(&paint), static_cast<DC*>(&reference)})
                        dc->drawBitmap(rect.left, rect.top, &stamp, nullptr, keyed);
                    break;
                }
                case 8: {  // the frame, looked at from outside, shows everything drawn so far
                    const int x = pick(240), y = pick(160);
                    EXPECT_EQ(gui->pixel(x, y), reference.getBitmap()->pixel(x, y)) << step << ": " << x << ", " << y;
                    if (::testing::Test::HasFailure()) return 0;
                    break;
                }
                default:  // another context draws on the frame in between
                    WndDC(nullptr).fillRect(rect.intersect(Rect(0, 0, 240, 160)), color);
                    reference.fillRect(rect.intersect(Rect(0, 0, 240, 160)), color);
                }
            }
            drawn = *reference.getBitmap();
            return 0;
        }
        GuiHarness<>* gui = nullptr;
        Bitmap drawn{0, 0};
    };
    Panel* panel = new Panel;
    panel->gui = &gui;
    panel->create(Rect(0, 0, 240, 160), WS_VISIBLE, 1);
    gui.settle();
    ASSERT_EQ(panel->drawn.width(), 240);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) ASSERT_EQ(gui.pixel(x, y), panel->drawn.pixel(x, y)) << x << ", " << y;
}

// A line drawn again over the same background is copied from the line inked when it was seen
// before; what it is kept by (its font, ink, background and text) must tell every drawing apart,
// also once lines have been given up for newer ones. Over a background with a stray pixel in every
// row each line is drawn glyph by glyph: the same pixels, the stray ones aside.
TEST_F(DrawTest, ALineDrawnAgainHasThePixelsOfOneDrawnGlyphByGlyph)
{
    struct Case {
        std::string text;
        const char* font;
        Color ink, paper;
        bool twoPapers = false;  // the right half in another colour
    };
    const std::string text = "请确定此功能 OK? 123";
    std::vector<Case> cases = {
        {text, "default", kBlack, kWhite},
        {text, "default", 0xf800, kWhite},
        {text, "default", kBlack, 0xf7be},
        {text, "large", kBlack, kWhite},
        {text.substr(0, text.size() - 1), "default", kBlack, kWhite},
        {text, "default", kBlack, kWhite, true},
    };
    const size_t kept = cases.size();
    // More lines than are kept, then more pixels than are kept.
    for (int i = 0; i < 70; ++i) cases.push_back({"第" + std::to_string(i) + "行", "default", kBlack, kWhite});
    for (int i = 0; i < 30; ++i) cases.push_back({"第" + std::to_string(i) + "行：请确定此功能是否测试成功", "large", kBlack, kWhite});

    const Rect area(50, 50, 450, 100);
    auto stray = [&](int x, int y) { return x - area.left == (7 * (y - area.top)) % area.width(); };
    auto draw = [&](const Case& c, bool mottled) {
        dc.fillRect(area, c.paper);
        if (c.twoPapers) dc.fillRect(Rect(area.left + 100, area.top, area.right, area.bottom), c.paper ^ 0x1082);
        for (int y = area.top; mottled && y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (stray(x, y)) dc.fillRect(Rect(x, y, x + 1, y + 1), 0x0841);
        dc.setTextColor(c.ink);
        dc.selectFont(Font::getFont(LogFont(c.font, -1)));
        dc.drawText(area, c.text.c_str(), DT_LEFT | DT_VCENTER);
        Bitmap shown(area.width(), area.height());
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) shown.setPixel(x - area.left, y - area.top, gui.pixel(x, y));
        return shown;
    };
    for (int round = 0; round < 3; ++round) {
        // Each is kept from its second drawing on, the first few from the second round on; the
        // others take the place of those used longest ago.
        for (size_t i = 0; i < cases.size(); ++i) {
            const Bitmap glyphByGlyph = draw(cases[i], true);
            for (int again = 0; again < 2; ++again) {
                const Bitmap plain = draw(cases[i], false);
                int differing = 0;
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x)
                        differing += !stray(x + area.left, y + area.top) && plain.pixel(x, y) != glyphByGlyph.pixel(x, y);
                EXPECT_EQ(differing, 0) << round << ": " << cases[i].text << " in " << cases[i].font;
            }
        }
        for (size_t i = 0; i < kept; ++i) draw(cases[i], false);
    }
}

// Rows rotated in a bitmap's table of rows: every row shows the one it took the place of, its
// alpha with it, and a copy of the bitmap is the same picture, by itself afterwards.
TEST(BitmapRows, RotatingRowsShowsEachRowWhereItWent)
{
    constexpr int kWidth = 5, kHeight = 12;
    auto original = [](int x, int y) { return static_cast<Color>(y * 16 + x); };
    struct Case {
        int top, bottom, dy;
    };
    for (const Case& c : {Case{0, 12, 1}, Case{0, 12, -1}, Case{2, 9, 3}, Case{2, 9, -3}, Case{0, 12, 11},
                          Case{0, 12, -13}, Case{0, 12, 12}, Case{3, 7, 0}, Case{-2, 20, 5}, Case{6, 6, 2}}) {
        SCOPED_TRACE("rows " + std::to_string(c.top) + " to " + std::to_string(c.bottom) + " by " + std::to_string(c.dy));
        Bitmap bitmap(kWidth, kHeight);
        bitmap.enableAlpha();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bitmap.setPixel(x, y, original(x, y));
                bitmap.alphaRow(y)[x] = static_cast<uint8_t>(y);
            }
        // Twice: the second rotation starts from rows that no longer adjoin.
        bitmap.rotateRows(c.top, c.bottom, c.dy);
        bitmap.rotateRows(c.top, c.bottom, c.dy);
        const int top = std::max(c.top, 0), bottom = std::min(c.bottom, kHeight), count = bottom - top;
        auto sourceRow = [&](int y) {
            if (y < top || y >= bottom) return y;
            const int shift = ((2 * c.dy) % count + count) % count;
            return top + ((y - top - shift) % count + count) % count;
        };
        const Bitmap copy = bitmap;
        bitmap.fill(bitmap.rect(), 0);  // the copy's pixels are its own
        for (int y = 0; y < kHeight; ++y) {
            const int from = sourceRow(y);
            for (int x = 0; x < kWidth; ++x) ASSERT_EQ(copy.pixel(x, y), original(x, from)) << x << ", " << y;
            ASSERT_EQ(copy.alphaRow(y)[kWidth - 1], from) << "row " << y;
        }
    }
}
