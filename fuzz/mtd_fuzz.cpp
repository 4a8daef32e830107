// /proc/mtd: single lines cut in place, and the whole table read through the device root.
#include "scratch.h"

#include "envstore/mtdtable.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KIOSKER_ROOT", fuzzsupport::scratchDir().c_str(), 1);
    std::string proc = fuzzsupport::scratchDir() + "/proc";
    if (mkdir(proc.c_str(), 0700) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One line, NUL-terminated, in a heap buffer of its own length.
    GetMatchID(fuzzsupport::heapString(data, size).get());

    fuzzsupport::writeScratch("proc/mtd", data, size);
    char path1[ENV_NODE_SIZE];
    char path2[ENV_NODE_SIZE];
    env_prepare_node(path1);
    env_prepare_node(path2);
    int found = env_find_partitions(path1, path2);
    FUZZ_EXPECT(found >= 0 && found <= 2);
    FUZZ_EXPECT(std::memchr(path1, '\0', ENV_NODE_SIZE) && std::memchr(path2, '\0', ENV_NODE_SIZE));
    FUZZ_EXPECT(std::strncmp(path1, "/dev/mtdblock", ENV_NODE_PLACEHOLDER) == 0);
    return 0;
}
