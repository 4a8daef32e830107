// A reader of the environment block's format written from the format alone, with nothing of the
// store's code: zlib's CRC-32 and its own record parsing. The bootenv tests judge what the
// program leaves on the flash with it.
#pragma once

#include "env_fixtures.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace envtest {

constexpr size_t kFormatBlock = 65536;

inline size_t dataStart(Layout layout) { return layout == Layout::Single ? 4 : 5; }

// The CRC-32 of a block's data area.
inline uint32_t dataCrc(const unsigned char* image, Layout layout)
{
    return crc32(0, image + dataStart(layout), static_cast<uInt>(kFormatBlock - dataStart(layout)));
}

struct FormatView {
    bool valid = false;
    bool active = false;  // its flag is 1 (always, in the single layout)
    Vars vars;
};

// A copy: a little-endian CRC-32 of the data area in bytes 0 to 3; in the redundant layout a flag
// byte (1: active) before the data area; the data area holds "name=value\0" records up to an empty
// one. `crc` is the data area's CRC-32.
inline FormatView readBlockFormat(const unsigned char* image, Layout layout, uint32_t crc)
{
    FormatView view;
    uint32_t stored = image[0] | image[1] << 8 | image[2] << 16 | uint32_t(image[3]) << 24;
    if (crc != stored) return view;
    Vars vars;
    for (size_t pos = dataStart(layout); pos < kFormatBlock;) {
        const unsigned char* end = static_cast<const unsigned char*>(std::memchr(image + pos, 0, kFormatBlock - pos));
        if (!end) return view;  // no terminating record: not a readable environment
        size_t length = end - (image + pos);
        if (length == 0) {
            view.valid = true;
            view.active = layout == Layout::Single || image[4] == 1;
            view.vars = vars;
            return view;
        }
        std::string record(reinterpret_cast<const char*>(image + pos), length);
        size_t equals = record.find('=');
        if (equals == std::string::npos) return view;
        vars.emplace_back(record.substr(0, equals), record.substr(equals + 1));
        pos += length + 1;
    }
    return view;
}

// A whole copy as a file holds it (short ones are not valid).
inline FormatView readBlockFormat(const std::string& copy, Layout layout)
{
    if (copy.size() < kFormatBlock) return {};
    const auto* image = reinterpret_cast<const unsigned char*>(copy.data());
    return readBlockFormat(image, layout, dataCrc(image, layout));
}

}  // namespace envtest
