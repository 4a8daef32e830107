// Files that the quick test only ever appends whole lines to (the results record and its copy): one
// write per piece, flushed to storage before the quick test goes on, never through a symbolic link
// nor into anything but a regular file.
#pragma once

#include "platform/kernel.h"

#include <string>

struct AppendFile {
    sysio::Fd fd;
    bool endsInTornLine = false;  // its last line has no line break: a power cut or a pulled disk
};

// Opens (creates, mode 0644) `path` for appending; what is wrong when it cannot, else null. A new
// file's name is flushed with its directory.
const char* openAppendFile(const std::string& path, AppendFile& file);

// Appends `text` with one write, first ending a torn last line, and flushes it; 0, or the errno of
// the failure (ENOSPC for a short write).
int appendWhole(AppendFile& file, const std::string& text);
