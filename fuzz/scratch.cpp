/*
 * Hands fuzz inputs to the targets as heap blocks or as files. The folder is made by the first
 * scratchDir call, which writeScratch makes itself, and an exit handler removes it. Failing to
 * make the folder or write the file aborts the run.
 */
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

namespace {

std::string s_dir;

void removeScratch()
{
    std::error_code error;
    std::filesystem::remove_all(s_dir, error);
}

}  // namespace

const std::string& scratchDir()
{
    if (s_dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kiosker-fuzz-XXXXXX";
        // mkdtemp overwrites the six X's in place, so afterwards `pattern` holds the real folder
        // name.
        if (!mkdtemp(pattern.data())) std::abort();
        s_dir = pattern;
        std::atexit(removeScratch);
    }
    return s_dir;
}

std::string writeScratch(const char* name, const uint8_t* data, size_t size)
{
    std::string path = scratchDir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

std::unique_ptr<char[]> heapCopy(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> copy(new char[size]);
    // An empty input may come with a null pointer, which memcpy must not be given.
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

std::unique_ptr<char[]> heapString(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> copy(new char[size + 1]);
    if (size) std::memcpy(copy.get(), data, size);
    copy[size] = '\0';
    return copy;
}

}  // namespace fuzzsupport
