// Driver files and the text they publish: opened, read and written through the kernel seam, and
// cut into lines as the device tests read them.
#pragma once

#include "platform/kernel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace devfile {

// Opens a system path ("/proc/batt_config") under the device root, through the seam.
sysio::Fd open(const char* systemPath, int flags);

// Reads into `buf` until `len` bytes, the end of the file or an error, and returns the bytes read;
// a failed read adds nothing.
size_t readUpTo(int fd, char* buf, size_t len);

// Reads to the end of the file (or the first error) and returns what was read.
std::string readAll(int fd);

// Writes all `len` bytes; false on an error.
bool writeAll(int fd, const void* buf, size_t len);

// Cuts `text` into lines the way a line reader with a buffer of `lineBytes` + 1 bytes does: each
// piece ends after a '\n' (which it keeps) or after `lineBytes` bytes, whichever comes first.
std::vector<std::string> lines(const std::string& text, size_t lineBytes);

}  // namespace devfile
