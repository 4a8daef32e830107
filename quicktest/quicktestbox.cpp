/*
 * Shows a numbered question or a plain notice, and reports a question's end to the window that
 * opened it.
 */
#include "quicktest/quicktestbox.h"

#include "lumo/guiapp.h"
#include "quicktest/runcontrol.h"

namespace {
constexpr Color kBoxColor = 0x8c71;
constexpr Color kFrameColor = 0x5d5d;
}  // namespace

void QuickTestBox::open(WndBase* owner, unsigned style, const char* text, int yes)
{
    m_owner = owner;
    m_text = text;
    create(owner, style, text);
    if (m_number != 0) {
        setCommandId(PMP_EVENT_YES, yes);
        setCommandId(PMP_EVENT_NO, yes + 1);
    }
    setColor(kBoxColor, kFrameColor);
    showWindow(true);
}

int QuickTestBox::onDestroy()
{
    GuiApp* app = theGuiApp();
    // The application confirms that the owner still exists before anything is posted, as the owner
    // may go before its box.
    if (m_number != 0 && app && app->isWindow(m_owner)) m_owner->postMsg(MSG_COMMAND, CMD_QUESTION_CLOSED, m_number);
    return PmpMsgBox::onDestroy();
}
