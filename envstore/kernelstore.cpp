/*
 * Reads and writes single environment variables through ioctl requests on a device node; the path
 * and request codes come from env_profile(). Both calls check the text lengths, open the node
 * anew, fill a zeroed EnvRequest and return 0 or -1. The profile's verbose flag also decides what
 * a failed read leaves in the caller's buffer.
 */
#include "envstore/kernelstore.h"

#include "envstore/profile.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

// The driver's text fields take 199 bytes and a NUL; longer texts are refused, not cut.
bool fitsField(const char* text) { return std::strlen(text) < ENV_REQUEST_TEXT_SIZE; }

bool fitsRequest(const char* name, const char* value)
{
    if (fitsField(name) && (!value || fitsField(value))) return true;
    if (env_profile().verbose)
        std::fprintf(stderr, "environment variable name or value longer than %zu bytes\n", ENV_REQUEST_TEXT_SIZE - 1);
    return false;
}

sysio::Fd openNode()
{
    sysio::Fd fd(sysio::open(devroot::path(env_profile().kernelStoreNode).c_str(), O_RDWR));
    if (!fd.valid() && env_profile().verbose) std::perror("open flash");
    return fd;
}

}  // namespace

// On entry *size is the capacity of buffer, on success the length the driver returned. A refused
// name or a failed open leaves both untouched.
int kernel_env_get(const char* name, char* buffer, uint32_t* size)
{
    if (!name || !fitsRequest(name, nullptr)) return -1;
    sysio::Fd fd = openNode();
    if (!fd.valid()) return -1;
    EnvRequest request{};
    // The terminator is not copied: the zeroed request supplies it, since fitsRequest made sure a
    // byte stays free.
    std::memcpy(request.name, name, std::strlen(name));
    request.length = *size;
    int result = sysio::ioctl(fd.get(), env_profile().getRequest, &request);
    // Saved at once, because later calls may change errno before perror prints it.
    int error = errno;
    if (result != 0 && !env_profile().verbose) {
        if (*size > 0) buffer[0] = '\0';
        *size = 0;
        return -1;
    }
    std::memcpy(buffer, request.value, std::min<size_t>(*size, ENV_REQUEST_TEXT_SIZE));
    *size = request.length;
    if (result == 0) return 0;
    errno = error;
    std::perror("MEMGETENV");
    return -1;
}

int kernel_env_set(const char* name, const char* value)
{
    if (!name || !fitsRequest(name, value)) return -1;
    sysio::Fd fd = openNode();
    if (!fd.valid()) return -1;
    EnvRequest request{};
    std::memcpy(request.name, name, std::strlen(name));
    // An empty string still counts as present; only null leaves valuePresent at 0.
    if (value) {
        // The driver only asks whether a value is present; an address does not fit 32 bits everywhere.
        request.valuePresent = 1;
        std::memcpy(request.value, value, std::strlen(value));
    }
    if (sysio::ioctl(fd.get(), env_profile().setRequest, &request) == 0) return 0;
    if (env_profile().verbose) std::perror("MEMSETENV");
    return -1;
}
