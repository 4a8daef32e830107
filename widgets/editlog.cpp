#include "widgets/editlog.h"

#include "charset/utf8fromgbk.h"
#include "lumo/edit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {
// More lines than this bring the newest line to the bottom of the box.
constexpr int kScrollAfterLines = 8;
}  // namespace

int logTextLength(const char* text, int formatted)
{
    int length = std::clamp(formatted, 0, LOG_LINE_SIZE - 2);
    // Every byte from 0x80 up starts a double-byte character, as the conversion reads it.
    int i = 0;
    while (i < length) i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    return i > length ? length - 1 : length;
}

void EditLog::Message(const char* format, ...)
{
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int formatted = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    int length = logTextLength(line, formatted);
    line[length++] = '\n';
    line[length] = '\0';

    m_edit->replaceText(Utf8FromGbk(line).c_str());
    int first = 0, last = 0;
    m_edit->visibleLines(first, last);
    int count = m_edit->lineCount();
    if (count > kScrollAfterLines) m_edit->setTopLine(count - (last - first));
    m_edit->updateWindow();
}
