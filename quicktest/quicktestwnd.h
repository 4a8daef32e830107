// The factory quick test (startup type 6): a full-screen window that runs the test items one after
// another, 50 ms apart, from the moment it exists. The left column lists the items, each name
// coloured by its result (grey untested, green passed, red failed); the right column is the log the
// running test writes. Above them an instruction and the verdict; below the list the current item's
// result and a colour legend; bottom right the buttons "下一项" (run the next row) and "关机"
// (power the device off, at any time).
//
// The run itself (what runs, what is asked, the results, the verdict, the results record) is the
// run control's (quicktest/runcontrol.h); the window lays out and paints what it says, and hands it
// every tap, key, answer and message.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"
#include "quicktest/runcontrol.h"
#include "quicktest/testlist.h"
#include "widgets/gridsupplier.h"

class EditLog;
class Label;
class QorButton;
class QorEdit;
class QorSmoothGrid;

class QuickTestWnd : public MainWndBase, public GridSupplier, private RunScreen {
public:
    // The list comes from `buildList`; without one, from initTestItems.
    explicit QuickTestWnd(TestListBuilder buildList = nullptr);
    // Deletes the log sink; the run control deletes the items, the layer the child windows. It may
    // run after the application object is gone (the runtime's end), so it touches nothing of the
    // layer.
    ~QuickTestWnd() override;

    // The window over the whole screen (id 101) with its children, the list and the run timer; the
    // result of MainWndBase::create.
    int create();

    int handleMessage(LUMOMessage& msg) override;
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    int onKeydown(int key, int flags) override;
    int onTimer(int id) override;
    int onPaint() override;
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
    const TestItem& item(int index) const { return m_run.item(index); }
    const Label& statusLabel() const { return *m_statusLabel; }
    const Label& verdictLabel() const { return *m_verdictLabel; }
    const QorSmoothGrid& grid() const { return *m_grid; }
    const QorEdit& logEdit() const { return *m_logEdit; }
    bool runAll() const { return m_run.runAll(); }
    // Whether a question waits for the operator's answer.
    bool waitingForAnswer() const { return m_run.waitingForAnswer(); }

private:
    Label* createLabel(const Rect& rect, unsigned align);
    QorButton* createButton(const Rect& rect, const char* gbkCaption);
    // A box with "<name><separator><text>" of item `index` and a GBK constant, or the constant
    // alone (index -1). Question `number` (not 0) sends `yes` and `yes + 1`; number 0 makes a
    // notice. False when the text cannot be shown.
    bool showBox(int number, int index, const char* separator, const char* gbkText, int yes);

    // RunScreen
    void selectRow(int index) override;
    int currentRow() const override;
    void repaintRow(int index) override;
    void lockRows(bool locked) override;
    void clearLog() override;
    Log& log() override;
    void showStatus(int index, Status status) override;
    void showVerdict(bool allPassed) override;
    void showPowerOff() override;
    bool ask(Question question, int index, int number) override;
    void notify(Notice notice, int index) override;
    void closePicture() override;
    int startTimer(int ms) override;
    void stopTimer(int id) override;
    void showNow() override;
    void repaintAll() override;
    void powerOff() override;

    TestListBuilder m_buildList;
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
    RunControl m_run{*this};
};
