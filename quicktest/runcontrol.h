// The quick test's run, apart from the window that shows it: the items with their keys, the item
// that runs, the items whose tests go on and report their end later, the question that is up and
// for which item, each item's result as its row shows it, the verdict and what runs next.
//
// Every result goes through one step (settle): from the test's code, the operator's answer, the
// test-finished message of a test that ended later, or a report of a test that goes on by itself
// (the mouse test on a rescan). It sets the item's result, repaints its row and tells the results
// record, so that the screen and the record always agree; the step that called it then settles
// the verdict and decides what runs next.
//
// The run, as the operator meets it:
//   - running: an item's row is current and locked (taps and keys do not move it), the status line
//     shows "<name>:" in white; a test that goes on by itself is judged when it reports its end,
//     always on the item that ran it;
//   - asking: a question box is up; the rows and "下一项" do not move, input goes to the box, and
//     a test-finished message is acted on after the answer;
//   - stopped: a question closed without an answer, or the run went through its list with items
//     left unjudged: the status line names the item ("<name>: 未判定,请点选此项") in yellow;
//     choosing its row runs it again;
//   - failed: the verdict "测试失败!" in red (without "runall", after the re-test question);
//   - all passed: the verdict "全部测试通过！" in green, and a box says so once.
// "关机" powers the device off in every state.
#pragma once

#include "quicktest/runrecorder.h"
#include "quicktest/testlist.h"

#include <deque>
#include <vector>

// What the quick test's boxes send back through onCommand (the command id is the first parameter).
enum QuickTestCommand : int {
    CMD_CONFIRM_YES = 110,  // the test passed
    CMD_CONFIRM_NO = 111,   // the test failed
    CMD_RETEST_YES = 112,
    CMD_RETEST_NO = 113,
    CMD_QUESTION_CLOSED = 114,  // a question's box closed, answered or not; second parameter: its number
};

// What the run control asks of the window that shows it.
class RunScreen {
public:
    enum class Status { Running, Passed, Failed, NotJudged };
    enum class Question { Confirm, Retest };
    enum class Notice { ItemFailed, AllPassed };

    // Row `index` becomes the list's current row and is shown at once.
    virtual void selectRow(int index) = 0;
    // The list's current row; -1 for none.
    virtual int currentRow() const = 0;
    // The row of item `index` is drawn anew (with shownResult).
    virtual void repaintRow(int index) = 0;
    // While locked, taps and keys neither move the current row nor choose one.
    virtual void lockRows(bool locked) = 0;
    virtual void clearLog() = 0;
    // Where the item that runs writes its lines.
    virtual Log& log() = 0;
    virtual void showStatus(int index, Status status) = 0;
    virtual void showVerdict(bool allPassed) = 0;
    virtual void showPowerOff() = 0;
    // Question box `number` (not 0) about item `index`; false when it could not be shown.
    virtual bool ask(Question question, int index, int number) = 0;
    // A one-button box; `index` names the item for ItemFailed.
    virtual void notify(Notice notice, int index) = 0;
    // Closes the picture that a test left up for the operator to judge (window 103), if any.
    virtual void closePicture() = 0;
    // The window's timers; onTimer(id) of the run control receives them.
    virtual int startTimer(int ms) = 0;
    virtual void stopTimer(int id) = 0;
    // Shows what changed before a test blocks the loop.
    virtual void showNow() = 0;
    // Everything is drawn anew once the loop is free.
    virtual void repaintAll() = 0;
    // Runs "poweroff".
    virtual void powerOff() = 0;

protected:
    ~RunScreen() = default;
};

class RunControl {
public:
    static constexpr int kRunDelayMs = 50;

    explicit RunControl(RunScreen& screen) : m_screen(screen) {}

    // The list is built by `build` (none: initTestItems) and "runall" read from "config.ini".
    void prepare(const TestListBuilder& build);
    // The run begins, and the first item runs in 50 ms.
    void start();
    // The window has been painted: the record's first line goes to storage a millisecond later,
    // once that first picture is on the screen, and still before the first item runs.
    void screenPainted();
    // The window goes, its log still there: the record's first line, if it is still to come.
    void windowGoes() { m_recorder.recordStart(); }

    // What the window hears: its timers, a row chosen (tap or VK_Select on the list), "下一项",
    // "关机", the boxes' answers and their closing, test-finished messages and tests' reports.
    void onTimer(int id);
    void rowChosen(int index);
    void nextPressed();
    void powerOffPressed();
    void answered(int command);
    void questionClosed(int number);
    void testFinished();
    void itemReported(const TestItem* item);

    // Runs item `index` and acts on its code.
    void clickItemExec(int index);
    // Schedules the next run, shows the all-passed verdict, or says why the run stopped.
    void checkRunNext();
    // The failure verdict, and without "runall" its box once, naming item `index`.
    void resultFails(int index);
    // The status line shows the result of the list's current row when it has one.
    void labelResult();

    int count() const { return m_list.size(); }
    const TestItem& item(int index) const { return m_list.item(index); }
    // The result that item `index`'s row shows: its last judgement.
    int shownResult(int index) const { return m_shown[static_cast<size_t>(index)]; }
    bool runAll() const { return m_runAll; }
    // Whether a question waits for the operator's answer.
    bool waitingForAnswer() const { return m_question.number != 0; }
    // Whether a row or "下一项" may start an item now.
    bool takesChoices() const { return !m_busy && !waitingForAnswer(); }

private:
    struct QuestionUp {
        int number = 0;  // the box's; 0: none is up
        RunScreen::Question kind = RunScreen::Question::Confirm;
        int index = -1;
    };

    void readRunAll();
    // The one way an item gets its result (RESULT_PASS or RESULT_FAIL).
    void settle(int index, int result, bool byOperator);
    // The item's run ended without a judgement: it keeps its last one, and the status line says so.
    void endUnjudged(int index);
    void showResultStatus(int index);
    void askConfirmation(int index);
    void askRetest(int index);
    // The question ends, answered or not: the rows free again, a test-finished message that came
    // meanwhile is acted on.
    void endQuestion();
    void allPassedVerdict();
    // Nothing runs, nothing is scheduled and nothing is asked: the verdict if every item passed,
    // else the first item without a judgement on the status line.
    void runStopped();
    bool idle() const;
    void updateLock();
    void restartRunTimer();
    void stopRunTimer();

    RunScreen& m_screen;
    TestList m_list;
    std::vector<int> m_shown;   // each item's last judgement: what its row shows, what the record has last
    std::vector<bool> m_inRun;  // started, and its run has no result yet
    std::deque<int> m_pending;  // the items whose tests report their end later, oldest first
    RunRecorder m_recorder;
    QuestionUp m_question;
    int m_questionCount = 0;
    bool m_finishedWhileAsking = false;
    int m_runTimer = 0;
    int m_recordTimer = 0;
    bool m_painted = false;
    int m_nextIndex = 0;
    bool m_busy = false;
    bool m_runAll = true;
    bool m_failShown = false;
    bool m_allPassShown = false;
    int m_hintIndex = -1;  // the item that the status line asks the operator to choose; -1: none
};
