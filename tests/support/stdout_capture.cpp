/*
 * Points the descriptor at a temporary file and keeps a duplicate of the old one, which finish()
 * puts back. A second finish() changes nothing and returns an empty string.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

StdoutCapture::StdoutCapture(int fd) : m_fd(fd)
{
    // Text buffered before the capture must go to the old target.
    std::fflush(stdout);
    std::fflush(stderr);
    char name[] = "/tmp/kiosker-stdout-XXXXXX";
    m_file = mkstemp(name);
    if (m_file < 0) return;
    unlink(name);
    m_saved = dup(m_fd);
    dup2(m_file, m_fd);
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::text()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out;
    if (m_file < 0) return out;
    char buffer[4096];
    ssize_t n;
    // pread leaves the file offset alone; the captured descriptor shares it and keeps appending
    // there.
    for (off_t at = 0; (n = pread(m_file, buffer, sizeof buffer, at)) > 0; at += n) out.append(buffer, static_cast<size_t>(n));
    return out;
}

std::string StdoutCapture::finish()
{
    std::string out = text();
    if (m_saved >= 0) {
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
    }
    if (m_file >= 0) {
        close(m_file);
        m_file = -1;
    }
    return out;
}

}  // namespace testsupport
