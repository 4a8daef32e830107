/*
 * Answers reads of a driver file from prepared texts and records what is written, separately for
 * each open. onOpen ties the descriptor to a Reader, which read and write then look up; using a
 * descriptor that is not open throws from at().
 */
#include "fake_driver_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fake {

int FakeDriverFile::onOpen(int fd, int flags)
{
    int attempt = m_attempts++;
    if (auto refused = m_refused.find(attempt); refused != m_refused.end()) {
        errno = refused->second;
        return -1;
    }
    // Without a history only the opens still open are kept.
    if (!keepsHistory() && m_readers.empty()) m_opens.clear();
    // Refused attempts do not use up an answer. With two answers, the successful opens get 0, 1, 1
    // and so on.
    const size_t answer = std::min(m_succeeded++, m_answers.empty() ? 0 : m_answers.size() - 1);
    // The size before the push_back is the index of the record added next.
    m_readers[fd] = Reader{m_opens.size(), answer, 0};
    m_opens.push_back(Open{flags, {}});
    return 0;
}

void FakeDriverFile::onClose(int fd) { m_readers.erase(fd); }

ssize_t FakeDriverFile::read(int fd, void* buf, size_t len)
{
    if (m_failReads) {
        errno = EIO;
        return -1;
    }
    Reader& reader = m_readers.at(fd);
    if (m_answers.empty()) return 0;
    const std::string& answer = m_answers[reader.answer];
    size_t n = std::min(len, answer.size() - std::min(reader.offset, answer.size()));
    std::memcpy(buf, answer.data() + reader.offset, n);
    reader.offset += n;
    return static_cast<ssize_t>(n);
}

ssize_t FakeDriverFile::write(int fd, const void* buf, size_t len)
{
    m_opens[m_readers.at(fd).open].written.append(static_cast<const char*>(buf), len);
    return static_cast<ssize_t>(len);
}

}  // namespace fake
