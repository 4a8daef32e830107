// The storage tests: the internal NAND flash (the kernel lists its partitions) and a USB disk (its
// device node opens). Both judge themselves and keep their verdict as the item's result.
#pragma once

#include "testfun/log.h"

#include <string>
#include <vector>

class TestNandFlash : public TestItem {
public:
    explicit TestNandFlash(const char* name) : TestItem(name, true) {}
    // Logs every flash partition line of "/proc/partitions"; passed when there is one.
    int execute(Log* log) override;
};

class TestUdisk : public TestItem {
public:
    explicit TestUdisk(const char* name) : TestItem(name, true) {}
    // Passed when "/dev/sda" opens for reading. Logs nothing.
    int execute(Log* log) override;
};

// The lines of a partition table that name a flash partition ("mtdblock"), as read with a
// 128-byte line buffer, each with its newline.
std::vector<std::string> flashPartitionLines(const std::string& partitions);
