// How often a text occurs in a program's output or a file, for tests that count lines and messages.
#pragma once

#include <string>

namespace testsupport {

// How often `text` occurs in `haystack`, occurrences not overlapping.
inline size_t countOf(const std::string& haystack, const std::string& text)
{
    size_t count = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size())) ++count;
    return count;
}

}  // namespace testsupport
