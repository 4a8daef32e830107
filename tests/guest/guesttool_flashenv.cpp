// guesttool flashenv VARIABLES LOG: the device's flash driver route for kiosker's boot variables,
// which the guest's kernel does not have, as a character device served from user space (CUSE):
// /dev/mtd0 answers kiosker's get request (_IOR('M', 0x14, 408-byte record)) from the lines
// NAME=VALUE of VARIABLES and takes its set request (0x15) into memory. Every request is logged as
// "get NAME -> VALUE", "get NAME -> not found", "set NAME=VALUE" or "delete NAME". Runs until killed.
//
// The requests encode only the read direction although the driver reads the name from the record,
// so the device asks for unrestricted ioctls: the kernel then asks back which memory to copy in
// and out (FUSE_IOCTL_RETRY with the record's address both ways).
#include "guesttool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <linux/fuse.h>

namespace {

constexpr size_t kTextSize = 200;

struct EnvRequest {
    char name[kTextSize];
    uint32_t valuePresent;
    char value[kTextSize];
    uint32_t length;
};
static_assert(sizeof(EnvRequest) == 408, "the flash driver's record");

constexpr uint32_t kGetRequest = 0x81984d14;
constexpr uint32_t kSetRequest = 0x81984d15;

std::map<std::string, std::string> s_variables;
FILE* s_log = nullptr;
int s_cuse = -1;

void logLine(const std::string& line)
{
    std::fprintf(s_log, "%s\n", line.c_str());
    std::fflush(s_log);
}

// One answer to request `unique`: the header, then the parts.
bool reply(uint64_t unique, int error, std::initializer_list<std::pair<const void*, size_t>> parts)
{
    std::vector<uint8_t> message(sizeof(fuse_out_header));
    for (const auto& part : parts) {
        const auto* bytes = static_cast<const uint8_t*>(part.first);
        message.insert(message.end(), bytes, bytes + part.second);
    }
    fuse_out_header header{};
    header.len = static_cast<uint32_t>(message.size());
    header.error = -error;
    header.unique = unique;
    std::memcpy(message.data(), &header, sizeof header);
    return write(s_cuse, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

bool replyInit(uint64_t unique, const cuse_init_in& in)
{
    static const char kDeviceInfo[] = "DEVNAME=mtd0";
    cuse_init_out out{};
    out.major = FUSE_KERNEL_VERSION;
    out.minor = std::min<uint32_t>(in.minor, FUSE_KERNEL_MINOR_VERSION);
    out.flags = CUSE_UNRESTRICTED_IOCTL;
    out.max_read = 4096;
    out.max_write = 4096;
    return reply(unique, 0, {{&out, sizeof out}, {kDeviceInfo, sizeof kDeviceInfo}});
}

// The record handed in; the answer for a get is written back into it.
int handleRecord(uint32_t command, EnvRequest& request)
{
    std::string name(request.name, strnlen(request.name, kTextSize));
    if (command == kSetRequest) {
        if (request.valuePresent) {
            s_variables[name] = std::string(request.value, strnlen(request.value, kTextSize));
            logLine("set " + name + "=" + s_variables[name]);
        } else {
            s_variables.erase(name);
            logLine("delete " + name);
        }
        return 0;
    }
    auto found = s_variables.find(name);
    if (found == s_variables.end()) {
        logLine("get " + name + " -> not found");
        return ENOENT;
    }
    std::memset(request.value, 0, kTextSize);
    std::memcpy(request.value, found->second.data(), std::min(found->second.size(), kTextSize - 1));
    request.length = static_cast<uint32_t>(found->second.size());
    logLine("get " + name + " -> " + found->second + " (the caller's buffer: " + std::to_string(request.length) + " bytes)");
    return 0;
}

bool handleIoctl(uint64_t unique, const fuse_ioctl_in& in, const uint8_t* data, size_t dataSize)
{
    if (in.cmd != kGetRequest && in.cmd != kSetRequest) {
        logLine("refused request " + std::to_string(in.cmd));
        return reply(unique, ENOTTY, {});
    }
    if (in.in_size < sizeof(EnvRequest)) {
        // First round: the kernel knows no sizes yet; it is told to copy the record both ways.
        fuse_ioctl_out out{};
        out.flags = FUSE_IOCTL_RETRY;
        out.in_iovs = 1;
        out.out_iovs = 1;
        fuse_ioctl_iovec record[2] = {{in.arg, sizeof(EnvRequest)}, {in.arg, sizeof(EnvRequest)}};
        return reply(unique, 0, {{&out, sizeof out}, {record, sizeof record}});
    }
    if (dataSize < sizeof(EnvRequest)) return reply(unique, EIO, {});
    EnvRequest request;
    std::memcpy(&request, data, sizeof request);
    fuse_ioctl_out out{};
    out.result = -handleRecord(in.cmd, request);
    return reply(unique, 0, {{&out, sizeof out}, {&request, sizeof request}});
}

bool serve(const uint8_t* message, size_t size)
{
    fuse_in_header header;
    if (size < sizeof header) return false;
    std::memcpy(&header, message, sizeof header);
    const uint8_t* body = message + sizeof header;
    const size_t bodySize = size - sizeof header;
    switch (header.opcode) {
    case CUSE_INIT: {
        cuse_init_in in{};
        std::memcpy(&in, body, std::min(bodySize, sizeof in));
        return replyInit(header.unique, in);
    }
    case FUSE_OPEN: {
        fuse_open_out out{};
        out.open_flags = FOPEN_DIRECT_IO;
        return reply(header.unique, 0, {{&out, sizeof out}});
    }
    case FUSE_RELEASE:
    case FUSE_FLUSH:
        return reply(header.unique, 0, {});
    case FUSE_IOCTL: {
        fuse_ioctl_in in{};
        if (bodySize < sizeof in) return reply(header.unique, EIO, {});
        std::memcpy(&in, body, sizeof in);
        return handleIoctl(header.unique, in, body + sizeof in, bodySize - sizeof in);
    }
    case FUSE_INTERRUPT:
        return true;  // answered by the request it names
    default:
        return reply(header.unique, ENOSYS, {});
    }
}

}  // namespace

int guest::flashEnv(const char* variables, const char* log)
{
    s_log = std::fopen(log, "a");
    if (!s_log) return fail(log);
    std::ifstream lines(variables);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) s_variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    s_cuse = open("/dev/cuse", O_RDWR | O_CLOEXEC);
    if (s_cuse < 0) return fail("/dev/cuse");
    // The kernel wants room for its largest request.
    std::vector<uint8_t> buffer(FUSE_MIN_READ_BUFFER + 65536);
    for (;;) {
        ssize_t got = read(s_cuse, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == ENOENT) continue;  // ENOENT: a request was interrupted
            return fail("/dev/cuse");
        }
        if (!serve(buffer.data(), static_cast<size_t>(got))) return fail("answering the kernel");
        if (got >= static_cast<ssize_t>(sizeof(fuse_in_header)) &&
            reinterpret_cast<const fuse_in_header*>(buffer.data())->opcode == CUSE_INIT)
            logLine("ready /dev/mtd0");
    }
}
