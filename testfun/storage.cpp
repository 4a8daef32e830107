/*
 * Decides both storage tests by what the kernel shows: partition lines naming an mtdblock device,
 * or a disk node that can be opened. Each verdict is stored and returned alike.
 */
#include "testfun/storage.h"

#include "testfun/devfile.h"

#include <fcntl.h>

namespace {
constexpr size_t kLineBytes = 127;  // a 128-byte line buffer
}

std::vector<std::string> flashPartitionLines(const std::string& partitions)
{
    std::vector<std::string> found;
    for (std::string& line : devfile::lines(partitions, kLineBytes))
        if (line.find("mtdblock") != std::string::npos) found.push_back(std::move(line));
    return found;
}

int TestNandFlash::execute(Log* log)
{
    // Stays empty when the file cannot be opened, which then counts as no partition and fails the
    // test.
    std::vector<std::string> found;
    if (sysio::Fd file = devfile::open("/proc/partitions", O_RDONLY); file.valid())
        found = flashPartitionLines(devfile::readAll(file.get()));
    for (const std::string& line : found) log->Message("%s", line.c_str());
    int result = found.empty() ? TEST_FAILED : TEST_PASSED;
    setResult(result);
    return result;
}

int TestUdisk::execute(Log*)
{
    sysio::Fd disk = devfile::open("/dev/sda", O_RDONLY);
    int result = disk.valid() ? TEST_PASSED : TEST_FAILED;
    setResult(result);
    return result;
}
