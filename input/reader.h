// Reading an input descriptor: whole records, up to 64 in one read, through the kernel seam.
#pragma once

#include "input/records.h"

#include <vector>

enum class ReadStatus {
    RECORDS,  // `records` holds what was read (a trailing part of a record is dropped)
    NOTHING,  // nothing there now (EAGAIN): not an error
    GONE,     // the device vanished (ENODEV) or the writer hung up (end of file): close it
    FAILED,   // another error, in errno: this read is lost, the descriptor stays
};

constexpr size_t kMaxRecordsPerRead = 64;

// One read of `fd`, retried when a signal interrupts it (EINTR). `records` is replaced.
ReadStatus readRecords(int fd, std::vector<InputRecord>& records);
