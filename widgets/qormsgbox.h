// A small box in the middle of the screen with a message and the buttons "是" and "否". The
// operator answers with VK_Select or a tap on a button; the box then queues the answer's command id
// to its owner (message MSG_COMMAND, delivered to the owner's onCommand) and destroys itself. VK_Escape
// and a time-out close it without an answer. The box deletes itself once destroyed; its owner keeps
// no pointer to it.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"

class Label;
class QorButton;

enum PmpMsgBoxBtn : int {
    PMP_BTN_YES = 0,  // button 0, "是"
    PMP_BTN_NO = 1,   // button 1, "否"
};

// An answer; it indexes the command ids.
enum PmpMsgBoxEvent : int {
    PMP_EVENT_YES = 0,
    PMP_EVENT_NO = 1,
};

class PmpMsgBox : public MainWndBase {
public:
    // Style bits of create, tested in this order; with none of them both buttons show, "是" in the
    // middle. The whole style, with WS_TOPMOST added, is also the window's style.
    enum Style : unsigned {
        MB_BOTH = 0x1,      // "是" and "否" side by side; "否" has the focus
        MB_YES_ONLY = 0x2,  // "是" alone, in the middle
        MB_NO_ONLY = 0x4,   // "否" alone, right of the middle
    };
    // The kinds the quick test shows (0x20000 is a style bit of the layer's boxes).
    static constexpr unsigned MB_QUESTION = 0x20000 | MB_BOTH;
    static constexpr unsigned MB_NOTICE = 0x20000 | MB_YES_ONLY;

    // The flag has no effect; callers pass false.
    explicit PmpMsgBox(bool);

    // Builds the box for `owner` (null: answers go nowhere) with a message in UTF-8 (null: none),
    // sized to the message and centred on the screen, hidden until showWindow(true). 0.
    int create(WndBase* owner, unsigned style, const char* text);
    // Replaces the message (UTF-8). 0.
    int setText(const char* text);
    // Replaces a button's caption (UTF-8, not null): 0, or -1 for a button the style hides.
    int setBtnText(PmpMsgBoxBtn button, const char* text);
    // The command id an answer sends: 0, or -1 for an event other than PMP_EVENT_YES and PMP_EVENT_NO.
    int setCommandId(PmpMsgBoxEvent event, int id);
    void setColor(Color background, Color frame);
    // Closes the box without an answer after `ms` milliseconds, counted from now. 0.
    int setTimeOut(int ms);
    // 1 gives "否" the focus, anything else "是". 0.
    int setSelected(int button);

    int onPaint() override;
    // The box's face is its own painting; it draws no background for its children.
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    int onDestroy() override;
    int onKeydown(int key, int flags) override;
    int onTimer(int id) override;
    int onNotify(WndBase* from, int code, int param) override;

private:
    QorButton* makeButton(const Rect& rect, const char* gbkCaption);
    // The command id of the button that has the focus, or 0 when neither has it.
    int focusedCommand() const;

    int m_timeoutTimer = 0;
    unsigned m_style = 0;
    WndBase* m_owner = nullptr;
    Label* m_label = nullptr;
    QorButton* m_button0 = nullptr;
    QorButton* m_button1 = nullptr;
    Color m_bgColor = 0x18E3;
    Color m_frameColor = 0x03D9;
    int m_commandIds[2] = {0, 0};
};
