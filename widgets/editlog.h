// The log sink of the quick test: each message becomes one line at the end of an edit box, which
// keeps the newest line in view and is repainted at once (tests run on the GUI thread and would
// otherwise show their log only when they end).
#pragma once

#include "testfun/log.h"

class Edit;

// The size of the line buffer: the formatted text, a line break and the NUL.
constexpr int LOG_LINE_SIZE = 1024;

// How many bytes of a formatted text (vsnprintf's result `formatted` for `text` in a buffer of
// LOG_LINE_SIZE) make the line: at most LOG_LINE_SIZE - 2, none for a formatting error, and never
// half a GBK double-byte character, whose lead byte would take the line break as its trail byte.
int logTextLength(const char* text, int formatted);

// Final: its owner deletes it as an EditLog, never through a Log pointer.
class EditLog final : public Log {
public:
    // The sink writes to `edit` and never owns it.
    explicit EditLog(Edit* edit) : m_edit(edit) {}

    // Formats the message (GBK or ASCII), converts it to UTF-8 and appends it as one line.
    __attribute__((format(printf, 2, 3))) void Message(const char* format, ...) override;

private:
    Edit* m_edit;
};
