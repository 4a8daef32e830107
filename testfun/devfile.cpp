/*
 * Moves bytes between descriptors and memory and cuts the text into pieces. Both transfer loops
 * carry on after partial or interrupted calls, and the whole-file read repeats the bounded one
 * block by block. Reading continues from the descriptor's current position.
 */
#include "testfun/devfile.h"

#include "platform/devroot.h"

#include <cerrno>

namespace devfile {

sysio::Fd open(const char* systemPath, int flags)
{
    return sysio::Fd(sysio::open(devroot::path(systemPath).c_str(), flags));
}

size_t readUpTo(int fd, char* buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = sysio::read(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::string readAll(int fd)
{
    std::string text;
    char block[512];
    size_t n;
    while ((n = readUpTo(fd, block, sizeof block)) > 0) {
        text.append(block, n);
        // A short block means readUpTo already met the end or an error, so no further read is
        // made.
        if (n < sizeof block) break;
    }
    return text;
}

bool writeAll(int fd, const void* buf, size_t len)
{
    const char* bytes = static_cast<const char*>(buf);
    while (len > 0) {
        ssize_t n = sysio::write(fd, bytes, len);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying could loop forever; bytes already written
        // stay written.
        if (n <= 0) return false;
        bytes += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> lines(const std::string& text, size_t lineBytes)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        size_t end = newline == std::string::npos ? text.size() : newline + 1;
        // With lineBytes 4, "abcd\n" gives "abcd" and then a lone "\n". lineBytes must be above 0,
        // or start would never advance.
        if (end - start > lineBytes) end = start + lineBytes;
        result.push_back(text.substr(start, end - start));
        start = end;
    }
    return result;
}

}  // namespace devfile
