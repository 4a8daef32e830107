// The kernel store: one environment request to the flash driver on an MTD character node, which
// reads, sets or deletes the variable itself.
#pragma once

#include <sys/ioctl.h>

#include <cstddef>
#include <cstdint>

constexpr size_t ENV_REQUEST_TEXT_SIZE = 200;

// The request record, passed by address (native byte order).
struct EnvRequest {
    char name[ENV_REQUEST_TEXT_SIZE];
    // Set requests: 0 deletes the variable, nonzero stores `value`.
    uint32_t valuePresent;
    // Set requests: the text to store. Get requests: the driver's answer.
    char value[ENV_REQUEST_TEXT_SIZE];
    // Get requests: the caller's buffer size on the way in, the value's length on the way out.
    uint32_t length;
};
static_assert(sizeof(EnvRequest) == 408, "the flash driver expects a 408-byte record");

constexpr unsigned long MEMGETENV = _IOR('M', 0x80, EnvRequest);
constexpr unsigned long MEMSETENV = _IOR('M', 0x81, EnvRequest);
// kiosker's flash driver numbers the same requests differently.
constexpr unsigned long KIOSKER_MEMGETENV = _IOR('M', 0x14, EnvRequest);
constexpr unsigned long KIOSKER_MEMSETENV = _IOR('M', 0x15, EnvRequest);
static_assert(MEMGETENV == 0x81984d80 && MEMSETENV == 0x81984d81, "request numbers of bootenv's flash driver");
static_assert(KIOSKER_MEMGETENV == 0x81984d14 && KIOSKER_MEMSETENV == 0x81984d15, "request numbers of kiosker's flash driver");

// Reads `name` through the profile's node and request. Copies up to `*size` bytes (at most the
// 200 of the answer) into `buffer`; `*size` receives the driver's length. 0, or -1 when the node
// does not open, the driver refuses or the name does not fit the request.
int kernel_env_get(const char* name, char* buffer, uint32_t* size);

// Sets `name` to `value`, or deletes it when `value` is null. 0, or -1 as kernel_env_get.
int kernel_env_set(const char* name, const char* value);
