// What the parts of kiosker agree on: the windows they find by id, the autorun channel's socket and
// its report types, the test-finished message that tests post to the main window, and the report
// of a test that goes on by itself and has a result.
#pragma once

#include "common/autorunchannel.h"
#include "lumo/guiapp.h"
#include "lumo/message.h"

class TestItem;

// Window ids.
enum AppWindowId : int {
    WND_ID_DUMMY = 0,          // the "Loading" window and the message boxes
    WND_ID_CALIBRATION = 10,   // the touch calibration window
    WND_ID_MAIN = 101,         // the quick test or the update screen: the autorun channel's receiver
    WND_ID_PICTURE = 103,      // a picture that the operator judges (the LCD's bands, the camera's last
                               // frame), closed when the question about it ends
};


// The application's own message: a test that goes on by itself has a result (the mouse test on a
// rescan); the message's last word is the item.
constexpr int MSG_ITEM_REPORT = 0x2004;

// Queues `msg` for the main window (101); -1 when there is no application or no such window.
inline int postToMainWindow(LUMOMessage msg)
{
    GuiApp* app = theGuiApp();
    if (!app) return -1;
    msg.target = app->getWndById(WND_ID_MAIN);
    if (!msg.target) return -1;
    return app->addMsg(msg);
}

// Tells the main window that the running test has finished; the test has set its result first.
inline int postTestFinished()
{
    LUMOMessage msg;
    msg.id = MSG_AUTORUN;
    msg.param1 = REPORT_NUMBER;
    return postToMainWindow(msg);
}

// Tells the main window that `item`, whose test goes on by itself, has set its result.
inline int postItemReport(const TestItem* item)
{
    LUMOMessage msg;
    msg.id = MSG_ITEM_REPORT;
    msg.data = reinterpret_cast<intptr_t>(item);
    return postToMainWindow(msg);
}

// The item of a MSG_ITEM_REPORT; only to be compared until it is found among the list's items.
inline const TestItem* reportedItem(const LUMOMessage& msg) { return reinterpret_cast<const TestItem*>(msg.data); }
