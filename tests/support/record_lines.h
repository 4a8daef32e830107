// The lines of a quick test results record as tests compare them: the times and run ids, which
// differ from run to run, replaced by "T" and "R".
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Whether `text` at `at` has the shape of `shape`, where '9' stands for any digit and 'f' for any
// lower-case hex digit.
inline bool hasShape(const std::string& text, size_t at, const std::string& shape)
{
    if (text.size() < at + shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[at + i]);
        const bool fits = shape[i] == '9'   ? std::isdigit(c)
                          : shape[i] == 'f' ? std::isdigit(c) || (c >= 'a' && c <= 'f')
                                            : c == static_cast<unsigned char>(shape[i]);
        if (!fits) return false;
    }
    return true;
}

// `text` with every piece of the shape `shape` replaced by `replacement`.
inline std::string replaceShape(const std::string& text, const std::string& shape, const std::string& replacement)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (hasShape(text, at, shape)) {
            out += replacement;
            at += shape.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

inline std::vector<std::string> recordLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = replaceShape(line, "\"9999-99-99T99:99:99.999Z\"", "\"T\"");
        lines.push_back(replaceShape(line, "\"run\":\"ffffffffffffffff\"", "\"run\":\"R\""));
    }
    return lines;
}

}  // namespace testsupport
