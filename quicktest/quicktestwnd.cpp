/*
 * Runs a list of device tests one after another from a full-screen window and shows their results.
 * The run timer starts an item through onTimer() and clickItemExec(), which executes the test
 * inside the message loop; its return code decides whether checkRunNext() sets the timer again, a
 * question goes up or a later report is awaited. Answers come back through onCommand(), reports
 * through handleMessage(). m_nextIndex is the row the timer starts next, m_curSel and
 * m_retestIndex are the rows a question is about, and m_busy or an open question blocks the clicks
 * that would start another item.
 */
#include "quicktest/quicktestwnd.h"

#include "charset/charset.h"
#include "common/appids.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"
#include "lumo/guiapp.h"
#include "lumo/inifile.h"
#include "lumo/label.h"
#include "quicktest/config.h"
#include "quicktest/quicktestbox.h"
#include "quicktest/testitems.h"
#include "quicktest/window_texts.h"
#include "testfun/shellcmd.h"
#include "widgets/editlog.h"
#include "widgets/qorbutton.h"
#include "widgets/qoredit.h"
#include "widgets/qorsmoothgrid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Color kWindowColor = 0x7baf;
constexpr Color kWhite = 0xffff;
constexpr Color kOddRowColor = 0xf7be;
constexpr Color kLightGrey = 0xdedb;  // log background, current row, row separator
constexpr Color kDarkGrey = 0x5acb;   // untested names, log text
constexpr Color kGreen = 0x5d82;
constexpr Color kRed = 0xf800;
constexpr Color kBlue = 0x5d5d;
constexpr Color kLightBlue = 0x971f;
constexpr Color kThumbColor = 0xad55;

constexpr unsigned kWindowStyle = 0x47;
constexpr unsigned kLabelStyle = 0x46;
constexpr unsigned kSquareStyle = 0x6;
constexpr unsigned kButtonStyle = 0x6;
constexpr unsigned kGridStyle = 0xa080046;
constexpr unsigned kLogStyle = 0x12480006;
constexpr unsigned kLeftAlign = DT_LEFT | DT_VCENTER;
constexpr unsigned kCentreAlign = DT_CENTER | DT_VCENTER;

constexpr int kHeadHeight = 70;
constexpr int kRowHeight = 40;
constexpr int kTextSize = 128;  // composed texts

const char* const kAutorunSection = "autorun";

// A malloc'd UTF-8 copy of a GBK text; null when it cannot be converted.
char* toUtf8(const char* gbk)
{
    int length = static_cast<int>(std::strlen(gbk));
    return str2utf8(gbk, &length, CP_GBK);
}

// "<name><separator><text>" of a UTF-8 name and a GBK constant; the constant alone without a name.
// The constant is converted on its own first: converting a text that holds the UTF-8 name would read
// the name as GBK and garble it. False when the constant cannot be converted.
bool compose(char (&out)[kTextSize], const char* name, const char* separator, const char* gbk)
{
    char* text = toUtf8(gbk);
    // `out` is left unwritten here, so callers must return without using it.
    if (!text) return false;
    if (name)
        std::snprintf(out, sizeof out, "%s%s%s", name, separator, text);
    else
        std::snprintf(out, sizeof out, "%s", text);
    std::free(text);
    return true;
}

}  // namespace

// An empty builder is allowed: create() then fills the list with initTestItems().
QuickTestWnd::QuickTestWnd(TestListBuilder buildList) : m_buildList(std::move(buildList)) {}

QuickTestWnd::~QuickTestWnd()
{
    // The log and the items that the list builder put into m_items belong to this window; clear()
    // alone would only drop the pointers.
    delete m_log;
    for (int i = 0; i < m_items.size(); ++i) delete m_items[i];
    m_items.clear();
}

// Loads the items, then lays out all children from the client size. The items must be there before
// the grid gets this window as its supplier, because getItemCount() and drawItem() read m_items.
// The run timer is set last, when every child that a starting item touches exists. If the base
// window cannot be created, its code is returned and nothing is loaded.
int QuickTestWnd::create()
{
    // Created visible: onActivate(true) runs in here, before any child exists.
    int result = MainWndBase::create(Rect(0, 0, Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT)),
                                     kWindowStyle, WND_ID_MAIN);
    if (result != 0) return result;
    if (m_buildList)
        m_buildList(m_items);
    else
        initTestItems(m_items);
    readRunAll();

    Rect client;
    getClientRect(client);
    const int w = client.width();
    const int h = client.height();
    // Title and list take the left two fifths, verdict and log the rest: a width of 480 gives 192.
    const int split = 2 * w / 5;

    m_titleLabel = createLabel(Rect(0, 0, split, kHeadHeight), kLeftAlign);
    m_titleLabel->setBackColor(kBlue);
    m_titleLabel->setTextColor(kWhite);
    if (char* title = toUtf8(TXT_TITLE)) {
        m_titleLabel->setText(title, false);
        std::free(title);
    }

    m_verdictLabel = createLabel(Rect(split, 0, w, kHeadHeight), kCentreAlign);
    m_verdictLabel->setBackColor(kLightBlue);
    m_verdictLabel->setFont(Font::getFont(LogFont("large", -1)));

    Rect list(0, kHeadHeight, split, h - 100);
    m_grid = new QorSmoothGrid;
    m_grid->create(this, list, kGridStyle);
    m_grid->setSupplier(this, false);
    // The list is h - 170 high, from the head at 70 down to h - 100. A height of 320 leaves 150,
    // which makes 3 whole rows of 40.
    m_grid->setRowCol((h - 170) / kRowHeight, 1);
    m_grid->setScrollBarWidth(10);
    m_grid->setScrollBarColor(kWhite, kThumbColor);
    Rect cells = list;
    cells.shrink(12, 8);
    m_grid->wndToClient(cells);
    m_grid->setWorkRegion(cells);
    m_grid->showWindow(true);

    m_logEdit = new QorEdit;
    m_logEdit->create(this, Rect(split, kHeadHeight, w, h - 100), kLogStyle);
    m_logEdit->setScrollBarWidth(20);
    m_logEdit->setEditBGColor(kLightGrey);
    m_logEdit->setTextColor(kDarkGrey);
    m_log = new EditLog(m_logEdit);

    m_statusLabel = createLabel(Rect(10, h - 95, split - 10, h - 55), kLeftAlign);

    // The legend: a square of each row colour and its caption.
    struct LegendEntry {
        int x;
        Color color;
        const char* caption;
        Label** square;
        Label** text;
    } legend[] = {
        {10, kDarkGrey, TXT_UNTESTED, &m_untestedSquare, &m_untestedText},
        {100, kGreen, TXT_PASS, &m_passSquare, &m_passText},
        {190, kRed, TXT_FAIL, &m_failSquare, &m_failText},
    };
    // Each entry carries the addresses of two label members, so the loop creates the labels and
    // stores them too.
    for (const LegendEntry& entry : legend) {
        Label* square = new Label;
        square->create(this, Rect(entry.x, h - 45, entry.x + 30, h - 15), kSquareStyle);
        square->setBackColor(entry.color);
        *entry.square = square;
        Label* text = createLabel(Rect(entry.x + 30, h - 45, entry.x + 80, h - 15), kLeftAlign);
        text->setTextColor(kWhite);
        if (char* caption = toUtf8(entry.caption)) {
            text->setText(caption, false);
            std::free(caption);
        }
        *entry.text = text;
    }

    m_powerOffButton = createButton(Rect(w - 150, h - 60, w - 30, h - 20), TXT_POWER_OFF);
    m_powerOffButton->showWindow(true);
    m_nextButton = createButton(Rect(w - 330, h - 60, w - 210, h - 20), TXT_NEXT);

    // Must come before the first item starts, since clickItemExec() gives each test the recorder's
    // log.
    m_recorder.startRun(m_items, *m_log);
    m_runTimer = setTimer(kRunDelayMs);
    return result;
}

// Only a file that cannot be opened leaves run-all on. In a file that opens, a missing or
// non-numeric "runall" counts as 0 and turns it off, so the run then stops at a failure.
void QuickTestWnd::readRunAll()
{
    IniFile config;
    if (config.open(QUICKTEST_CONFIG_FILE) != 0) return;  // keeps its initial true
    m_runAll = readConfigNumber(config, kAutorunSection, "runall") > 0;
}

Label* QuickTestWnd::createLabel(const Rect& rect, unsigned align)
{
    Label* label = new Label;
    label->create(this, rect, kLabelStyle);
    label->setAlignFlag(align);
    return label;
}

QorButton* QuickTestWnd::createButton(const Rect& rect, const char* gbkCaption)
{
    QorButton* button = new QorButton;
    button->create(this, rect, kButtonStyle);
    button->setColor(kBlue, kLightBlue);
    button->setTextColor(kWhite, 0);
    if (char* caption = toUtf8(gbkCaption)) {
        button->setText(caption, false);
        std::free(caption);
    }
    button->setAlignFlag(kCentreAlign);
    return button;
}

// ---- Drawing

int QuickTestWnd::getItemCount() { return m_items.size(); }

int QuickTestWnd::drawItem(DC& dc, const Rect& rc, int index, unsigned state)
{
    if (!isItem(index)) return 0;
    // A white frame around the row's own colour: each pixel of the cell painted once.
    dc.setPenColor(kWhite);
    dc.drawRect(rc);
    Rect inner = rc;
    inner.shrink(1, 1);
    // The selected row is filled with the separator's own grey, so it gets no separator line.
    if (state & GIS_SELECTED) {
        dc.fillRect(inner, kLightGrey);
    } else {
        dc.fillRect(inner, index % 2 == 0 ? kWhite : kOddRowColor);
        dc.setPenColor(kLightGrey);
        dc.drawLine(inner.left, inner.bottom - 2, inner.right, inner.bottom);
    }
    // The colour follows the stored result, not the tested flag: an item that has run but has
    // neither passed nor failed stays dark grey.
    const int result = m_items[index]->getResult();
    dc.setTextColor(result == RESULT_PASS ? kGreen : result == RESULT_FAIL ? kRed : kDarkGrey);
    Rect text = rc;
    text.shrink(3, 3);
    dc.drawText(text, m_items[index]->getName(), kLeftAlign, -1);
    return 0;
}

int QuickTestWnd::onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    dc.fillRect(rect, wnd == m_grid ? kWhite : wnd == m_logEdit ? kLightGrey : kWindowColor);
    return 0;
}

int QuickTestWnd::onActivate(bool active)
{
    if (active) labelResult();
    return 0;
}

int QuickTestWnd::onKeydown(int key, int flags) { return MainWndBase::onKeydown(key, flags); }

// ---- Labels and boxes

void QuickTestWnd::showStatus(int index, const char* gbkResult, Color color)
{
    // Without a result the line reads "<name>:", which clickItemExec() shows while the test runs.
    // The index is used unchecked, so callers test it with isItem() first.
    char text[kTextSize];
    if (!gbkResult)
        std::snprintf(text, sizeof text, "%s:", m_items[index]->getName());
    else if (!compose(text, m_items[index]->getName(), ": ", gbkResult))
        return;
    m_statusLabel->setTextColor(color);
    m_statusLabel->setText(text, true);
}

// The recorder hears of a verdict only once the label shows it; if the text cannot be converted,
// neither changes.
void QuickTestWnd::showVerdict(bool allPassed)
{
    char text[kTextSize];
    if (!compose(text, nullptr, "", allPassed ? TXT_ALL_PASSED : TXT_TEST_FAILED)) return;
    m_verdictLabel->setTextColor(allPassed ? kGreen : kRed);
    m_verdictLabel->setText(text, true);
    m_recorder.verdictShown(allPassed);
}

// Number 0 makes a notice, any other a question. An index that is no item, such as the -1 of the
// all-passed notice, leaves the name out. m_question takes the number only after the box is open,
// so a failed conversion leaves it unchanged, and the callers detect that by comparing it with
// m_questionCount. No pointer to the box is kept: its answer and its closing arrive as messages.
void QuickTestWnd::showBox(int number, int index, const char* separator, const char* gbkText, int yes)
{
    char text[kTextSize];
    if (!compose(text, isItem(index) ? m_items[index]->getName() : nullptr, separator, gbkText)) return;
    auto* box = new QuickTestBox(number);
    box->open(this, number ? PmpMsgBox::MB_QUESTION : PmpMsgBox::MB_NOTICE, text, yes);
    if (number) m_question = number;
}

void QuickTestWnd::askConfirmation(int index)
{
    // Each question gets a new number, so late closing news of an earlier box cannot end the wait
    // for this one.
    showBox(++m_questionCount, index, ": ", TXT_CONFIRM, CMD_CONFIRM_YES);
    // A question that could not be shown does not wait.
    if (m_question == m_questionCount) m_curSel = index;
}

void QuickTestWnd::askRetest(int index)
{
    showBox(++m_questionCount, index, "", TXT_RETEST, CMD_RETEST_YES);
    if (m_question == m_questionCount) m_retestIndex = index;
}

void QuickTestWnd::labelResult()
{
    // Also called on activation inside create(), before the children exist.
    if (!m_grid || !m_statusLabel) return;
    const int index = m_grid->getSelected();
    if (!isItem(index)) return;
    // An item with neither result leaves the status line as it is.
    const int result = m_items[index]->getResult();
    if (result == RESULT_PASS)
        showStatus(index, TXT_PASS, kGreen);
    else if (result == RESULT_FAIL)
        showStatus(index, TXT_FAIL, kRed);
}

// Reports a failure to the operator without storing it; the callers set the item's result. The
// notice appears at most once and not in run-all mode, where the run goes on past failures. It
// names the selected row, so the failed item must be selected before the call.
void QuickTestWnd::resultFails()
{
    if (m_verdictLabel) showVerdict(false);
    if (!m_failShown && !m_runAll && m_grid && isItem(m_grid->getSelected()))
        showBox(0, m_grid->getSelected(), "", TXT_TEST_FAILED, 0);
    if (m_powerOffButton) m_powerOffButton->showWindow(true);
    m_failShown = true;
}

// ---- The run

void QuickTestWnd::restartRunTimer()
{
    // m_runTimer holds a single id, so the old timer is killed before its id is overwritten.
    stopRunTimer();
    m_runTimer = setTimer(kRunDelayMs);
}

// An id of 0 means that no timer is set, which makes a second stop harmless.
void QuickTestWnd::stopRunTimer()
{
    if (m_runTimer != 0) killTimer(m_runTimer);
    m_runTimer = 0;
}

// Runs one item to the end of execute() and acts on its code. TEST_PASSED and TEST_FAILED settle
// the result at once, TEST_ASK leaves it to the operator, and with other codes it may come later
// through onTestFinished().
int QuickTestWnd::clickItemExec(int index)
{
    if (!isItem(index)) return 0;
    // Forgets the row of an earlier confirmation, so a late answer to it fails the isItem() test
    // in onAnswer().
    m_curSel = -1;
    // When the timer starts the item, `index` equals m_nextIndex, so this moves on to the
    // following row. With 8 items, starting row 7 makes it 8 and brings up the power-off button.
    if (++m_nextIndex == m_items.size()) m_powerOffButton->showWindow(true);
    std::printf("auto run %d \n", m_nextIndex);

    // Makes onNotify() ignore rows and the next button. A pass, a failure or TEST_STARTED clears
    // it below; otherwise it stays set until an answer, a closed question or a report clears it.
    m_busy = true;
    TestItem& item = *m_items[index];
    m_grid->setSelected(index);
    m_logEdit->setText("");
    showStatus(index, nullptr, kWhite);
    // The test blocks the loop while it runs: show now which one it is.
    updateWindow();

    m_recorder.itemStarted(index);
    const int code = item.execute(m_recorder.log());
    // Set whatever the code was: checkRunNext() uses it to see whether items are left to start,
    // not whether they passed.
    item.setTested(true);
    switch (code) {
    case TEST_PASSED:
        // Stored before checkRunNext() is called, because that decides from the items' results.
        item.setResult(RESULT_PASS);
        m_recorder.itemResult(index, RESULT_PASS, false);
        showStatus(index, TXT_PASS, kGreen);
        m_busy = false;
        updateWindow();
        checkRunNext();
        break;
    case TEST_FAILED:
        item.setResult(RESULT_FAIL);
        m_recorder.itemResult(index, RESULT_FAIL, false);
        showStatus(index, TXT_FAIL, kRed);
        m_busy = false;
        updateWindow();
        if (m_runAll) {
            resultFails();
            checkRunNext();
        } else {
            // Points the run back at the failed row: if the timer started row 3, m_nextIndex had
            // become 4 and is 3 again. With the timer stopped, nothing starts while the operator
            // decides.
            m_nextIndex = index;
            stopRunTimer();
            askRetest(index);
        }
        break;
    case TEST_ASK:
        // No result is stored yet and m_busy stays set. onAnswer() stores the result and clears
        // m_busy; onQuestionClosed() only clears it.
        askConfirmation(index);
        break;
    default:
        // An auto-run item lets the run move on without waiting for its result.
        if (item.isAutoRun()) checkRunNext();
        if (code == TEST_STARTED) m_busy = false;
        break;
    }
    invalidateRect();
    return 0;
}

// Decides from the whole list what comes next. While an item is untested the timer is set again,
// unless there is a failure and run-all is off. Otherwise the run is over, and only a list that
// passed throughout gets the verdict and, the first time, a notice. With one item passed, one
// failed and one untested, run-all continues, while the other mode returns without a word.
void QuickTestWnd::checkRunNext()
{
    bool allTested = true, noFailure = true, allPassed = true;
    for (int i = 0; i < m_items.size(); ++i) {
        allTested = allTested && m_items[i]->getTested();
        noFailure = noFailure && m_items[i]->getResult() != RESULT_FAIL;
        allPassed = allPassed && m_items[i]->getResult() == RESULT_PASS;
    }
    if (!allTested && (m_runAll || noFailure)) {
        restartRunTimer();
        return;
    }
    if (!allPassed) return;  // the run has stopped
    showVerdict(true);
    if (!m_allPassShown) showBox(0, -1, "", TXT_ALL_PASSED, 0);
    m_allPassShown = true;
}

int QuickTestWnd::onTimer(int id)
{
    if (id != m_runTimer) return 0;
    // Each tick starts at most one item: the timer is stopped before the test blocks the loop, and
    // checkRunNext() sets a new one when the run goes on.
    stopRunTimer();
    // Only the answer ends the wait, and it schedules what comes next.
    if (waitingForAnswer()) return 0;
    if (m_nextIndex < m_items.size()) {
        m_grid->setSelected(m_nextIndex);
        m_grid->updateWindow();
        clickItemExec(m_nextIndex);
    }
    return 0;
}

int QuickTestWnd::onNotify(WndBase* from, int code, int)
{
    // Clicks made while an item is busy or a question is open are dropped, not kept for later.
    if (!m_busy && !waitingForAnswer()) {
        if (from == m_grid && code == SGN_ITEM_CHOSEN) {
            m_grid->updateWindow();
            clickItemExec(m_grid->getSelected());
        } else if (from == m_nextButton && code == NOTIFY_CLICKED) {
            int next = m_grid->getSelected() + 1;
            // Wraps round to the top: after row 7 of 8, `next` is 8 and becomes 0.
            if (next >= m_items.size()) next = 0;
            m_grid->setSelected(next);
            m_grid->updateWindow();
            clickItemExec(next);
        }
    }
    // In every state: the device may always be switched off.
    if (from == m_powerOffButton && code == NOTIFY_CLICKED) {
        // The recorder is told first, as nothing after the command can be relied on to run.
        m_recorder.poweringOff();
        shellcmd::run("poweroff");
    }
    return 0;
}

// For closing news param2 is the question's number, posted by QuickTestBox::onDestroy(); any other
// command is treated as a button's answer.
int QuickTestWnd::onCommand(LUMOMessage& msg)
{
    const int command = msg.param1;
    if (command == CMD_QUESTION_CLOSED)
        onQuestionClosed(msg.param2);
    else
        onAnswer(command);
    return 0;
}

// Both kinds of answer first take the row and clear m_question. A repeated answer then finds no
// row and is ignored, and the closing news that follows no longer matches in onQuestionClosed().
void QuickTestWnd::onAnswer(int command)
{
    switch (command) {
    case CMD_CONFIRM_YES:
    case CMD_CONFIRM_NO: {
        if (!isItem(m_curSel)) return;
        const int index = m_curSel;
        m_curSel = -1;
        m_question = 0;
        // The answer is about this row, whichever row the operator touched while the box was up.
        m_grid->setSelected(index);
        const bool yes = command == CMD_CONFIRM_YES;
        m_recorder.itemResult(index, yes ? RESULT_PASS : RESULT_FAIL, true);
        if (yes) {
            m_items[index]->setResult(RESULT_PASS);
        } else {
            // The failure notice takes its name from the selected row, which is why setSelected()
            // has run above.
            resultFails();
            m_items[index]->setResult(RESULT_FAIL);
        }
        if (WndBase* picture = theGuiApp()->getWndById(WND_ID_LCD_PICTURE)) picture->destroy();
        m_grid->updateWindow();
        m_grid->invalidateRect();
        // With run-all off, a "no" sets no timer, so the run stops at this item.
        if (m_runAll || yes) checkRunNext();
        labelResult();
        m_busy = false;
        break;
    }
    case CMD_RETEST_YES:
    case CMD_RETEST_NO: {
        if (!isItem(m_retestIndex)) return;
        const int index = m_retestIndex;
        m_retestIndex = -1;
        m_question = 0;
        m_grid->setSelected(index);
        // A retest goes through the timer, so this command is finished before the test blocks the
        // loop. A "no" keeps the failure already stored on the item and schedules nothing.
        if (command == CMD_RETEST_YES) {
            m_nextIndex = index;
            restartRunTimer();
        } else {
            resultFails();
        }
        break;
    }
    default:
        break;
    }
}

void QuickTestWnd::onQuestionClosed(int number)
{
    // An answered question's news comes after its answer, which has ended the wait already.
    if (number == 0 || number != m_question) return;
    // The question went away unanswered: the wait ends, but no result is stored and no timer is
    // set. The item keeps the result it had, and the operator goes on by choosing a row or the
    // next button.
    m_question = 0;
    m_curSel = -1;
    m_retestIndex = -1;
    m_busy = false;
    m_grid->invalidateRect();
    labelResult();
}

int QuickTestWnd::handleMessage(LUMOMessage& msg)
{
    if (msg.id == MSG_AUTORUN) {
        // This window uses no report's text; it is released here, once.
        std::free(takeMessageText(msg));
        // Other reports only have their text released; all of them still go on to the base class
        // below.
        if (msg.param1 == REPORT_NUMBER) onTestFinished();
    }
    return MainWndBase::handleMessage(msg);
}

void QuickTestWnd::onTestFinished()
{
    // Whoever sends it, it must not start an item while a question waits: the answer would be lost.
    if (waitingForAnswer()) return;
    // The report's item is taken to be the selected row, which clickItemExec() selected when it
    // started the test.
    const int index = m_grid->getSelected();
    if (!isItem(index)) return;
    // The result is only read here, so it must be on the item before the report arrives.
    m_recorder.itemResult(index, m_items[index]->getResult(), false);
    if (m_items[index]->getResult() == RESULT_FAIL && !m_runAll)
        askRetest(index);
    else
        checkRunNext();
    m_grid->updateWindow();
    m_grid->invalidateRect();
    m_statusLabel->updateWindow();
    labelResult();
    // Cleared after the row and the status line show the outcome; if a retest was asked for, the
    // open question still blocks clicks.
    m_busy = false;
}
