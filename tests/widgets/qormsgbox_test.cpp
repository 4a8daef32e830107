// The message box: its size and place for short and long messages, its buttons by style, the
// answers it sends (keys, taps, time-out, no owner, an owner that is gone) and what it looks like.
#include "gui_harness.h"
#include "recording_window.h"
#include "widget_pixels.h"

#include "lumo/font.h"
#include "lumo/keys.h"
#include "lumo/text.h"
#include "widgets/qormsgbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::colourBounds;
using testsupport::colourCount;
using testsupport::GuiHarness;
using testsupport::RecordingWindow;

namespace {

constexpr Color kOwnerColor = 0x7baf;
constexpr Color kButtonColor = 0x5d5d;
constexpr Color kWhite = 0xffff;
constexpr unsigned kQuestion = PmpMsgBox::MB_QUESTION;
constexpr unsigned kNotice = PmpMsgBox::MB_NOTICE;
constexpr unsigned kNoOnly = 0x20000 | PmpMsgBox::MB_NO_ONLY;
constexpr unsigned kNoStyleBit = 0x20000;
constexpr int kYes = 110, kNo = 111;  // the quick test's confirmation answers
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;  // as the screens' windows

// A message `width` pixels wide in the font the box measures with ("title"): Chinese characters
// topped up with ASCII ones.
std::string textOfWidth(int width)
{
    Font& font = *Font::getFont(LogFont("title", -1));
    const int cjk = font.advance(0x6D4B);  // 测
    std::string text;
    int rest = width;
    while (rest - cjk >= 3 * cjk) {
        text += "测";
        rest -= cjk;
    }
    // The rest from printable ASCII characters: the fewest that add up to it exactly.
    std::vector<std::string> best(rest + 1);
    std::vector<bool> reached(rest + 1, false);
    reached[0] = true;
    for (int w = 1; w <= rest; ++w)
        for (char c = '!'; c <= '~'; ++c) {
            int a = font.advance(static_cast<unsigned char>(c));
            if (a > 0 && a <= w && reached[w - a] && (!reached[w] || best[w - a].size() + 1 < best[w].size())) {
                best[w] = best[w - a] + c;
                reached[w] = true;
            }
        }
    EXPECT_TRUE(reached[rest]) << width;
    text += best[rest];
    EXPECT_EQ(text::measure(font, text.data(), text.data() + text.size()), width);
    return text;
}

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner->create(Rect(0, 0, 800, 480), kWindowStyle, 101);
        gui.settle();
    }

    // A box as the quick test shows it: answers 110 and 111, its colours, shown.
    PmpMsgBox* show(unsigned style, const char* text, WndBase* to, bool quickTestColours = true)
    {
        auto* box = new PmpMsgBox(false);
        EXPECT_EQ(box->create(to, style, text), 0);
        box->setCommandId(PMP_EVENT_YES, kYes);
        box->setCommandId(PMP_EVENT_NO, kNo);
        if (quickTestColours) box->setColor(0x8c71, 0x5d5d);
        box->showWindow(true);
        gui.settle();
        return box;
    }
    PmpMsgBox* show(unsigned style, const char* text = "请确定此功能是否OK?") { return show(style, text, owner); }
    bool isUp(PmpMsgBox* box) { return gui.app().isWindow(box); }

    GuiHarness<> gui;
    // The quick test window's stand-in: the whole screen, and the commands it receives.
    RecordingWindow* owner = new RecordingWindow(kOwnerColor);
};

// The buttons of a 300 x 170 box at (250, 155): "是" left and "否" right of the middle for a
// question, "是" in the middle for a notice.
const Point kQuestionYes{348, 288}, kQuestionNo{458, 288}, kNoticeYes{403, 288};

}  // namespace

TEST_F(MsgBoxTest, TheBoxFitsItsMessageAndSitsInTheMiddleOfTheScreen)
{
    const std::string w380 = textOfWidth(380), w600 = textOfWidth(600);
    struct Case {
        const char* what;
        unsigned style;
        const char* text;
        Rect box;
        Rect yes;  // on the screen; empty when hidden
        Rect no;
        bool wraps;
    } cases[] = {
        {"short question", kQuestion, "OK?", Rect(250, 155, 550, 325), Rect(303, 272, 393, 305),
         Rect(413, 272, 503, 305), false},
        {"no text", kNotice, nullptr, Rect(250, 155, 550, 325), Rect(358, 272, 448, 305), Rect(), false},
        {"380 pixels", kNotice, w380.c_str(), Rect(200, 155, 600, 325), Rect(358, 272, 448, 305), Rect(), false},
        {"600 pixels", kQuestion, w600.c_str(), Rect(150, 130, 650, 350), Rect(303, 297, 393, 330),
         Rect(413, 297, 503, 330), true},
        // "否" keeps its place right of the middle; the box cuts it off at its edge.
        {"no only", kNoOnly, "OK?", Rect(250, 155, 550, 325), Rect(), Rect(468, 272, 550, 305), false},
        {"no style bit", kNoStyleBit, "OK?", Rect(250, 155, 550, 325), Rect(358, 272, 448, 305),
         Rect(468, 272, 550, 305), false},
    };
    for (const Case& c : cases) {
        // The default colours: the frame is not the buttons' colour.
        PmpMsgBox* box = show(c.style, c.text, owner, false);
        EXPECT_EQ(box->windowRect(), c.box) << c.what;
        EXPECT_EQ(gui.pixel(c.box.left, c.box.top), 0x03D9) << c.what;
        EXPECT_EQ(gui.pixel(c.box.left + 4, c.box.top + 4), 0x18E3) << c.what;
        EXPECT_EQ(gui.pixel(c.box.left - 1, c.box.top), kOwnerColor) << c.what;
        // Each button shown where it belongs, and nothing of a hidden one.
        for (const Rect& button : {c.yes, c.no}) {
            if (button.isEmpty()) continue;
            Rect near = button;
            near.shrink(-8, -8);
            EXPECT_EQ(colourBounds(gui.frame(), near.intersect(c.box), kButtonColor), button) << c.what;
        }
        Rect both = c.yes;
        both |= c.no;
        EXPECT_EQ(colourBounds(gui.frame(), c.box, kButtonColor), both) << c.what;

        // The message: one line, or wrapped over several in the wide box.
        Rect label(c.box.left + 10, c.box.top + 45, c.box.right - 4, c.box.bottom - 80);
        Rect ink = colourBounds(gui.frame(), label, kWhite);
        EXPECT_EQ(ink.isEmpty(), c.text == nullptr) << c.what;
        if (c.text) {
            EXPECT_EQ(ink.height() > Font::defaultFont()->lineHeight(), c.wraps) << c.what;
        }
        box->destroy();
        gui.settle();
    }
}

TEST_F(MsgBoxTest, AnswersGoToTheOwnerAsTheFocusedButtonsCommand)
{
    struct Case {
        const char* what;
        unsigned style;
        std::function<void(PmpMsgBox*)> act;
        std::vector<int> commands;
        bool closes;
    } cases[] = {
        {"question: 否 has the focus", kQuestion, [&](PmpMsgBox*) { gui.key(VK_Select); }, {kNo}, true},
        {"question: tap 是", kQuestion, [&](PmpMsgBox*) { gui.tap(kQuestionYes.x, kQuestionYes.y); }, {kYes}, true},
        {"question: tap 否", kQuestion, [&](PmpMsgBox*) { gui.tap(kQuestionNo.x, kQuestionNo.y); }, {kNo}, true},
        {"question: arrow to 是", kQuestion, [&](PmpMsgBox*) { gui.key(VK_Left), gui.key(VK_Select); }, {kYes}, true},
        {"question: 是 selected", kQuestion, [&](PmpMsgBox* b) { b->setSelected(0), gui.key(VK_Select); }, {kYes}, true},
        {"question: escape", kQuestion, [&](PmpMsgBox*) { gui.key(VK_Escape); }, {}, true},
        {"question: other keys", kQuestion, [&](PmpMsgBox*) { gui.key('a'), gui.key(VK_Menu); }, {}, false},
        {"question: a tap on the message", kQuestion, [&](PmpMsgBox*) { gui.tap(400, 220); }, {}, false},
        {"notice: 是 has the focus", kNotice, [&](PmpMsgBox*) { gui.key(VK_Select); }, {kYes}, true},
        {"notice: tap 是", kNotice, [&](PmpMsgBox*) { gui.tap(kNoticeYes.x, kNoticeYes.y); }, {kYes}, true},
        {"notice: escape", kNotice, [&](PmpMsgBox*) { gui.key(VK_Escape); }, {}, true},
    };
    for (const Case& c : cases) {
        owner->commands.clear();
        PmpMsgBox* box = show(c.style);
        c.act(box);
        EXPECT_EQ(owner->commands, c.commands) << c.what;
        EXPECT_EQ(isUp(box), !c.closes) << c.what;
        if (isUp(box)) box->destroy();
        gui.settle();
        EXPECT_EQ(gui.app().getTopWnd(), owner) << c.what;
        EXPECT_EQ(gui.pixel(400, 240), kOwnerColor) << c.what;  // the box is gone from the screen
    }
}

TEST_F(MsgBoxTest, AKeyAndATapInOneStepAnswerOnce)
{
    testsupport::TestPointer pointer;
    auto tap = [&](Point at) {
        MousePoint p;
        p.x = static_cast<int16_t>(at.x);
        p.y = static_cast<int16_t>(at.y);
        pointer.addPoint(p, true);
        pointer.addPoint(p, false);
    };
    for (bool keyFirst : {true, false}) {
        owner->commands.clear();
        PmpMsgBox* box = show(kQuestion);
        if (keyFirst) gui.rt().deliverKeyEvent(VK_Select, KEYFLAG_DOWN);
        tap(kQuestionYes);
        if (!keyFirst) gui.rt().deliverKeyEvent(VK_Select, KEYFLAG_DOWN);
        gui.settle();
        EXPECT_EQ(owner->commands.size(), 1u) << keyFirst;
        EXPECT_FALSE(isUp(box));
    }
}

TEST_F(MsgBoxTest, TheTimeOutClosesTheBoxWithoutAnAnswer)
{
    PmpMsgBox* box = show(kQuestion);
    EXPECT_EQ(box->setTimeOut(10000), 0);
    gui.advance(5000);
    box->setTimeOut(10000);  // starts again
    gui.advance(9999);
    EXPECT_TRUE(isUp(box));
    gui.advance(1);
    EXPECT_FALSE(isUp(box));
    EXPECT_TRUE(owner->commands.empty());

    // An answered box takes its time-out with it.
    box = show(kQuestion);
    box->setTimeOut(10000);
    gui.key(VK_Select);
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
    gui.advance(20000);
    EXPECT_EQ(owner->commands, std::vector<int>{kNo});
}

TEST_F(MsgBoxTest, WithoutAnOwnerOrWithAnOwnerThatIsGoneAnswersGoNowhere)
{
    PmpMsgBox* box = show(kQuestion, "?", nullptr);
    gui.tap(kQuestionYes.x, kQuestionYes.y);
    EXPECT_FALSE(isUp(box));

    // Its owner is deleted, or only destroyed, while the box is up: the answer is dropped (under the
    // sanitizers, a message to the deleted window would fail the test).
    auto* gone = new RecordingWindow(kOwnerColor);
    gone->create(Rect(0, 0, 800, 480), kWindowStyle, 102);
    gone->setAutoDelete(true);
    box = show(kQuestion, "?", gone);
    gone->destroy();
    gui.settle();  // the layer deletes it
    gui.key(VK_Select);
    EXPECT_FALSE(isUp(box));

    auto* destroyed = new RecordingWindow(kOwnerColor);
    destroyed->create(Rect(0, 0, 800, 480), kWindowStyle, 102);
    destroyed->setAutoDelete(true);
    box = show(kQuestion, "?", destroyed);
    destroyed->destroy();
    gui.key(VK_Select);
    EXPECT_FALSE(isUp(box));
    EXPECT_TRUE(owner->commands.empty());
}

TEST_F(MsgBoxTest, CaptionsOfHiddenButtonsAndUnknownEventsAreRefused)
{
    struct Case {
        unsigned style;
        int yes, no;  // setBtnText's results
    } cases[] = {{kQuestion, 0, 0}, {kNotice, 0, -1}, {kNoOnly, -1, 0}, {kNoStyleBit, 0, 0}};
    for (const Case& c : cases) {
        PmpMsgBox* box = show(c.style);
        EXPECT_EQ(box->setBtnText(PMP_BTN_YES, "好"), c.yes) << c.style;
        EXPECT_EQ(box->setBtnText(PMP_BTN_NO, "不"), c.no) << c.style;
        EXPECT_EQ(box->setCommandId(static_cast<PmpMsgBoxEvent>(2), 1), -1);
        EXPECT_EQ(box->setCommandId(static_cast<PmpMsgBoxEvent>(-1), 1), -1);
        box->destroy();
        gui.settle();
    }

    // A new caption and a new message show at once.
    PmpMsgBox* box = show(kQuestion);
    Rect yes(303, 272, 393, 305), message(260, 200, 546, 245);
    int captionInk = colourCount(gui.frame(), yes, kWhite);
    int messageInk = colourCount(gui.frame(), message, kWhite);
    box->setBtnText(PMP_BTN_YES, "确定是的");
    box->setText("好");
    gui.settle();
    EXPECT_GT(colourCount(gui.frame(), yes, kWhite), captionInk);
    EXPECT_LT(colourCount(gui.frame(), message, kWhite), messageInk);
    EXPECT_GT(colourCount(gui.frame(), message, kWhite), 0);
}

TEST_F(MsgBoxTest, MisuseStopsTheProgram)
{
    PmpMsgBox* box = show(kQuestion);
    EXPECT_DEATH(box->setBtnText(PMP_BTN_YES, nullptr), "qormsgbox: setBtnText: check \"text\"");
}

TEST(MsgBoxScreen, ANarrowScreenStopsTheProgram)
{
    auto narrow = [](const char* display) {
        GuiHarness<> gui(display);
        PmpMsgBox* box = new PmpMsgBox(false);
        box->create(nullptr, kQuestion, "OK?");
        return box->windowRect();
    };
    EXPECT_DEATH(narrow("headless:300x480"), "qormsgbox: create: check \"rc.right > 300\"");
    EXPECT_EQ(narrow("headless:301x480"), Rect(0, 155, 301, 325));
}

// Every kind of box the quick test shows, with its Chinese text: kept as pictures to look at.
TEST_F(MsgBoxTest, SnapshotsOfEachKind)
{
    struct Case {
        const char* name;
        unsigned style;
        const char* text;
    } cases[] = {
        {"msgbox-confirm", kQuestion, "test2: 请确定此功能是否OK?"},
        {"msgbox-retest", kQuestion, "照相机失败,是否要重新测试？"},
        {"msgbox-failed", kNotice, "照相机测试失败!"},
        {"msgbox-all-passed", kNotice, "全部测试通过！"},
        {"msgbox-long", kQuestion, "LCD屏: 请确定此功能是否OK? 屏幕上的红、绿、蓝、白、黑五种颜色是否都显示正常，没有坏点和亮线?"},
        {"msgbox-no-only", kNoOnly, "按键测试"},
    };
    for (const Case& c : cases) {
        PmpMsgBox* box = show(c.style, c.text);
        Rect r = box->windowRect();
        EXPECT_EQ(gui.pixel(r.left + 3, r.top + 3), 0x5d5d) << c.name;  // the frame
        EXPECT_EQ(gui.pixel(r.left + 4, r.top + 4), 0x8c71) << c.name;
        Rect label(r.left + 10, r.top + 45, r.right - 4, r.bottom - 80);
        EXPECT_GT(colourCount(gui.frame(), label, kWhite), 50) << c.name;
        testsupport::keepSnapshot(gui.frame(), c.name);
        box->destroy();
        gui.settle();
    }
}
