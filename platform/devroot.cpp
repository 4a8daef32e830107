/*
 * Moves absolute system paths under a directory named in the environment. path handles a single
 * path; command cuts a shell text at blanks, sends the words that are paths through path and
 * shellQuote, and copies the rest. The variable is read anew for each absolute path.
 */
#include "platform/devroot.h"

#include <cstdlib>

namespace devroot {

std::string path(const char* systemPath)
{
    std::string result;
    if (systemPath[0] == '/') {
        // Slashes at the end of the root are dropped, so "/sim/" and "/dev/fb0" give
        // "/sim/dev/fb0", and a root of "/" adds nothing.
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
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting opened again.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

namespace {

// The length of a redirection operator at the start of `word` ("2>", ">>", "<", ...), or 0.
size_t redirectionLength(const std::string& word)
{
    size_t i = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    if (i < word.size() && word[i] == '<') return i + 1;
    if (i < word.size() && word[i] == '>') return word.compare(i, 2, ">>") == 0 ? i + 2 : i + 1;
    return 0;
}

// A word of a command: a system path rooted and quoted, also right behind a redirection.
std::string rootWord(const std::string& word)
{
    size_t op = redirectionLength(word);
    // For "2>/x" op is 2; the operator stays outside the quotes, or the shell would take it for
    // plain text.
    if (op < word.size() && word[op] == '/') return word.substr(0, op) + shellQuote(path(word.c_str() + op));
    return word;
}

}  // namespace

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
        result += rootWord(word);
        i = end;
    }
    return result;
}

}  // namespace devroot
