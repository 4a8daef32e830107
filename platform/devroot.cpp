#include "platform/devroot.h"

#include <cstdlib>

namespace devroot {

std::string path(const char* systemPath)
{
    std::string result;
    if (systemPath[0] == '/') {
        const char* root = std::getenv("KIOSKER_ROOT");
        if (root) result = root;
        while (!result.empty() && result.back() == '/') result.pop_back();
    }
    result += systemPath;
    return result;
}

std::string shellQuote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string command(const std::string& text)
{
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            result += text[i++];
            continue;
        }
        size_t end = text.find_first_of(" \t", i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        result += word[0] == '/' ? shellQuote(path(word.c_str())) : word;
        i = end;
    }
    return result;
}

}  // namespace devroot
