// The factory quick test (startup type 6): a full-screen window that runs the test items one after
// another, 50 ms apart, from the moment it exists. The left column lists the items, each name
// coloured by its result (grey untested, green passed, red failed); the right column is the log the
// running test writes. Above them an instruction and the verdict; below the list the current item's
// result and a colour legend; bottom right the buttons "下一项" (run the next row) and "关机"
// (power the device off, at any time).
//
// Each test either judges itself, asks the operator to confirm (a yes/no box), or goes on by itself
// and reports its end later with the test-finished message (0x2003, type 3). A failure is offered a
// re-test unless "runall" in [autorun] of "config.ini" lets the run go on after failures.
//
// While a question waits for its answer no item starts: neither the run timer nor a test-finished
// message moves the run on, and rows and "下一项" are ignored. The answer ends the wait; so does the
// box closing without one (VK_Escape, a time-out), which leaves the item as it was and the run
// stopped until the operator chooses a row.
//
// When "config.ini" names a results file ([report] path), the run is recorded there as it goes
// (RunRecorder): its start, each result, the verdict and the power-off.
#pragma once

#include "lumo/color.h"
#include "lumo/dynarray.h"
#include "lumo/wnd.h"
#include "quicktest/runrecorder.h"
#include "testfun/log.h"
#include "widgets/gridsupplier.h"

#include <functional>

class EditLog;
class Label;
class QorButton;
class QorEdit;
class QorSmoothGrid;

// Fills the empty list of one run. The program's is initTestItems (config.ini's [function]).
using TestListBuilder = std::function<void(TDynArray<TestItem*>& items)>;

// What the quick test's boxes send back through onCommand (the command id is the first parameter).
enum QuickTestCommand : int {
    CMD_CONFIRM_YES = 110,  // the test passed
    CMD_CONFIRM_NO = 111,   // the test failed
    CMD_RETEST_YES = 112,
    CMD_RETEST_NO = 113,
    CMD_QUESTION_CLOSED = 114,  // a question's box closed, answered or not; second parameter: its number
};

class QuickTestWnd : public MainWndBase, public GridSupplier {
public:
    static constexpr int kRunDelayMs = 50;

    // The list comes from `buildList`; without one, from initTestItems.
    explicit QuickTestWnd(TestListBuilder buildList = nullptr);
    // Deletes the items and the log sink; the child windows are the layer's. It may run after the
    // application object is gone (the runtime's end), so it touches nothing of the layer.
    ~QuickTestWnd() override;

    // The window over the whole screen (id 101) with its children, the list and the run timer; the
    // result of MainWndBase::create.
    int create();

    int handleMessage(LUMOMessage& msg) override;
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    int onKeydown(int key, int flags) override;
    int onTimer(int id) override;
    int onNotify(WndBase* from, int code, int param) override;
    int onCommand(LUMOMessage& msg) override;
    int onActivate(bool active) override;

    int getItemCount() override;
    int drawItem(DC& dc, const Rect& rc, int index, unsigned state) override;
    bool drawsOpaqueItems() const override { return true; }

    // Runs item `index` and acts on its code. 0.
    int clickItemExec(int index);
    // Schedules the next run, or shows the verdict once every item has run.
    void checkRunNext();
    // Shows the failure verdict.
    void resultFails();
    // Shows the current row's result in the status label.
    void labelResult();

    // What the screen is made of, for those who look at it.
    const TestItem& item(int index) const { return *m_items[index]; }
    const Label& statusLabel() const { return *m_statusLabel; }
    const Label& verdictLabel() const { return *m_verdictLabel; }
    const QorSmoothGrid& grid() const { return *m_grid; }
    const QorEdit& logEdit() const { return *m_logEdit; }
    bool runAll() const { return m_runAll; }
    // Whether a question waits for the operator's answer.
    bool waitingForAnswer() const { return m_curSel >= 0 || m_retestIndex >= 0; }

private:
    void readRunAll();
    Label* createLabel(const Rect& rect, unsigned align);
    QorButton* createButton(const Rect& rect, const char* gbkCaption);
    bool isItem(int index) const { return index >= 0 && index < m_items.size(); }
    // "<name>:" while it runs, "<name>: 成功" or "<name>: 失败" after.
    void showStatus(int index, const char* gbkResult, Color color);
    // "全部测试通过！" in green or "测试失败!" in red.
    void showVerdict(bool allPassed);
    void restartRunTimer();
    void stopRunTimer();
    void askConfirmation(int index);
    void askRetest(int index);
    // A box with "<name><separator><text>" of item `index` and a GBK constant, or the constant
    // alone (index -1). Question `number` (not 0) sends `yes` and `yes + 1` and becomes the one
    // that waits; number 0 makes a notice.
    void showBox(int number, int index, const char* separator, const char* gbkText, int yes);
    void onAnswer(int command);
    void onTestFinished();
    // A question that closed without an answer: the wait ends, the item keeps its result.
    void onQuestionClosed(int number);

    TestListBuilder m_buildList;
    TDynArray<TestItem*> m_items{4};
    QorEdit* m_logEdit = nullptr;
    Label* m_statusLabel = nullptr;
    Label* m_titleLabel = nullptr;
    Label* m_failSquare = nullptr;
    Label* m_passSquare = nullptr;
    Label* m_untestedSquare = nullptr;
    Label* m_failText = nullptr;
    Label* m_passText = nullptr;
    Label* m_untestedText = nullptr;
    Label* m_verdictLabel = nullptr;
    QorSmoothGrid* m_grid = nullptr;
    QorButton* m_nextButton = nullptr;
    QorButton* m_powerOffButton = nullptr;
    EditLog* m_log = nullptr;
    RunRecorder m_recorder;  // config.ini's results record, if it names one
    int m_curSel = -1;  // the item whose confirmation is asked for
    int m_runTimer = 0;
    int m_nextIndex = 0;
    bool m_busy = false;
    bool m_runAll = true;
    bool m_failShown = false;
    bool m_allPassShown = false;
    int m_retestIndex = -1;  // the failed item whose re-test question is up
    int m_question = 0;      // the number of the question box that is up; 0: none
    int m_questionCount = 0;
};
