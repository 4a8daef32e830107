// Captures what the code under test writes to standard output (printf, puts, direct write(1, ...))
// for as long as the object lives; given STDERR_FILENO, standard error instead (perror's lines). The
// capture never pauses, so output written at any moment (a signal handler's) is never lost.
#pragma once

#include <string>
#include <unistd.h>

namespace testsupport {

class StdoutCapture {
public:
    explicit StdoutCapture(int fd = STDOUT_FILENO);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written since the capture began.
    std::string text();
    // Ends the capture (the descriptor is the old one again) and returns everything written.
    std::string finish();

private:
    int m_fd;          // what is captured: standard output or standard error
    int m_saved = -1;  // the real one while capturing
    int m_file = -1;   // an unlinked temporary file that receives the output
};

}  // namespace testsupport
