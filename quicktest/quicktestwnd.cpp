/*
 * Lays out the quick test screen and joins it to the run control m_run in both directions. Taps,
 * timers, paints and messages are passed to m_run, which decides what follows and calls back
 * through the RunScreen overrides to colour rows, write the status line and put up boxes. The item
 * list and its results live in m_run, and the grid reads them through getItemCount and drawItem.
 * create() has to come first: it prepares the list, builds the children those overrides work on,
 * and only then starts the run.
 */
#include "quicktest/quicktestwnd.h"

#include "charset/utf8fromgbk.h"
#include "common/appids.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"
#include "lumo/guiapp.h"
#include "lumo/label.h"
#include "quicktest/quicktestbox.h"
#include "quicktest/window_texts.h"
#include "platform/shellcmd.h"
#include "widgets/editlog.h"
#include "widgets/listscreen.h"
#include "widgets/qorbutton.h"
#include "widgets/qoredit.h"
#include "widgets/qorsmoothgrid.h"
#include "widgets/unreadstylebits.h"

#include <cstdio>
#include <cstdlib>

namespace {

using listscreen::kWindowColor;
constexpr Color kWhite = 0xffff;
constexpr Color kLightGrey = 0xdedb;  // log background
constexpr Color kDarkGrey = 0x5acb;   // untested names, log text
constexpr Color kGreen = 0x5d82;
constexpr Color kRed = 0xf800;
constexpr Color kBlue = 0x5d5d;
constexpr Color kLightBlue = 0x971f;
constexpr Color kYellow = 0xffe0;     // the status line when the operator has to choose a row

// Each style spelt in named bits, and held to the value the window has always used.
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kWindowStyle == 0x47);
constexpr unsigned kLabelStyle = WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kLabelStyle == 0x46);
constexpr unsigned kSquareStyle = WS_FOCUSABLE | WS_VISIBLE;
static_assert(kSquareStyle == 0x6);
constexpr unsigned kButtonStyle = WS_FOCUSABLE | WS_VISIBLE;
static_assert(kButtonStyle == 0x6);
constexpr unsigned kGridStyle =
    SGS_FOCUS_LEAVES_AT_ENDS | kListUnreadBit27 | kListUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kGridStyle == 0xa080046);
constexpr unsigned kLogStyle =
    QorEdit::ES_OWN_BACKGROUND | kLogUnreadBit25 | kLogUnreadBit22 | kLogUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE;
static_assert(kLogStyle == 0x12480006);
constexpr unsigned kLeftAlign = DT_LEFT | DT_VCENTER;
constexpr unsigned kCentreAlign = DT_CENTER | DT_VCENTER;

constexpr int kHeadHeight = 70;
constexpr listscreen::ListLook kListLook{10, 12, 3};  // scrollbar width, cell margin, text inset
// Size in bytes with the NUL: snprintf cuts a longer text at 127 bytes, and one Chinese character
// usually takes three in UTF-8.
constexpr int kTextSize = 128;  // composed texts

// "<name><separator><text>" of a UTF-8 name and a GBK constant; the constant alone without a name.
// The constant is converted on its own first: converting a text that holds the UTF-8 name would read
// the name as GBK and garble it. False when the constant cannot be converted.
bool compose(char (&out)[kTextSize], const char* name, const char* separator, const char* gbk)
{
    const Utf8FromGbk text(gbk);
    if (text.empty()) return false;
    if (name)
        std::snprintf(out, sizeof out, "%s%s%s", name, separator, text.c_str());
    else
        std::snprintf(out, sizeof out, "%s", text.c_str());
    return true;
}

}  // namespace

QuickTestWnd::QuickTestWnd(TestListBuilder buildList) : m_buildList(std::move(buildList)) {}

QuickTestWnd::~QuickTestWnd()
{
    // m_run is a member and is destroyed after this body, and start() gave its recorder the sink
    // deleted on the next line, so it is told while the sink still exists.
    m_run.windowGoes();
    delete m_log;
}

int QuickTestWnd::create()
{
    // Created visible: onActivate(true) runs in here, before any child exists.
    int result = MainWndBase::create(Rect(0, 0, Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT)),
                                     kWindowStyle, WND_ID_MAIN);
    if (result != 0) return result;
    // Fills the list before the grid exists, because the grid takes its row count and row contents
    // from m_run.
    m_run.prepare(m_buildList);

    Rect client;
    getClientRect(client);
    const int w = client.width();
    const int h = client.height();
    // The left column gets two fifths of the width. On an 800 by 480 screen split is 320, the list
    // runs from y 70 to 380, the status line from 385 to 425 and the legend from 435 to 465.
    const int split = 2 * w / 5;

    m_titleLabel = createLabel(Rect(0, 0, split, kHeadHeight), kLeftAlign);
    m_titleLabel->setBackColor(kBlue);
    m_titleLabel->setTextColor(kWhite);
    setGbkText(*m_titleLabel, TXT_TITLE, false);

    m_verdictLabel = createLabel(Rect(split, 0, w, kHeadHeight), kCentreAlign);
    m_verdictLabel->setBackColor(kLightBlue);
    m_verdictLabel->setFont(Font::getFont(LogFont("large", -1)));

    Rect list(0, kHeadHeight, split, h - 100);
    // The window is passed twice: as the grid's parent and as the supplier of its rows.
    m_grid = kListLook.createGrid(this, list, kGridStyle, this);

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
    // Each entry takes 80 pixels, a 30 pixel square and a 50 pixel caption, so starts 90 apart
    // leave a gap of 10: the first ends at 90 and the second begins at 100. The pointers in the
    // entry store both labels in the window's members.
    for (const LegendEntry& entry : legend) {
        Label* square = new Label;
        square->create(this, Rect(entry.x, h - 45, entry.x + 30, h - 15), kSquareStyle);
        square->setBackColor(entry.color);
        *entry.square = square;
        Label* text = createLabel(Rect(entry.x + 30, h - 45, entry.x + 80, h - 15), kLeftAlign);
        text->setTextColor(kWhite);
        setGbkText(*text, entry.caption, false);
        *entry.text = text;
    }

    m_powerOffButton = createButton(Rect(w - 150, h - 60, w - 30, h - 20), TXT_POWER_OFF);
    m_powerOffButton->showWindow(true);
    m_nextButton = createButton(Rect(w - 330, h - 60, w - 210, h - 20), TXT_NEXT);

    // Comes last because start() asks for log(), which dereferences m_log, and sets the timer
    // whose first tick runs an item and uses the grid, the log and the status line.
    m_run.start();
    return result;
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
    setGbkText(*button, gbkCaption, false);
    button->setAlignFlag(kCentreAlign);
    return button;
}

// ---- Drawing

int QuickTestWnd::getItemCount() { return m_run.count(); }

int QuickTestWnd::drawItem(DC& dc, const Rect& rc, int index, unsigned state)
{
    // An index outside the list draws nothing, so m_run is not asked for an item it does not have.
    if (index < 0 || index >= m_run.count()) return 0;
    // The colour follows the result m_run shows, not the item's own getResult(), which a test may
    // change while it is still unjudged.
    const int result = m_run.shownResult(index);
    const Color textColor = result == RESULT_PASS ? kGreen : result == RESULT_FAIL ? kRed : kDarkGrey;
    kListLook.drawRow(dc, rc, index, state & GIS_SELECTED, m_run.item(index).getName(), textColor);
    return 0;
}

int QuickTestWnd::onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    // The grid and the log have background colours of their own; for everything else the window's
    // colour is filled in.
    dc.fillRect(rect, wnd == m_grid ? listscreen::kListColor : wnd == m_logEdit ? kLightGrey : kWindowColor);
    return 0;
}

int QuickTestWnd::onActivate(bool active)
{
    if (active) labelResult();
    return 0;
}

int QuickTestWnd::onKeydown(int key, int flags) { return MainWndBase::onKeydown(key, flags); }


// ---- The run control's operations, as the window offers them

int QuickTestWnd::clickItemExec(int index)
{
    m_run.clickItemExec(index);
    return 0;
}

void QuickTestWnd::checkRunNext() { m_run.checkRunNext(); }

void QuickTestWnd::resultFails()
{
    // Also reached before the children exist.
    if (m_grid) m_run.resultFails(m_grid->getSelected());
}

void QuickTestWnd::labelResult()
{
    // Also called on activation inside create(), before the children exist.
    if (m_grid) m_run.labelResult();
}

int QuickTestWnd::onTimer(int id)
{
    // m_run compares the id with its run timer and its record timer and ignores any other.
    m_run.onTimer(id);
    return 0;
}

int QuickTestWnd::onPaint()
{
    // The base paints first, so m_run hears of a painted screen only when there is one. It acts on
    // the first call alone, starting the short timer that opens the record.
    const int painted = WndBase::onPaint();
    m_run.screenPainted();
    return painted;
}

int QuickTestWnd::onNotify(WndBase* from, int code, int)
{
    if (from == m_grid && code == SGN_ITEM_CHOSEN) {
        // Redraws the grid before the run control acts, since a test may block the message loop
        // for as long as it runs. m_run drops the choice when it takes none at the moment.
        m_grid->updateWindow();
        m_run.rowChosen(m_grid->getSelected());
    } else if (from == m_nextButton && code == NOTIFY_CLICKED) {
        m_run.nextPressed();
    } else if (from == m_powerOffButton && code == NOTIFY_CLICKED) {
        m_run.powerOffPressed();
    }
    return 0;
}

int QuickTestWnd::onCommand(LUMOMessage& msg)
{
    // The closing news carries the question's number in param2, which lets m_run ignore a question
    // already answered. Any other command is offered as an answer, and answered() drops codes that
    // do not fit the question that is up.
    if (msg.param1 == CMD_QUESTION_CLOSED)
        m_run.questionClosed(msg.param2);
    else
        m_run.answered(msg.param1);
    return 0;
}

int QuickTestWnd::handleMessage(LUMOMessage& msg)
{
    if (msg.id == MSG_AUTORUN) {
        // This window uses no report's text; it is released here, once.
        std::free(takeMessageText(msg));
        // Other reports end no test. A REPORT_NUMBER that arrives with no item pending is ignored
        // by testFinished().
        if (msg.param1 == REPORT_NUMBER) m_run.testFinished();
    } else if (msg.id == MSG_ITEM_REPORT) {
        // The message only points at an item; itemReported() looks it up in the list and ignores
        // one that is not there.
        m_run.itemReported(reportedItem(msg));
    }
    return MainWndBase::handleMessage(msg);
}

// ---- What the run control shows

void QuickTestWnd::selectRow(int index)
{
    m_grid->setSelected(index);
    m_grid->updateWindow();
}

// Gives -1, no row, as long as the grid does not exist.
int QuickTestWnd::currentRow() const { return m_grid ? m_grid->getSelected() : -1; }

void QuickTestWnd::repaintRow(int index) { m_grid->repaintItem(index); }

// m_run locks the rows whenever it takes no choices.
void QuickTestWnd::lockRows(bool locked) { m_grid->lockSelection(locked); }

void QuickTestWnd::clearLog() { m_logEdit->setText(""); }

Log& QuickTestWnd::log() { return *m_log; }

void QuickTestWnd::showStatus(int index, Status status)
{
    struct Look {
        const char* gbkText;  // after "<name>: "; none: "<name>:"
        Color color;
    };
    // Indexed by the value of Status, so the rows must stay in the order of that enum, and a new
    // status needs a row here.
    static const Look kLooks[] = {
        {nullptr, kWhite},           // Running
        {TXT_PASS, kGreen},          // Passed
        {TXT_FAIL, kRed},            // Failed
        {TXT_NOT_JUDGED, kYellow},   // NotJudged
    };
    const Look& look = kLooks[static_cast<int>(status)];
    const char* name = m_run.item(index).getName();
    char text[kTextSize];
    // A running item has no result text: an item named "LED" shows as "LED:", and once passed as
    // "LED: " with the pass text.
    if (!look.gbkText)
        std::snprintf(text, sizeof text, "%s:", name);
    else if (!compose(text, name, ": ", look.gbkText))
        return;
    m_statusLabel->setTextColor(look.color);
    m_statusLabel->setText(text, true);
}

void QuickTestWnd::showVerdict(bool allPassed)
{
    char text[kTextSize];
    // When the text cannot be converted, the label keeps both its former text and its colour.
    if (!compose(text, nullptr, "", allPassed ? TXT_ALL_PASSED : TXT_TEST_FAILED)) return;
    m_verdictLabel->setTextColor(allPassed ? kGreen : kRed);
    m_verdictLabel->setText(text, true);
}

void QuickTestWnd::showPowerOff() { m_powerOffButton->showWindow(true); }

bool QuickTestWnd::showBox(int number, int index, const char* separator, const char* gbkText, int yes)
{
    char text[kTextSize];
    // Index -1 leaves the name null, and compose() then gives the constant alone.
    const char* name = m_run.count() > index && index >= 0 ? m_run.item(index).getName() : nullptr;
    // False tells m_run that no question is up. A confirmation then ends unjudged instead of
    // waiting for an answer that cannot come.
    if (!compose(text, name, separator, gbkText)) return false;
    auto* box = new QuickTestBox(number);
    box->open(this, number ? PmpMsgBox::MB_QUESTION : PmpMsgBox::MB_NOTICE, text, yes);
    return true;
}

bool QuickTestWnd::ask(Question question, int index, int number)
{
    // The box sends yes + 1 for its second button, so CMD_CONFIRM_NO must be CMD_CONFIRM_YES + 1
    // for answered() to recognise it; the same holds for the retest pair.
    if (question == Question::Confirm) return showBox(number, index, ": ", TXT_CONFIRM, CMD_CONFIRM_YES);
    return showBox(number, index, "", TXT_RETEST, CMD_RETEST_YES);
}

void QuickTestWnd::notify(Notice notice, int index)
{
    // Number 0 makes these boxes notices: their buttons are given no command and their closing is
    // not posted, so the run does not wait for them.
    if (notice == Notice::ItemFailed)
        showBox(0, index, "", TXT_TEST_FAILED, 0);
    else
        showBox(0, -1, "", TXT_ALL_PASSED, 0);
}

void QuickTestWnd::closePicture()
{
    // Looked up by id each time, because no pointer to the picture is kept here; when there is
    // none, nothing happens.
    if (WndBase* picture = theGuiApp()->getWndById(WND_ID_PICTURE)) picture->destroy();
}

// m_run keeps the returned id to recognise the tick in onTimer(), and reads 0 as no timer.
int QuickTestWnd::startTimer(int ms) { return setTimer(ms); }

void QuickTestWnd::stopTimer(int id) { killTimer(id); }

// Paints at once, which m_run needs before a test blocks the loop; repaintAll() only marks the
// window for painting.
void QuickTestWnd::showNow() { updateWindow(); }

void QuickTestWnd::repaintAll() { invalidateRect(); }

// powerOffPressed() lets the recorder finish its work before it calls this.
void QuickTestWnd::powerOff() { shellcmd::run("poweroff", shellcmd::kQuickMs); }
