// A driver file behind the fake kernel ("/proc/batt_config", "/proc/gsensor_config", a sysfs
// switch): each open reads an answer from its start and records what is written to it, so a test
// sees the open modes and the driver protocol's texts. Opens and reads can be refused.
#pragma once

#include "fake_kernel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

class FakeDriverFile : public FakeDevice {
public:
    struct Open {
        int flags;
        std::string written;
    };

    // Every open reads `answer`.
    explicit FakeDriverFile(std::string answer = {}) : m_answers{std::move(answer)} {}
    // The n-th open (from 0) reads answers[n]; later opens read the last one.
    void setAnswers(std::vector<std::string> answers) { m_answers = std::move(answers); }
    // The n-th open attempt (from 0) fails with `error`.
    void refuseOpen(int n, int error = ENOENT) { m_refused[n] = error; }
    // Every read fails with EIO.
    void failReads() { m_failReads = true; }

    // The opens that succeeded, in order (once the history is forgotten, those still open).
    const std::vector<Open>& opens() const { return m_opens; }
    // Open attempts, refused ones included.
    int attempts() const { return m_attempts; }

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;

private:
    struct Reader {
        size_t open;    // index into m_opens
        size_t answer;  // index into m_answers
        size_t offset;
    };

    std::vector<std::string> m_answers;
    std::map<int, int> m_refused;  // attempt -> errno
    bool m_failReads = false;
    int m_attempts = 0;
    size_t m_succeeded = 0;  // opens
    std::vector<Open> m_opens;
    std::map<int, Reader> m_readers;  // by descriptor
};

}  // namespace fake
