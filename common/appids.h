// What the parts of kiosker agree on: the windows they find by id, the autorun channel's socket and
// its report types, and the test-finished message that tests post to the main window.
#pragma once

#include "lumo/guiapp.h"
#include "lumo/message.h"

// Window ids.
enum AppWindowId : int {
    WND_ID_DUMMY = 0,          // the "Loading" window and the message boxes
    WND_ID_CALIBRATION = 10,   // the touch calibration window
    WND_ID_MAIN = 101,         // the quick test or the update screen: the autorun channel's receiver
    WND_ID_LCD_PICTURE = 103,  // the LCD test's picture, closed when the operator answers
};

// The autorun channel's socket (a system path, resolved under the device root).
constexpr const char* AUTORUN_SOCKET_PATH = "/tmp/autorun_msg.dat";

// Types of the reports of message 0x2003 (its first parameter).
enum AutorunReportType : int {
    REPORT_LOG_LINE = 1,  // text: a line of the update's log
    REPORT_TITLE = 2,     // text: the update's title
    REPORT_NUMBER = 3,    // second parameter: the update's progress, or a finished test; no text
    REPORT_END = 4,       // the update is over
    REPORT_INFO = 5,      // text: a line of information
};

// Tells the main window that the running test has finished; the test has set its result first.
inline int postTestFinished()
{
    GuiApp* app = theGuiApp();
    if (!app) return -1;
    LUMOMessage msg;
    msg.target = app->getWndById(WND_ID_MAIN);
    if (!msg.target) return -1;
    msg.id = MSG_AUTORUN;
    msg.param1 = REPORT_NUMBER;
    return app->addMsg(msg);
}
