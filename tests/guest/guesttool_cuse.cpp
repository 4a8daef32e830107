/*
 * Runs a character device from user space by reading one kernel request at a time from /dev/cuse
 * and writing its answer to the same descriptor. serveCuse opens that descriptor and loops; serve
 * picks the answer by opcode, and ioctls go on to the caller's functions through handleIoctl.
 * Answers leave through reply, which uses the shared s_cuse, so the descriptor must be open before
 * anything is served. A failed read or answer ends the loop.
 */
#include "guesttool_cuse.h"

#include "guesttool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <linux/fuse.h>

namespace guest {

namespace {

int s_cuse = -1;

// One answer to request `unique`: the header, then the parts.
bool reply(uint64_t unique, int error, std::initializer_list<std::pair<const void*, size_t>> parts)
{
    // Room for the header comes first and is filled in last, because its length field counts the
    // header and the parts together.
    std::vector<uint8_t> message(sizeof(fuse_out_header));
    for (const auto& part : parts) {
        const auto* bytes = static_cast<const uint8_t*>(part.first);
        message.insert(message.end(), bytes, bytes + part.second);
    }
    fuse_out_header header{};
    header.len = static_cast<uint32_t>(message.size());
    // Callers pass a positive errno value or 0; the protocol wants it negated.
    header.error = -error;
    header.unique = unique;
    std::memcpy(message.data(), &header, sizeof header);
    return write(s_cuse, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

bool replyInit(uint64_t unique, const cuse_init_in& in, const char* name)
{
    const std::string info = std::string("DEVNAME=") + name;
    cuse_init_out out{};
    out.major = FUSE_KERNEL_VERSION;
    out.minor = std::min<uint32_t>(in.minor, FUSE_KERNEL_MINOR_VERSION);
    out.flags = CUSE_UNRESTRICTED_IOCTL;
    out.max_read = 4096;
    out.max_write = 4096;
    // The size includes the terminating zero: "DEVNAME=mtd0" goes out as 13 bytes.
    return reply(unique, 0, {{&out, sizeof out}, {info.c_str(), info.size() + 1}});
}

bool handleIoctl(const CuseDriver& driver, uint64_t unique, const fuse_ioctl_in& in, const uint8_t* data,
                 size_t dataSize)
{
    CuseRequestSize size;
    if (!driver.sizes(in.cmd, size)) return reply(unique, ENOTTY, {});
    // With a 408-byte record moved both ways, a request that arrives with sizes 0 and 0 gets one
    // entry per direction, each 408 bytes at in.arg. The kernel then repeats it with the sizes
    // filled in, and it passes this test. A direction of size 0 gets no entry, which keeps the
    // counts and the list in step.
    if (in.in_size < size.in || in.out_size < size.out) {
        // First round: the kernel knows no sizes yet; it is told what to copy each way.
        fuse_ioctl_out out{};
        out.flags = FUSE_IOCTL_RETRY;
        out.in_iovs = size.in ? 1 : 0;
        out.out_iovs = size.out ? 1 : 0;
        std::vector<fuse_ioctl_iovec> iovs;
        if (size.in) iovs.push_back({in.arg, size.in});
        if (size.out) iovs.push_back({in.arg, size.out});
        return reply(unique, 0, {{&out, sizeof out}, {iovs.data(), iovs.size() * sizeof(fuse_ioctl_iovec)}});
    }
    // The driver's function gets only a pointer, so the promised input bytes must be present
    // before it is called.
    if (dataSize < size.in) return reply(unique, EIO, {});
    std::vector<uint8_t> answer(size.out, 0);
    fuse_ioctl_out out{};
    // A driver's error travels as the ioctl's result, while the reply itself still reports success
    // and carries the answer bytes.
    out.result = -driver.handle(in.cmd, data, answer);
    return reply(unique, 0, {{&out, sizeof out}, {answer.data(), answer.size()}});
}

bool serve(const CuseDriver& driver, const uint8_t* message, size_t size)
{
    fuse_in_header header;
    if (size < sizeof header) return false;
    std::memcpy(&header, message, sizeof header);
    const uint8_t* body = message + sizeof header;
    const size_t bodySize = size - sizeof header;
    switch (header.opcode) {
    case CUSE_INIT: {
        cuse_init_in in{};
        // A shorter body leaves the remaining fields zero.
        std::memcpy(&in, body, std::min(bodySize, sizeof in));
        return replyInit(header.unique, in, driver.name);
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
        return handleIoctl(driver, header.unique, in, body + sizeof in, bodySize - sizeof in);
    }
    case FUSE_INTERRUPT:
        return true;  // answered by the request it names
    default:
        return reply(header.unique, ENOSYS, {});
    }
}

}  // namespace

int serveCuse(const CuseDriver& driver)
{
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
        if (!serve(driver, buffer.data(), static_cast<size_t>(got))) return fail("answering the kernel");
        // ready runs only after the CUSE_INIT answer has been written, and may be left empty.
        if (got >= static_cast<ssize_t>(sizeof(fuse_in_header)) &&
            reinterpret_cast<const fuse_in_header*>(buffer.data())->opcode == CUSE_INIT && driver.ready)
            driver.ready();
    }
}

}  // namespace guest
