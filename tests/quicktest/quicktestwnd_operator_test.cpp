// An operator who does not follow the script: rows touched while an item runs or a question is up,
// a question closed without an answer, test-finished messages at the wrong time. The results
// record and the rows must agree with what the run control says, and the run must never stop
// without saying so.
#include "quicktest_fixture.h"

using namespace testsupport::screen;
using quicktest::ItemScript;

namespace {

const char* const kRecordedRunAll = "[autorun]\nrunall=1\n[report]\npath=results.jsonl\n";
const char* const kRecordedOneByOne = "[autorun]\nrunall=0\n[report]\npath=results.jsonl\n";

const std::vector<int> kPass{TEST_PASSED};
const std::vector<int> kAsk{TEST_ASK};
const std::vector<int> kPending{TEST_PENDING};

class QuickTestOperator : public quicktest::QuickTestFixture {
protected:
    // The device's root, so that the record's identity is never read from the machine's own /sys.
    testsupport::DeviceRoot root;
};

}  // namespace

// A test that ends later is judged on the item that ran it, whatever row the operator touched
// meanwhile: the touch does not even move the highlight while the item runs.
TEST_F(QuickTestOperator, ATestThatEndsLaterIsJudgedOnItsOwnItemWhateverRowWasTouched)
{
    start({{"A", kPass}, {"K", kPending}, {"N", kPass}}, kRecordedOneByOne);
    advance(100);
    ASSERT_EQ(status(), "K:");
    tapRow(2);
    EXPECT_EQ(wnd->grid().getSelected(), 1);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));

    items[1]->setResult(RESULT_FAIL);  // the key test's time-out
    postFinished();
    EXPECT_EQ(status(), "K: 失败");
    EXPECT_EQ(boxText(), "K失败,是否要重新测试？");
    EXPECT_EQ(result(2), RESULT_UNTESTED);
    EXPECT_EQ(rowColour(1), kRed);
    EXPECT_EQ(recorded("item2"), "failed");
    EXPECT_EQ(recorded("item3"), "");
    answer(false);
    EXPECT_EQ(verdict(), "测试失败!");
}

// With "runall" the failure of a test that ended later shows the verdict as any failure does.
TEST_F(QuickTestOperator, ALateFailureShowsTheVerdictWithRunAll)
{
    start({{"K", kPending}, {"N", kPass}}, kRecordedRunAll);
    advance(50);
    items[0]->setResult(RESULT_FAIL);
    postFinished();
    EXPECT_EQ(verdict(), "测试失败!");
    advance(50);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
}

// A test-finished message when no item waits for one changes nothing: the run timer is not put
// off, so a process that sends "3@..." every 30 ms does not hold the run up.
TEST_F(QuickTestOperator, StrayTestFinishedMessagesNeitherJudgeNorStallTheRun)
{
    start({{"A", kPass}, {"B", kPass}, {"C", kPass}}, kRecordedRunAll);
    for (int ms = 0; ms < 150; ms += 30) {
        postFinished(7);
        advance(30);
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(verdict(), "全部测试通过！");
    EXPECT_EQ(work.read("results.jsonl").find("\"attempt\":2"), std::string::npos);
}

// A test-finished message that comes while another item's question is up is acted on after the
// answer: the item that ended keeps its result, and its re-test question follows.
TEST_F(QuickTestOperator, ATestFinishedDuringAnotherQuestionIsActedOnAfterTheAnswer)
{
    // X goes on by itself, so the run timer starts Y, which asks.
    start({{"X", kPending, true}, {"Y", kAsk}, {"Z", kPass}}, kRecordedOneByOne);
    advance(100);
    ASSERT_EQ(boxText(), "Y: 请确定此功能是否OK?");
    items[0]->setResult(RESULT_FAIL);
    postFinished();
    EXPECT_EQ(boxText(), "Y: 请确定此功能是否OK?");
    EXPECT_EQ(recorded("item1"), "");

    answer(true);
    EXPECT_EQ(result(1), RESULT_PASS);
    EXPECT_EQ(recorded("item1"), "failed");
    EXPECT_EQ(rowColour(0), kRed);
    EXPECT_EQ(boxText(), "X失败,是否要重新测试？");
    advance(1000);
    EXPECT_EQ(runs, (std::vector<int>{0, 1})) << "the re-test question holds the run";
}

// While a question is up the list does not move under the box, and "下一项" starts nothing.
TEST_F(QuickTestOperator, TapsUnderAQuestionMoveNothing)
{
    start({{"A", kAsk}, {"B", kPass}, {"C", kPass}});
    advance(50);
    ASSERT_EQ(boxText(), "A: 请确定此功能是否OK?");
    for (int row = 1; row < 3; ++row) {
        tapRow(row);
        EXPECT_EQ(wnd->grid().getSelected(), 0);
    }
    tapNext();
    EXPECT_EQ(runs, std::vector<int>{0});
    answer(true);
    EXPECT_EQ(result(0), RESULT_PASS);
}

// A question closed without an answer says so on the status line, in the colour that asks for the
// operator, and stops the run until the row is chosen. An item that set its result to "ask" when
// it started gets its last judgement back, so that its row and the record still agree.
TEST_F(QuickTestOperator, AQuestionClosedWithoutAnAnswerSaysTheItemWasNotJudged)
{
    ItemScript asks{"A", kAsk};
    asks.onRun = [this] { items[0]->setResult(TEST_ASK); };
    for (bool runAll : {true, false}) {
        SCOPED_TRACE(runAll ? "runall" : "one by one");
        restart({asks, {"B", kPass}}, runAll ? kRecordedRunAll : kRecordedOneByOne);
        advance(50);
        key(VK_Escape);
        EXPECT_EQ(status(), "A: 未判定,请点选此项");
        EXPECT_EQ(textColour(wnd->statusLabel()), 0) << "neither green, red nor white";
        EXPECT_GT(pixelsOf(wnd->statusLabel().windowRect(), kYellow), 20);
        EXPECT_EQ(rowColour(0), kDarkGrey);
        advance(1000);
        EXPECT_EQ(runs, std::vector<int>{0}) << "the run stays stopped";

        // Passed, then run again and closed unanswered: it stays passed, on the screen and in the record.
        tapRow(0);
        answer(true);
        ASSERT_EQ(recorded("item1"), "passed");
        key(VK_Select);  // the all-passed box, if B has run
        tapRow(0);
        ASSERT_EQ(boxText(), "A: 请确定此功能是否OK?");
        key(VK_Escape);
        EXPECT_EQ(result(0), RESULT_PASS);
        EXPECT_EQ(rowColour(0), kGreen);
        EXPECT_EQ(recorded("item1"), "passed");
        EXPECT_EQ(status(), "A: 未判定,请点选此项");
    }
}

// A run that went through its list with an item left unjudged says which one to choose.
TEST_F(QuickTestOperator, ARunThatEndsWithAnUnjudgedItemNamesIt)
{
    start({{"A", kPass}, {"B", {TEST_STARTED}, true}, {"C", kPass}});
    advance(1000);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(status(), "B: 未判定,请点选此项");
    EXPECT_EQ(verdict(), "");
    EXPECT_TRUE(noTimers());
}
