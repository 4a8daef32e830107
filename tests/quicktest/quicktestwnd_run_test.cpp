// The quick test's run control as the operator meets it: the demonstration items, failures with and
// without "runall", re-tests, the verdicts, rows chosen by hand, "下一项", the codes of tests that go
// on by themselves, and "关机" at any time.
#include "quicktest_fixture.h"

#include "quicktest/testitems.h"
#include "widgets/qoredit.h"

using namespace testsupport::screen;
using quicktest::ItemScript;

namespace {

class QuickTestRun : public quicktest::QuickTestFixture {};

const std::vector<int> kPass{TEST_PASSED};
const std::vector<int> kFail{TEST_FAILED};
const std::vector<int> kAsk{TEST_ASK};

std::string autoRunLines(int from, int to)
{
    std::string lines;
    for (int n = from; n <= to; ++n) lines += "auto run " + std::to_string(n) + " \n";
    return lines;
}

}  // namespace

TEST_F(QuickTestRun, TheDemonstrationItemsRunByThemselvesAndAskAboutTheThird)
{
    demoTestItem::resetCounter();
    work.write("config.ini", "[function]\n[autorun]\nrunall=1\n");
    open();
    ASSERT_EQ(wnd->getItemCount(), 5);
    EXPECT_TRUE(wnd->runAll());

    advance(49);
    EXPECT_EQ(printed, "");
    advance(1);
    EXPECT_EQ(printed, "auto run 1 \n");
    EXPECT_EQ(result(0), RESULT_PASS);
    EXPECT_EQ(status(), "test1: 成功");
    EXPECT_EQ(textColour(wnd->statusLabel()), kGreen);
    EXPECT_EQ(wnd->logEdit().getText(), "Test: test1\nTest: waiting test1\nTest: waiting0 ....test1\n");

    // test2 fails: the verdict turns red, and with "runall" no box stops the run.
    advance(50);
    EXPECT_EQ(result(1), RESULT_FAIL);
    EXPECT_EQ(status(), "test2: 失败");
    EXPECT_EQ(verdict(), "测试失败!");
    EXPECT_EQ(textColour(wnd->verdictLabel()), kRed);
    EXPECT_EQ(box(), nullptr);

    // The second test2 asks; its name stays white in the status label until the answer.
    advance(50);
    EXPECT_EQ(boxText(), "test2: 请确定此功能是否OK?");
    EXPECT_EQ(status(), "test2:");
    EXPECT_EQ(textColour(wnd->statusLabel()), kWhite);
    advance(1000);
    EXPECT_EQ(printed, autoRunLines(1, 3));

    answer(true);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(result(2), RESULT_PASS);
    EXPECT_EQ(status(), "test2: 成功");
    advance(100);
    EXPECT_EQ(printed, autoRunLines(1, 5));
    EXPECT_EQ(result(3), RESULT_PASS);
    EXPECT_EQ(result(4), RESULT_FAIL);
    // The last one failed: no all-passed verdict, and the run has ended.
    EXPECT_EQ(verdict(), "测试失败!");
    EXPECT_EQ(box(), nullptr);
    advance(1000);
    EXPECT_EQ(printed, autoRunLines(1, 5));
    EXPECT_TRUE(noTimers());
}

TEST_F(QuickTestRun, WithoutRunAllTheFirstFailureAsksForARetestAndTheRestWaitsForTheOperator)
{
    demoTestItem::resetCounter();
    work.write("config.ini", "[function]\n[autorun]\nrunall=0\n");
    open();
    EXPECT_FALSE(wnd->runAll());
    advance(100);
    EXPECT_EQ(boxText(), "test2失败,是否要重新测试？");
    EXPECT_EQ(verdict(), "");

    answer(false);
    EXPECT_EQ(verdict(), "测试失败!");
    EXPECT_EQ(textColour(wnd->verdictLabel()), kRed);
    EXPECT_EQ(boxText(), "test2测试失败!");
    key(VK_Select);  // the notice's only button
    EXPECT_EQ(box(), nullptr);
    advance(1000);
    EXPECT_EQ(printed, autoRunLines(1, 2));

    // From here on only the operator runs items: "下一项" goes on with the row after the current one.
    // The failure set the sequence back to the failed item, so this run counts 2 again.
    tapNext();
    EXPECT_EQ(boxText(), "test2: 请确定此功能是否OK?");
    answer(true);
    advance(1000);
    EXPECT_EQ(printed, "auto run 1 \nauto run 2 \nauto run 2 \n");
    tapNext();
    tapNext();
    EXPECT_EQ(result(3), RESULT_PASS);
    EXPECT_EQ(boxText(), "test4失败,是否要重新测试？");
    // The failure box comes once only.
    answer(false);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(printed, "auto run 1 \nauto run 2 \nauto run 2 \nauto run 3 \nauto run 4 \n");
}

TEST_F(QuickTestRun, ARetestRunsTheItemAgainAndTheRunGoesOnWhenItPasses)
{
    start({{"A", kPass}, {"B", {TEST_FAILED, TEST_PASSED}}, {"C", kPass}}, "[autorun]\nrunall=0\n");
    advance(100);
    EXPECT_EQ(boxText(), "B失败,是否要重新测试？");
    answer(true);
    advance(49);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
    advance(1);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(result(1), RESULT_PASS);
    advance(50);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(verdict(), "全部测试通过！");
    EXPECT_EQ(textColour(wnd->verdictLabel()), kGreen);
    EXPECT_EQ(boxText(), "全部测试通过！");
}

TEST_F(QuickTestRun, TheAllPassedBoxIsShownOnceAndOnlyWhenTheFailedItemPassedToo)
{
    start({{"A", {TEST_FAILED, TEST_PASSED}}, {"B", kPass}}, "[autorun]\nrunall=0\n");
    advance(50);
    answer(false);  // no re-test
    key(VK_Select);
    tapNext();
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(verdict(), "测试失败!");

    tapRow(0);
    EXPECT_EQ(verdict(), "全部测试通过！");
    EXPECT_EQ(boxText(), "全部测试通过！");
    key(VK_Select);
    // Everything passes again: the verdict stays, the box does not come back.
    tapRow(1);
    tapRow(0);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(verdict(), "全部测试通过！");
    EXPECT_EQ(box(), nullptr);
}

TEST_F(QuickTestRun, NextOnTheLastRowGoesOnWithTheFirst)
{
    start({{"A", kPass}, {"B", kPass}, {"C", kPass}});
    advance(150);
    key(VK_Select);  // the all-passed box
    ASSERT_EQ(wnd->grid().getSelected(), 2);
    tapNext();
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(wnd->grid().getSelected(), 0);
    EXPECT_EQ(printed, autoRunLines(1, 4));
}

// Every run adds one to the index the run timer starts next, whichever item it ran: a row chosen by
// hand does not move the sequence, and an item that the sequence passed by is left to the operator.
TEST_F(QuickTestRun, ARowChosenByHandDoesNotMoveTheSequence)
{
    start({{"A", kPass}, {"B", kPass}, {"C", kPass}, {"D", kPass}, {"E", kPass}});
    tapRow(3);
    advance(1000);
    EXPECT_EQ(runs, (std::vector<int>{3, 1, 2, 3, 4}));
    EXPECT_EQ(printed, autoRunLines(1, 5));
    EXPECT_EQ(result(0), RESULT_UNTESTED);
    EXPECT_EQ(verdict(), "");
    EXPECT_TRUE(noTimers());
}

// Codes other than 0, 1 and 2: an auto-run item lets the run go on at once; code 4 frees the window
// at once, any other code keeps it busy (rows ignored) until the item's test-finished message.
TEST_F(QuickTestRun, TestsThatGoOnByThemselves)
{
    struct Case {
        int code;
        bool autoRun;
        bool runGoesOn;
        bool busy;
    } cases[] = {
        {TEST_STARTED, true, true, false}, {TEST_STARTED, false, false, false}, {TEST_PENDING, true, true, true},
        {TEST_PENDING, false, false, true}, {7, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.autoRun ? ", auto-run" : ""));
        std::vector<ItemScript> scripts = {{"X", {c.code}, c.autoRun}, {"Y", kPass}, {"Z", kPass}};
        restart(scripts);
        advance(50);
        tapRow(2);
        EXPECT_EQ(runs, (c.busy ? std::vector<int>{0} : std::vector<int>{0, 2}));

        restart(scripts);
        advance(100);
        EXPECT_EQ(runs, (c.runGoesOn ? std::vector<int>{0, 1} : std::vector<int>{0}));
        EXPECT_EQ(result(0), RESULT_UNTESTED);
    }
}

TEST_F(QuickTestRun, TheTestFinishedMessageReadsTheResultTheItemSet)
{
    // Passed: the run goes on with the next untested item.
    start({{"X", {TEST_PENDING}}, {"Y", kPass}}, "[autorun]\nrunall=0\n");
    advance(1000);
    EXPECT_EQ(runs, std::vector<int>{0});
    items[0]->setResult(RESULT_PASS);
    ASSERT_EQ(postTestFinished(), 0);
    gui.settle();
    EXPECT_EQ(status(), "X: 成功");
    advance(50);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));

    // Failed without "runall": the re-test question, and the window is free for the answer.
    restart({{"X", {TEST_PENDING}}, {"Y", kPass}}, "[autorun]\nrunall=0\n");
    advance(50);
    items[0]->setResult(RESULT_FAIL);
    postFinished(45);
    EXPECT_EQ(status(), "X: 失败");
    EXPECT_EQ(boxText(), "X失败,是否要重新测试？");
    answer(true);
    advance(50);
    EXPECT_EQ(runs, (std::vector<int>{0, 0}));
}

TEST_F(QuickTestRun, PowerOffRunsPoweroffWhateverTheWindowIsDoing)
{
    start({{"X", {TEST_PENDING}}, {"Y", kAsk}});
    advance(50);
    tapPowerOff();  // while X runs
    EXPECT_EQ(tools.calls(), "poweroff \n");
    items[0]->setResult(RESULT_PASS);
    postFinished();
    advance(50);
    ASSERT_EQ(boxText(), "Y: 请确定此功能是否OK?");
    tapPowerOff();  // while Y waits for its answer
    EXPECT_EQ(tools.calls(), "poweroff \npoweroff \n");
    EXPECT_NE(box(), nullptr);
}

TEST_F(QuickTestRun, AnAnswerClosesTheLcdPicture)
{
    start({{"LCD", kAsk, false,
            [] { (new MainWndBase)->create(Rect(0, 0, 800, 480), WS_KEYBOARD | WS_VISIBLE, WND_ID_PICTURE); }}});
    advance(50);
    ASSERT_NE(gui.app().getWndById(WND_ID_PICTURE), nullptr);
    answer(false);
    EXPECT_EQ(gui.app().getWndById(WND_ID_PICTURE), nullptr);
    EXPECT_EQ(result(0), RESULT_FAIL);
}

TEST_F(QuickTestRun, RunAllComesFromConfigIni)
{
    struct Case {
        const char* config;
        bool runAll;
    } cases[] = {
        {nullptr, true},
        {"[autorun]\nrunall=1\n", true},
        {"[autorun]\nrunall=1234567890\n", true},
        {"[autorun]\nrunall=0\n", false},
        {"[autorun]\nrunall=-3\n", false},
        {"[autorun]\nrunall=\n", false},
        {"[autorun]\nrunall=0000000001\n", false},  // its first 9 characters are 0
        {"[function]\nrunall=1\n", false},
    };
    for (const Case& c : cases) {
        std::remove(work.file("config.ini").c_str());
        restart({{"A", kPass}}, c.config);
        EXPECT_EQ(wnd->runAll(), c.runAll) << (c.config ? c.config : "no config.ini");
    }
}

TEST_F(QuickTestRun, TheLayoutOfAnEightHundredByFourHundredEightyScreen)
{
    start({{"A", kPass}});
    EXPECT_EQ(wnd->windowRect(), Rect(0, 0, 800, 480));
    EXPECT_EQ(wnd->getId(), WND_ID_MAIN);
    EXPECT_EQ(wnd->grid().windowRect(), Rect(0, 70, 320, 380));
    int rows = 0, cols = 0;
    wnd->grid().getRowCol(rows, cols);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(wnd->logEdit().windowRect(), Rect(320, 70, 800, 380));
    EXPECT_EQ(wnd->statusLabel().windowRect(), Rect(10, 385, 310, 425));
    EXPECT_EQ(wnd->verdictLabel().windowRect(), Rect(320, 0, 800, 70));
}
