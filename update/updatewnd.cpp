/*
 * Turns update reports into screen state and, after the end report, shuts the program down.
 * handleMessage hands each autorun message to onReport, which changes a label, the progress bar or
 * m_lines, or starts the exit timer. The grid keeps no log text of its own: it asks getItemCount
 * and drawItem, which read m_lines, so the array must be filled before the grid is told to show a
 * line. create has to succeed before a report is handled, because the report methods use the child
 * pointers unchecked. Once m_exiting is set it also decides what onPaint draws, and onTimer leads
 * to exitNow.
 */
#include "update/updatewnd.h"

#include "charset/utf8fromgbk.h"
#include "common/appids.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"
#include "lumo/guiapp.h"
#include "lumo/image.h"
#include "lumo/inifile.h"
#include "platform/shellcmd.h"
#include "widgets/listscreen.h"
#include "widgets/unreadstylebits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using listscreen::kWindowColor;
constexpr Color kHeadColor = 0x192b;
constexpr Color kWhite = 0xffff;
constexpr Color kReportTextColor = 0xf800;  // percentage and information

// Each style spelt in named bits, and held to the value the window has always used.
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kWindowStyle == 0x47);
constexpr unsigned kChildStyle = WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kChildStyle == 0x46);
constexpr unsigned kGridStyle =
    SGS_FOCUS_LEAVES_AT_ENDS | kListUnreadBit27 | kListUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kGridStyle == 0xa080046);
constexpr unsigned kLabelAlign = DT_LEFT | DT_VCENTER;

}  // namespace

UpdateWnd::~UpdateWnd()
{
    for (int i = 0; i < m_lines.size(); ++i) std::free(m_lines[i]);
    m_lines.clear();
}

int UpdateWnd::create()
{
    int result = MainWndBase::create(Rect(0, 0, Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT)),
                                     kWindowStyle, WND_ID_MAIN);
    // On failure no child has been made yet, so the child pointers are still null and the
    // accessors that dereference them must not be called.
    if (result != 0) return result;
    Rect client;
    getClientRect(client);
    const int w = client.width();
    const int h = client.height();

    // 100 by 80 is the least area the logo gets. loadLogo may enlarge it, so it has to run before
    // the title, the header and the list are placed from m_logoRect: a logo of 150 by 120 gives a
    // right edge of 160, a title starting at 180 and a list starting at 120.
    m_logoRect = Rect(0, 0, 100, 80);
    loadLogo(h);
    m_titleLabel = createLabel(Rect(m_logoRect.right + 20, 0, w, m_logoRect.bottom), kWhite, "large");
    m_titleLabel->setBackColor(kHeadColor);
    m_headRect = Rect(0, 0, w, m_logoRect.bottom);

    // The lowest 90 pixels are kept for the bar and the information line. With a client height of
    // 480 and no large logo the list runs from 80 to 390, the bar from 410 to 434 and the
    // information from 434 to 464.
    Rect list(0, m_logoRect.bottom, w, h - 90);
    m_grid = listscreen::kLogListLook.createGrid(this, list, kGridStyle, this);
    m_grid->setFont(Font::getFont(LogFont("small", -1)));

    m_progress = new QorProgressWnd;
    m_progress->create(this, Rect(20, h - 70, w - 80, h - 46), kChildStyle);
    m_progress->setRange(0, 100);
    m_progress->setStep(10);

    m_percentLabel = createLabel(Rect(w - 70, h - 70, w, h - 46), kReportTextColor, "small");
    m_percentLabel->setBackColor(kWindowColor);
    m_infoLabel = createLabel(Rect(20, h - 46, w - 80, h - 16), kReportTextColor, nullptr);
    m_infoLabel->setBackColor(kWindowColor);

    std::puts("UpdateWnd::create()");
    return result;
}

// Each early return leaves m_logo empty, and onPaint then draws the header without a picture.
void UpdateWnd::loadLogo(int screenHeight)
{
    IniFile config;
    char path[128] = {};
    if (config.open("config.ini") != 0 || config.readString("Log", "log_path", path, sizeof path) != 0 || !path[0])
        return;
    m_logo.reset(ImageMan::load(path));
    if (!m_logo) return;
    // A logo so tall that the list would have no row left is not shown: the list needs its cells.
    if (m_logo->height() > screenHeight - 90 - listscreen::kRowHeight) {
        // With a height of 480 the tallest logo accepted is 350, which leaves the list 350 to 390,
        // exactly one row of 40. Returning here also keeps m_logoRect at its default size.
        std::printf("[UpdateWnd] logo %s is too tall for the screen, not shown\n", path);
        m_logo.reset();
        return;
    }
    // The extra 10 pixels become a margin of 5 on each side when onPaint centres the picture. A
    // logo no wider than the default area leaves the width alone.
    if (m_logo->width() > m_logoRect.width()) m_logoRect.right = m_logoRect.left + m_logo->width() + 10;
    if (m_logo->height() > m_logoRect.height()) m_logoRect.bottom = m_logoRect.top + m_logo->height();
}

// A null fontName leaves the label with the font it already has.
Label* UpdateWnd::createLabel(const Rect& rect, Color textColor, const char* fontName)
{
    Label* label = new Label;
    label->create(this, rect, kChildStyle);
    label->setAlignFlag(kLabelAlign);
    label->setTextColor(textColor);
    if (fontName) label->setFont(Font::getFont(LogFont(fontName, -1)));
    return label;
}

int UpdateWnd::handleMessage(LUMOMessage& msg)
{
    if (msg.id == MSG_AUTORUN) {
        // The text is ours to release.
        char* text = takeMessageText(msg);
        // The text is freed as soon as this returns, so a report that must outlive the call needs
        // its own copy, as addLine makes.
        onReport(msg.param1, msg.param2, text);
        std::free(text);
    }
    return MainWndBase::handleMessage(msg);
}

// Only REPORT_NUMBER reads `number`, and the end report reads neither argument. An unknown type
// changes nothing.
void UpdateWnd::onReport(int type, int number, const char* text)
{
    switch (type) {
    case REPORT_LOG_LINE:
        addLine(text);
        break;
    case REPORT_TITLE:
        setGbkText(*m_titleLabel, text, true);
        break;
    case REPORT_NUMBER:
        setPercent(number);
        break;
    case REPORT_END:
        scheduleExit();
        break;
    case REPORT_INFO:
        setGbkText(*m_infoLabel, text, true);
        break;
    default:
        break;
    }
}

// An empty line is not added, and a line that cannot be copied for lack of memory is dropped while
// the window carries on.
void UpdateWnd::addLine(const char* gbk)
{
    const Utf8FromGbk line(gbk);
    if (line.empty()) return;
    // Lines stay for the whole run, each in a buffer of its own size.
    char* kept = strdup(line.c_str());
    if (!kept) return;
    m_lines.push_back(kept);
    m_grid->slideTo(m_lines.size() - 1, true, true);
}

// A value outside 0 to 100 is ignored as a whole, so the bar and the label go on showing the same
// earlier percentage.
void UpdateWnd::setPercent(int percent)
{
    if (percent < 0 || percent > 100) return;
    m_progress->setPos(percent);
    char text[16];
    std::snprintf(text, sizeof text, "%d %c", percent, '%');
    m_percentLabel->setText(text, true);
}

// m_exiting takes effect at once, so a repaint during the wait already fills the window with
// black. End reports at 0 and 600 ms lead to an exit at about 1600 ms.
void UpdateWnd::scheduleExit()
{
    // A further end report restarts the wait.
    m_exiting = true;
    if (m_exitTimer != 0) killTimer(m_exitTimer);
    m_exitTimer = setTimer(kExitDelayMs);
}

int UpdateWnd::onTimer(int id)
{
    if (id == m_exitTimer && m_exiting) exitNow();
    return 0;
}

void UpdateWnd::exitNow()
{
    // Clearing the id as well means that a late tick with the old id no longer matches in onTimer,
    // so the exit does not run twice.
    killTimer(m_exitTimer);
    m_exitTimer = 0;
    std::puts("[--I]exit app ");
    // The program ends all the same when rm fails; rm says why on its own.
    shellcmd::run((std::string("rm ") + AUTORUN_SOCKET_PATH).c_str(), shellcmd::kQuickMs);
    // The fill goes through a DC that belongs to no window, hence the conversion to screen
    // coordinates.
    Rect screenArea;
    getClientRect(screenArea);
    clientToScreen(screenArea);
    WndDC(nullptr).fillRect(screenArea, 0);
    theGuiApp()->exit(0);
}

int UpdateWnd::onPaint()
{
    Rect client;
    getClientRect(client);
    PaintDC dc(this);

    redrawBackground(dc, client, nullptr);
    if (m_exiting) {
        dc.fillRect(client, 0);
    } else {
        dc.fillRect(m_headRect, kHeadColor);
        if (m_logo)
            dc.drawBitmap(m_logoRect.left + (m_logoRect.width() - m_logo->width()) / 2,
                          m_logoRect.top + (m_logoRect.height() - m_logo->height()) / 2, m_logo.get());
    }
    return 0;
}

int UpdateWnd::onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    dc.fillRect(rect, wnd == m_grid ? listscreen::kListColor : kWindowColor);
    return 0;
}

int UpdateWnd::getItemCount() { return m_lines.size(); }

int UpdateWnd::drawItem(DC& dc, const Rect& rc, int index, unsigned state)
{
    // The grid also asks for cells beyond the last line. They have no text in m_lines and are left
    // to the grid's own background.
    if (index < 0 || index >= m_lines.size()) return 0;
    const bool current = state & GIS_SELECTED;
    listscreen::kLogListLook.drawRow(dc, rc, index, current, m_lines[index],
                                     current ? listscreen::kLogCurrentTextColor : listscreen::kLogTextColor);
    return 0;
}
