// Captures what the code under test writes to standard output (printf, puts, perror's partner
// lines, direct write(1, ...)) for as long as the object lives.
#pragma once

#include <string>

namespace testsupport {

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written since the capture began.
    std::string text();
    // Ends the capture (standard output is the old one again) and returns everything written.
    std::string finish();

private:
    int m_saved = -1;  // the real standard output while capturing
    int m_file = -1;   // an unlinked temporary file that receives the output
};

}  // namespace testsupport
