// Kernel input records for the input tests: written as the kernel writes them, into a pipe or a buffer.
#pragma once

#include "input/records.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace inputtest {

inline std::string bytesOf(std::initializer_list<InputRecord> records)
{
    std::string bytes;
    for (const InputRecord& record : records) {
        uint8_t one[kInputRecordSize];
        encodeRecord(record, one);
        bytes.append(reinterpret_cast<const char*>(one), sizeof one);
    }
    return bytes;
}

inline InputRecord key(int code, int value) { return {EV_KEY, static_cast<uint16_t>(code), value}; }
inline InputRecord abs(int code, int value) { return {EV_ABS, static_cast<uint16_t>(code), value}; }
inline InputRecord rel(int code, int value) { return {EV_REL, static_cast<uint16_t>(code), value}; }
inline InputRecord syn(int code = SYN_REPORT) { return {EV_SYN, static_cast<uint16_t>(code), 0}; }

}  // namespace inputtest
