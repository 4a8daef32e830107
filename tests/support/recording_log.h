// A log sink for tests of test items: keeps every line as formatted, in GBK as the items wrote it.
#pragma once

#include "testfun/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class RecordingLog : public Log {
public:
    void Message(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines.push_back(line);
    }

    std::vector<std::string> lines;
};
