// The quick test's message box: a PmpMsgBox in the quick test's colours that keeps its text for
// those who look at it and, when it is a question, tells its owner when it closes, answered or not.
// A question closed without an answer (VK_Escape, a time-out) must not leave the run waiting for
// good; the closing news is queued after the answer, so the owner hears the answer first.
#pragma once

#include "widgets/qormsgbox.h"

#include <string>

class QuickTestBox : public PmpMsgBox {
public:
    // Question `number` (not 0); 0 makes a notice, which tells nothing when it closes.
    explicit QuickTestBox(int number) : PmpMsgBox(false), m_number(number) {}

    // Creates the box for `owner` with a UTF-8 text, colours it and shows it. A question's buttons
    // send `yes` and `yes + 1`.
    void open(WndBase* owner, unsigned style, const char* text, int yes);
    int onDestroy() override;

    const std::string& text() const { return m_text; }

private:
    int m_number;
    WndBase* m_owner = nullptr;
    std::string m_text;
};
