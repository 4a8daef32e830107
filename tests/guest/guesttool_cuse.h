// A character device served from user space (CUSE), for the drivers that the guest's kernel does
// not have: its opens and closes are taken, and each ioctl is handed to the caller's functions.
// The requests are taken unrestricted: the kernel asks back which memory to copy in and out, and
// the record of `sizes` tells it (a request's own size bits may say less than it moves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace guest {

struct CuseRequestSize {
    size_t in = 0;   // bytes the request carries to the driver
    size_t out = 0;  // bytes it hands back
};

struct CuseDriver {
    const char* name;  // the node: /dev/<name>
    // What request `command` moves; false refuses it (ENOTTY).
    std::function<bool(uint32_t command, CuseRequestSize& size)> sizes;
    // Answers it: `in` holds what it carries, `out` (of its out size) what goes back. The request's
    // result: 0, or an errno value.
    std::function<int(uint32_t command, const uint8_t* in, std::vector<uint8_t>& out)> handle;
    // Once the node is there.
    std::function<void()> ready;
};

// Serves the driver until the kernel's channel fails; the failing exit status.
int serveCuse(const CuseDriver& driver);

}  // namespace guest
