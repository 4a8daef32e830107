// Faults the quick test window must not have: a question's answer lost or given to another item, a
// box closed without an answer locking the screen, a re-test that never runs, garbled names, report
// texts leaked or freed twice, children used before they exist, the application used after it went.
#include "quicktest_fixture.h"

#include "heap_usage.h"

#include <cstring>

using quicktest::ItemScript;
using testsupport::GuiHarness;

namespace {

class QuickTestMends : public quicktest::QuickTestFixture {};

const std::vector<int> kPass{TEST_PASSED};
const std::vector<int> kAsk{TEST_ASK};

}  // namespace

// A window created visible is activated inside create(), before its children exist; the two
// operations that activation and failures reach must cope with that.
TEST_F(QuickTestMends, TheLabelsOperationsCopeWithChildrenNotMadeYet)
{
    QuickTestWnd notCreated;
    notCreated.labelResult();
    notCreated.resultFails();

    start({{"A", kPass}});
    EXPECT_EQ(status(), "");
    advance(50);
    EXPECT_EQ(status(), "A: 成功");
}

TEST_F(QuickTestMends, ARetestKeepsItsTimerSoTheItemRunsAgainAndNoTimerIsLeftBehind)
{
    start({{"A", {TEST_FAILED, TEST_FAILED, TEST_PASSED}}}, "[autorun]\nrunall=0\n");
    advance(50);
    for (int retest = 1; retest <= 2; ++retest) {
        ASSERT_EQ(boxText(), "A失败,是否要重新测试？") << retest;
        answer(true);
        advance(50);
        EXPECT_EQ(runs.size(), static_cast<size_t>(retest + 1));
    }
    EXPECT_EQ(result(0), RESULT_PASS);
    EXPECT_EQ(boxText(), "全部测试通过！");
    key(VK_Select);
    advance(1000);
    EXPECT_TRUE(noTimers()) << "a timer that nobody owns wakes the loop for ever";
}

// A row chosen by hand while the run timer is pending asks its question; the timer must not start
// the next item, whose own question would take the answer.
TEST_F(QuickTestMends, TheRunTimerStartsNothingWhileAQuestionWaits)
{
    start({{"A", kPass}, {"B", kAsk}, {"C", kAsk}});
    tapRow(2);
    ASSERT_EQ(boxText(), "C: 请确定此功能是否OK?");
    advance(1000);
    EXPECT_EQ(runs, std::vector<int>{2});
    EXPECT_EQ(boxText(), "C: 请确定此功能是否OK?");

    answer(true);
    EXPECT_EQ(result(2), RESULT_PASS);
    EXPECT_EQ(result(1), RESULT_UNTESTED);
    advance(50);  // the answer schedules the run again: B, the index after the one run first
    EXPECT_EQ(runs, (std::vector<int>{2, 1}));
    EXPECT_EQ(boxText(), "B: 请确定此功能是否OK?");
}

// While a question waits, a test-finished message (a datagram "3@..." from any process, or a late one
// from the test that went on by itself) neither starts an item nor frees the rows; the answer
// still reaches the item asked about.
TEST_F(QuickTestMends, ATestFinishedMessageDoesNotEndTheWaitForAnAnswer)
{
    for (bool fromTheRunningTest : {false, true}) {
        SCOPED_TRACE(fromTheRunningTest ? "from the test that runs on" : "a datagram");
        // X goes on by itself, so the run timer starts Y, which asks.
        restart({{"X", {TEST_PENDING}, true}, {"Y", kAsk}, {"Z", kAsk}});
        advance(100);
        ASSERT_EQ(boxText(), "Y: 请确定此功能是否OK?");
        if (fromTheRunningTest) items[0]->setResult(RESULT_PASS);
        postFinished(fromTheRunningTest ? 0 : 99);
        advance(1000);
        tapRow(2);
        EXPECT_EQ(runs, (std::vector<int>{0, 1}));
        EXPECT_EQ(boxText(), "Y: 请确定此功能是否OK?");

        answer(false);
        EXPECT_EQ(result(1), RESULT_FAIL);
        EXPECT_EQ(result(2), RESULT_UNTESTED);
        advance(50);  // with "runall" the run goes on after the failure
        EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
    }
}

// The same for the re-test question: one question, and its answer re-tests the item that failed,
// even when the operator touched another row while the box was up.
TEST_F(QuickTestMends, TheRetestQuestionWaitsAlike)
{
    start({{"X", {TEST_PENDING}, true}, {"Y", {TEST_FAILED, TEST_PASSED}}, {"Z", kPass}}, "[autorun]\nrunall=0\n");
    advance(100);
    QuickTestBox* question = box();
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->text(), "Y失败,是否要重新测试？");
    items[0]->setResult(RESULT_PASS);
    postFinished();
    tapRow(2);
    advance(1000);
    EXPECT_EQ(box(), question);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));

    answer(true);
    EXPECT_EQ(box(), nullptr) << "a second question was left behind";
    advance(50);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(result(1), RESULT_PASS);
}

// A question closed without an answer, by VK_Escape or its time-out, ends the wait as if cancelled:
// the item keeps its result and its row can be chosen again.
TEST_F(QuickTestMends, AQuestionClosedWithoutAnAnswerDoesNotLockTheScreen)
{
    struct Case {
        const char* what;
        std::vector<int> codes;
        const char* question;
        bool escape;  // else the time-out
        int keptResult;
    } cases[] = {
        {"confirmation, VK_Escape", {TEST_ASK}, "A: 请确定此功能是否OK?", true, RESULT_UNTESTED},
        {"confirmation, time-out", {TEST_ASK}, "A: 请确定此功能是否OK?", false, RESULT_UNTESTED},
        {"re-test, VK_Escape", {TEST_FAILED}, "A失败,是否要重新测试？", true, RESULT_FAIL},
        {"re-test, time-out", {TEST_FAILED}, "A失败,是否要重新测试？", false, RESULT_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart({{"A", c.codes}, {"B", kPass}}, "[autorun]\nrunall=0\n");
        advance(50);
        ASSERT_EQ(boxText(), c.question);
        if (c.escape) {
            key(VK_Escape);
        } else {
            box()->setTimeOut(10000);
            advance(10000);
        }
        ASSERT_EQ(box(), nullptr);
        EXPECT_FALSE(wnd->waitingForAnswer());
        EXPECT_EQ(result(0), c.keptResult);
        tapRow(0);
        EXPECT_EQ(runs, (std::vector<int>{0, 0}));
        EXPECT_EQ(boxText(), c.question);
    }
}

// Names come in GBK and are kept in UTF-8; the texts around them are GBK constants converted on
// their own, so that a name is never read as GBK a second time.
TEST_F(QuickTestMends, TextsAroundANonAsciiNameKeepTheName)
{
    start({{"内部储存", {TEST_FAILED, TEST_ASK, TEST_PASSED}}}, "[autorun]\nrunall=0\n");
    advance(50);
    EXPECT_EQ(status(), "内部储存: 失败");
    EXPECT_EQ(boxText(), "内部储存失败,是否要重新测试？");
    answer(false);
    EXPECT_EQ(boxText(), "内部储存测试失败!");
    key(VK_Select);
    tapRow(0);
    EXPECT_EQ(status(), "内部储存:");
    EXPECT_EQ(boxText(), "内部储存: 请确定此功能是否OK?");
    answer(true);
    EXPECT_EQ(status(), "内部储存: 成功");
}

// Reports that carry a text reach window 101 in mode 6 as in mode 7: each text is released once,
// whatever its type (a double release stops the program, under the sanitizers or in malloc).
TEST_F(QuickTestMends, ReportTextsAreReleasedOnce)
{
    start({{"A", {TEST_PENDING}}});
    advance(50);
    auto flood = [&] {
        for (int i = 0; i < 500; ++i) {
            LUMOMessage msg;
            msg.target = wnd;
            msg.id = MSG_AUTORUN;
            msg.param1 = i % 6;
            msg.text = strdup(std::string(900, 'x').c_str());
            gui.app().addMsg(msg);
        }
        gui.settle();
    };
    flood();
    size_t before = testsupport::heapInUse();
    flood();
    EXPECT_LT(testsupport::heapInUse(), before + 100 * 500) << "report texts were kept";
}

// The program's main window is deleted when the runtime ends, after the application object: its
// destructor deletes its items and uses nothing of the application.
TEST(QuickTestWndEnd, TheWindowGoesAfterTheApplicationWithoutUsingIt)
{
    testsupport::TempDir work;
    testsupport::ScopedCwd cwd{work.path()};
    std::vector<int> runs;
    int deletions = 0;
    {
        GuiHarness<> gui;
        auto* wnd = new QuickTestWnd([&](TestList& list) {
            for (int i = 0; i < 3; ++i) list.add(new quicktest::ScriptedItem(i, {"A", kAsk}, runs, deletions));
        });
        testsupport::StdoutCapture quiet;
        wnd->create();
        wnd->showWindow(true);
        gui.advance(50);  // a question is up, its box above the window
    }
    EXPECT_EQ(runs, std::vector<int>{0});
    EXPECT_EQ(deletions, 3);
}
