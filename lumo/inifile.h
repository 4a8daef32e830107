// Reads ini files: [section] headers, key = value lines, comment lines starting with ';' or '#'.
#pragma once

#include <map>
#include <string>
#include <utility>

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads and parses the file, replacing what an earlier open() read. 0 on success; -1 when the
    // file cannot be read, silently, since callers print their own message. Malformed lines are
    // skipped with one line each on standard output.
    int open(const char* path);
    void close();

    // Copies the value of `key` in `section` into `buffer`: at most length - 1 bytes and a NUL, so a
    // longer value is cut. 0 when found; -1 when not found, or for a null buffer or a length below
    // 1, and then the buffer is left alone. Keys above the first header have the section "" (or null).
    int readString(const char* section, const char* key, char* buffer, int length) const;

private:
    // (section, key) -> value
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};
