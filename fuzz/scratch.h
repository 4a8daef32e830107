// A scratch file for targets whose parser reads from a path: each input is written to one file in a
// private temporary folder that goes away when the fuzzer ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzzsupport {

// Writes `data` to the scratch file `name` and returns its path.
std::string writeScratch(const char* name, const uint8_t* data, size_t size);

// The scratch folder itself (made on first use).
const std::string& scratchDir();

// The input in a heap block of exactly `size` bytes, nothing after them: a read past it is caught.
std::unique_ptr<char[]> heapCopy(const uint8_t* data, size_t size);

// The input NUL-terminated, in a heap block of `size` + 1 bytes.
std::unique_ptr<char[]> heapString(const uint8_t* data, size_t size);

}  // namespace fuzzsupport

// Stops the run with a crash the fuzzer records, when a parser breaks one of its own promises.
#define FUZZ_EXPECT(condition) \
    do {                       \
        if (!(condition)) __builtin_trap(); \
    } while (0)
