/*
 * Performs one read into a stack buffer and turns the outcome into a status: a byte count is
 * decoded into records, while a failure is sorted by errno.
 */
#include "input/reader.h"

#include "platform/kernel.h"

#include <cerrno>

ReadStatus readRecords(int fd, std::vector<InputRecord>& records)
{
    records.clear();
    uint8_t buffer[kMaxRecordsPerRead * kInputRecordSize];
    ssize_t length;
    do {
        length = sysio::read(fd, buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    if (length < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadStatus::NOTHING;
        return errno == ENODEV ? ReadStatus::GONE : ReadStatus::FAILED;
    }
    if (length == 0) return ReadStatus::GONE;
    // With 24-byte records a 50-byte read gives 50 / 24 = 2 records, and the last 2 bytes are
    // dropped.
    size_t count = wholeRecords(static_cast<size_t>(length));
    for (size_t i = 0; i < count; ++i) records.push_back(recordAt(buffer, i));
    return ReadStatus::RECORDS;
}
