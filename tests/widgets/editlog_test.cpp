// The log box and its sink: lines formatted, cut, converted from GBK and appended; the newest line
// kept in view; the box's own background, its disabled cover and the characters it posts itself.
#include "gui_harness.h"
#include "widget_pixels.h"

#include "lumo/dc.h"
#include "lumo/font.h"
#include "lumo/keys.h"
#include "widgets/editlog.h"
#include "widgets/qoredit.h"
#include "widgets/unreadstylebits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GuiHarness;

namespace {

constexpr Color kLogBackground = 0xdedb;
constexpr Color kLogText = 0x5acb;
// As the quick test creates its log box.
constexpr unsigned kLogStyle =
    QorEdit::ES_OWN_BACKGROUND | kLogUnreadBit25 | kLogUnreadBit22 | kLogUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE;
static_assert(kLogStyle == 0x12480006);

std::vector<int> s_chars;

class Window : public MainWndBase {
public:
    int onDrawBackground(DC& dc, const Rect& rect, WndBase*) override
    {
        dc.fillRect(rect, 0x7baf);
        return 0;
    }
};

class RecordingEdit : public QorEdit {
public:
    int onChar(int ch) override
    {
        s_chars.push_back(ch);
        return 0;
    }
};

// A log box of `rows` text rows at (320, 70), as wide as the quick test's.
class EditLogTest : public ::testing::Test {
protected:
    void SetUp() override { window->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101); }
    RecordingEdit* makeBox(int rows, unsigned style = kLogStyle)
    {
        auto* box = new RecordingEdit;
        int height = rows * Font::defaultFont()->lineHeight() + 8;  // the edit's margins: 4 above, 4 below
        EXPECT_EQ(box->create(window, Rect(320, 70, 800, 70 + height), style), 0);
        box->setScrollBarWidth(20);
        box->setEditBGColor(kLogBackground);
        box->setTextColor(kLogText);
        area = box->windowRect();
        return box;
    }

    GuiHarness<> gui;
    Window* window = new Window;
    Rect area;
};

std::string gbkRun(const char* pair, int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i) text += pair;
    return text;
}

}  // namespace

TEST(LogTextLength, CutsToTheBufferOnACharacterBoundary)
{
    const std::string ascii(1023, 'x');            // what vsnprintf leaves of 2000 characters
    const std::string pairs = gbkRun("\xC4\xDA", 511) + "x";  // 1022 bytes of pairs
    const std::string shifted = "x" + gbkRun("\xC4\xDA", 511);  // a pair over the 1022nd byte
    struct Case {
        const char* what;
        const std::string& text;
        int formatted;
        int length;
    } cases[] = {
        {"short", ascii, 3, 3},
        {"an error", ascii, -1, 0},
        {"empty", ascii, 0, 0},
        {"longer than the buffer", ascii, 2000, 1022},
        {"exactly full", ascii, 1022, 1022},
        {"pairs that end at the cut", pairs, 1500, 1022},
        {"a pair across the cut", shifted, 1500, 1021},
        {"a lone lead byte at the end", shifted, 4, 3},
        {"pairs that fit", shifted, 5, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(logTextLength(c.text.c_str(), c.formatted), c.length) << c.what;
}

TEST_F(EditLogTest, EachMessageIsOneLineConvertedFromGbk)
{
    RecordingEdit* box = makeBox(8);
    EditLog log(box);
    log.Message("%s", "abc");
    EXPECT_EQ(box->getText(), "abc\n");
    log.Message("%s", "\xC4\xDA\xB2\xBF");
    EXPECT_EQ(box->getText(), "abc\n内部\n");
    log.Message("%s", "100%d of \xAA\xA1");  // outside text shows as it is; a pair without a mapping as '?'
    EXPECT_EQ(box->getText(), "abc\n内部\n100%d of ?\n");
    log.Message("%d%%", 40);
    EXPECT_EQ(box->getText(), "abc\n内部\n100%d of ?\n40%\n");
    gui.settle();
    testsupport::keepSnapshot(gui.frame(), "logbox");
}

TEST_F(EditLogTest, LongMessagesAreCutToTheBufferAndKeepTheirLineBreak)
{
    RecordingEdit* box = makeBox(8);
    EditLog log(box);
    log.Message("%s", std::string(2000, 'x').c_str());
    EXPECT_EQ(box->getText(), std::string(1022, 'x') + "\n");

    // "a" and 600 times 内: the cut would split the 511th character, so it ends after the 510th.
    box->setText("");
    log.Message("%s", ("a" + gbkRun("\xC4\xDA", 600)).c_str());
    log.Message("next");
    std::string shown = "a";
    for (int i = 0; i < 510; ++i) shown += "内";
    EXPECT_EQ(box->getText(), shown + "\nnext\n");
}

TEST_F(EditLogTest, TheNinthLineScrollsTheNewestLineToTheBottomAndIsShownAtOnce)
{
    RecordingEdit* box = makeBox(8);
    EditLog log(box);
    gui.settle();
    const int lineHeight = Font::defaultFont()->lineHeight();
    Rect lastRow(area.left, area.top + 4 + 7 * lineHeight, area.right - 20, area.top + 4 + 8 * lineHeight);
    for (int i = 1; i <= 8; ++i) log.Message("line %d", i);
    EXPECT_EQ(box->getTopLine(), 0);
    // No loop step ran: the sink repainted the box itself.
    EXPECT_GT(testsupport::colourCount(gui.frame(), lastRow, kLogText), 10);

    log.Message("line 9");
    int first = 0, last = 0;
    box->visibleLines(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 9);  // rows 1 to 8: line 9 is the bottom one
    EXPECT_GT(testsupport::colourCount(gui.frame(), lastRow, kLogText), 10);

    // A taller box scrolls only once its rows are full.
    box->destroy();
    RecordingEdit* tall = makeBox(11);
    EditLog tallLog(tall);
    for (int i = 1; i <= 11; ++i) tallLog.Message("line %d", i);
    EXPECT_EQ(tall->getTopLine(), 0);
    tallLog.Message("line 12");
    EXPECT_EQ(tall->getTopLine(), 1);
}

TEST_F(EditLogTest, TheBoxFillsItsOwnBackgroundAndADisabledBoxIsCoveredGrey)
{
    RecordingEdit* own = makeBox(3);
    EditLog(own).Message("abc");
    gui.settle();
    EXPECT_EQ(gui.pixel(area.left, area.top), kLogBackground);
    EXPECT_EQ(gui.pixel(area.right - 1, area.bottom - 1), kLogBackground);
    EXPECT_GT(testsupport::colourCount(gui.frame(), area, kLogText), 10);

    // The own-background style starts white on black.
    auto* fresh = new QorEdit;
    fresh->create(window, Rect(0, 300, 300, 400), QorEdit::ES_OWN_BACKGROUND | WS_VISIBLE);
    fresh->setText("abc");
    gui.settle();
    EXPECT_EQ(gui.pixel(0, 300), 0x0000);
    EXPECT_GT(testsupport::colourCount(gui.frame(), Rect(0, 300, 300, 400), 0xffff), 10);

    RecordingEdit* disabled = makeBox(3, kLogStyle | WS_DISABLED);
    disabled->moveWindow(Rect(320, 300, 800, 380));
    EditLog(disabled).Message("abc");
    gui.settle();
    Rect cover(322, 302, 798, 378);
    EXPECT_EQ(testsupport::colourCount(gui.frame(), cover, QorEdit::kDisabledCover), cover.width() * cover.height());
    EXPECT_EQ(gui.pixel(321, 301), kLogBackground);  // the 2-pixel border
    EXPECT_EQ(gui.pixel(798, 378), kLogBackground);
}

TEST_F(EditLogTest, PrintableKeysArePostedToTheBoxAsCharacters)
{
    RecordingEdit* box = makeBox(3);
    box->setFocus();
    s_chars.clear();
    for (int key : {int{'a'}, int{' '}, int{'~'}, int{VK_Select}, int{VK_Up}, 0x7f, int{VK_Power}}) gui.key(key);
    EXPECT_EQ(s_chars, (std::vector<int>{'a', ' ', '~'}));
}
