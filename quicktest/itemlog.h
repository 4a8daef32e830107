// The log sink that the quick test gives each item: every line goes on to the screen's sink as it
// is, and the last lines since the item started are kept for the results record.
#pragma once

#include "testfun/log.h"

#include <deque>
#include <string>
#include <vector>

// Final: its owner keeps it as an ItemLog, never deletes it through a Log pointer.
class ItemLog final : public Log {
public:
    // How many of an item's lines are kept: its last ones, where its verdict usually is.
    static constexpr size_t kKeptLines = 10;

    // Lines go on to `screen` (none: they are only kept) from then on.
    void setScreen(Log* screen) { m_screen = screen; }

    // Formats the line (GBK or ASCII), hands it on to the screen and keeps it.
    __attribute__((format(printf, 2, 3))) void Message(const char* format, ...) override;

    // A new item starts: its lines are kept from here on.
    void clear() { m_lines.clear(); }
    // The kept lines, oldest first, in UTF-8, as the screen shows them.
    std::vector<std::string> lines() const;

private:
    Log* m_screen = nullptr;
    std::deque<std::string> m_lines;  // GBK, as the item wrote them
};
