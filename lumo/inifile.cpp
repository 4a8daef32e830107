/*
 * Parses a whole file into one map keyed by section and key, then answers lookups from that map
 * without touching the file again. open() empties the map before it reads, so after a failed
 * open() every lookup fails too. A malformed line is reported and skipped, and parsing goes on.
 */
#include "lumo/inifile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::string trimmed(const std::string& text)
{
    // '\r' counts as a blank because the file is read in binary mode, so a line ending in CRLF
    // still carries it after getline.
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

IniFile::IniFile() = default;

IniFile::~IniFile() = default;

int IniFile::open(const char* path)
{
    close();
    if (!path) return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;

    std::string section;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Files saved by some editors start with a UTF-8 byte order mark.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string text = trimmed(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;

        const char* problem = nullptr;
        // A rejected header leaves the section before it in force, and the keys below are filed
        // there.
        if (text[0] == '[') {
            std::string name = text.back() == ']' ? trimmed(text.substr(1, text.size() - 2)) : "";
            if (text.back() != ']')
                problem = "section header without ']'";
            else if (name.empty())
                problem = "empty section name";
            else
                section = name;
        } else {
            // The first '=' splits the line: "a = b=c" gives key "a" and value "b=c". A key
            // repeated in the same section replaces the earlier value.
            size_t equals = text.find('=');
            if (equals == std::string::npos)
                problem = "no '=' in line";
            else if (equals == 0)
                problem = "empty key";
            else
                m_values[{section, trimmed(text.substr(0, equals))}] = trimmed(text.substr(equals + 1));
        }
        if (problem) std::printf("[IniFile] %s:%d: ignored: %s\n", path, lineNumber, problem);
    }
    // A read error (a directory, an I/O fault) is not an end of file.
    if (in.bad()) {
        close();
        return -1;
    }
    return 0;
}

void IniFile::close() { m_values.clear(); }

int IniFile::readString(const char* section, const char* key, char* buffer, int length) const
{
    if (!key || !buffer || length < 1) return -1;
    auto found = m_values.find({section ? section : "", key});
    if (found == m_values.end()) return -1;
    // With length 4 the value "hello" gives count 3, and the buffer receives "hel" and the NUL.
    size_t count = std::min(found->second.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
    return 0;
}
