#include "quicktest/itemlog.h"

#include "charset/utf8fromgbk.h"
#include "widgets/editlog.h"

#include <cstdarg>
#include <cstdio>

void ItemLog::Message(const char* format, ...)
{
    // The screen's sink cuts a line at the same size, so the record keeps what the screen shows.
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int formatted = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    line[logTextLength(line, formatted)] = '\0';

    // Goes through "%s" because a '%' in the finished line would otherwise be read as a
    // conversion.
    if (m_screen) m_screen->Message("%s", line);
    m_lines.emplace_back(line);
    if (m_lines.size() > kKeptLines) m_lines.pop_front();
}

std::vector<std::string> ItemLog::lines() const
{
    std::vector<std::string> converted;
    for (const std::string& gbk : m_lines) converted.emplace_back(Utf8FromGbk(gbk.c_str()).c_str());
    return converted;
}
