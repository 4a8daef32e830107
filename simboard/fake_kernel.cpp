/*
 * Routes each system call either to a fake device or to the real kernel, by looking the descriptor
 * up in the table of open nodes. Opening a registered path or socket creates a real eventfd, lets
 * the device accept it and enters it in that table; later calls on that number then reach the
 * device. Unplugging empties the device pointer but keeps the entry, which is how a vanished
 * device is told from a real descriptor. Injected errors are checked before routing in read,
 * recvfrom and poll.
 */
#include "fake_kernel.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fake {

int FakeDevice::onOpen(int, int) { return 0; }
void FakeDevice::onClose(int) {}

ssize_t FakeDevice::read(int, void*, size_t)
{
    errno = EINVAL;
    return -1;
}

ssize_t FakeDevice::write(int, const void*, size_t)
{
    errno = EINVAL;
    return -1;
}

off_t FakeDevice::lseek(int, off_t, int)
{
    errno = ESPIPE;
    return -1;
}

int FakeDevice::ioctl(int, unsigned long, void*)
{
    errno = ENOTTY;
    return -1;
}

void* FakeDevice::mmap(int, size_t, int, int, off_t)
{
    errno = ENODEV;
    return MAP_FAILED;
}

int FakeDevice::munmap(void*, size_t) { return 0; }

int FakeDevice::bind(int, const struct sockaddr*, socklen_t) { return 0; }
int FakeDevice::setsockopt(int, int, int, const void*, socklen_t) { return 0; }
ssize_t FakeDevice::sendto(int fd, const void* buf, size_t len, int) { return write(fd, buf, len); }
ssize_t FakeDevice::recvfrom(int fd, void* buf, size_t len, int) { return read(fd, buf, len); }

void FakeDevice::setReadable(int fd, bool readable)
{
    // An eventfd polls readable while its counter is above zero, and a read resets it to zero. The
    // descriptor is non-blocking, so draining an empty counter fails at once with EAGAIN. That
    // changes errno, so a device that reports an error must set errno after calling this.
    uint64_t value = 0;
    // Drain first so that the counter holds at most one, then raise it when wanted.
    [[maybe_unused]] ssize_t drained = ::read(fd, &value, sizeof value);
    if (readable) {
        value = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &value, sizeof value);
    }
}

FakeKernel::FakeKernel() : m_previous(sysio::setKernel(this)) {}

FakeKernel::~FakeKernel()
{
    // Kernels nest like a stack: each puts back the one it replaced, so they must be destroyed in
    // reverse order of creation. The eventfds left open are closed directly, without onClose().
    sysio::setKernel(m_previous);
    for (auto& [fd, node] : m_open) ::close(fd);
}

void FakeKernel::add(const std::string& path, std::shared_ptr<FakeDevice> device)
{
    if (m_forgetHistories) device->forgetHistory();
    // Replacing the device of a path affects later opens only, because each open node holds its
    // own shared pointer.
    m_devices[path] = std::move(device);
}

void FakeKernel::unplug(const std::string& path)
{
    m_devices.erase(path);
    // The entries stay in the table, so calls on these descriptors get ENODEV instead of falling
    // through to the real kernel, which would operate on the bare eventfd.
    for (auto& [fd, node] : m_open)
        if (node.path == path) node.device.reset();
}

FakeKernel::OpenNode* FakeKernel::node(int fd)
{
    auto it = m_open.find(fd);
    return it == m_open.end() ? nullptr : &it->second;
}

void FakeKernel::addSocket(int domain, int protocol, std::shared_ptr<FakeDevice> device)
{
    if (m_forgetHistories) device->forgetHistory();
    m_sockets[{domain, protocol}] = std::move(device);
}

int FakeKernel::serve(const std::string& name, const std::shared_ptr<FakeDevice>& device, int flags)
{
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return -1;
    if (device->onOpen(fd, flags) < 0) {
        // Closing the eventfd may change errno, so the device's reason for refusing is saved
        // across it.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    m_open[fd] = OpenNode{name, device};
    return fd;
}

int FakeKernel::open(const char* path, int flags, mode_t mode)
{
    auto it = m_devices.find(path);
    if (it == m_devices.end()) return m_real.open(path, flags, mode);
    return serve(path, it->second, flags);
}

int FakeKernel::socket(int domain, int type, int protocol)
{
    auto it = m_sockets.find({domain, protocol});
    if (it == m_sockets.end()) return m_real.socket(domain, type, protocol);
    return serve("socket:" + std::to_string(domain) + ":" + std::to_string(protocol), it->second, type);
}

int FakeKernel::close(int fd)
{
    OpenNode* n = node(fd);
    if (!n) return m_real.close(fd);
    // The device drops its state for the descriptor before the number is released, since the
    // system may hand the same number to the next open.
    if (n->device) n->device->onClose(fd);
    m_open.erase(fd);
    return ::close(fd);
}

// Expects a parameter named fd in the calling method and ends that method in every branch. The
// real call is an unevaluated expression until the lookup finds no fake node, so exactly one side
// runs.
#define FAKE_DISPATCH(call, realCall)            \
    OpenNode* n = node(fd);                      \
    if (!n) return realCall;                     \
    if (!n->device) {                            \
        errno = ENODEV;                          \
        return -1;                               \
    }                                            \
    return n->device->call

ssize_t FakeKernel::read(int fd, void* buf, size_t len)
{
    if (injectedFailure(Call::read, fd)) return -1;
    FAKE_DISPATCH(read(fd, buf, len), m_real.read(fd, buf, len));
}

ssize_t FakeKernel::write(int fd, const void* buf, size_t len)
{
    FAKE_DISPATCH(write(fd, buf, len), m_real.write(fd, buf, len));
}

off_t FakeKernel::lseek(int fd, off_t offset, int whence)
{
    FAKE_DISPATCH(lseek(fd, offset, whence), m_real.lseek(fd, offset, whence));
}

int FakeKernel::ioctl(int fd, unsigned long request, void* arg)
{
    FAKE_DISPATCH(ioctl(fd, request, arg), m_real.ioctl(fd, request, arg));
}

int FakeKernel::bind(int fd, const struct sockaddr* address, socklen_t length)
{
    FAKE_DISPATCH(bind(fd, address, length), m_real.bind(fd, address, length));
}

int FakeKernel::setsockopt(int fd, int level, int name, const void* value, socklen_t length)
{
    FAKE_DISPATCH(setsockopt(fd, level, name, value, length), m_real.setsockopt(fd, level, name, value, length));
}

ssize_t FakeKernel::sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to, socklen_t toLength)
{
    FAKE_DISPATCH(sendto(fd, buf, len, flags), m_real.sendto(fd, buf, len, flags, to, toLength));
}

ssize_t FakeKernel::recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLength)
{
    if (injectedFailure(Call::recvfrom, fd)) return -1;
    // A fake node gets neither the sender address nor its length pointer, so both stay as the
    // caller left them.
    FAKE_DISPATCH(recvfrom(fd, buf, len, flags), m_real.recvfrom(fd, buf, len, flags, from, fromLength));
}

#undef FAKE_DISPATCH

int FakeKernel::fsync(int fd)
{
    if (!node(fd)) return m_real.fsync(fd);
    return 0;
}

int FakeKernel::connect(int fd, const struct sockaddr* address, socklen_t length)
{
    if (!node(fd)) return m_real.connect(fd, address, length);
    errno = EOPNOTSUPP;
    return -1;
}

int FakeKernel::flock(int fd, int operation)
{
    if (!node(fd)) return m_real.flock(fd, operation);
    return 0;
}

void* FakeKernel::mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    OpenNode* n = node(fd);
    if (!n) return m_real.mmap(addr, len, prot, flags, fd, offset);
    if (!n->device) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    void* mapped = n->device->mmap(fd, len, prot, flags, offset);
    // munmap() receives only an address, so the device is remembered by it. The shared pointer
    // also keeps the device, and the memory it lent, alive after a close or unplug.
    if (mapped != MAP_FAILED) m_mappings[mapped] = n->device;
    return mapped;
}

int FakeKernel::munmap(void* addr, size_t len)
{
    auto it = m_mappings.find(addr);
    if (it == m_mappings.end()) return m_real.munmap(addr, len);
    int result = it->second->munmap(addr, len);
    m_mappings.erase(it);
    return result;
}

void FakeKernel::failNext(Call call, int fd, std::vector<int> errors)
{
    // The list must not be empty, because its front is read unchecked. With {EINTR, EAGAIN}, the
    // first matching call fails with EINTR, the second with EAGAIN, and the third goes through.
    m_injections.push_back(Injection{call, fd, std::move(errors)});
}

bool FakeKernel::injectedFailure(Call call, int fd)
{
    for (auto it = m_injections.begin(); it != m_injections.end(); ++it) {
        // Fake nodes are skipped without using up an error. The poll caller passes kAnyFd, so a
        // poll injection has to be registered with kAnyFd to match.
        if (it->call != call || (it->fd != kAnyFd && it->fd != fd) || (call != Call::poll && node(fd))) continue;
        errno = it->errors.front();
        it->errors.erase(it->errors.begin());
        // Erasing invalidates the iterator, which is harmless only because the loop is left right
        // after.
        if (it->errors.empty()) m_injections.erase(it);
        return true;
    }
    return false;
}

int FakeKernel::poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    if (injectedFailure(Call::poll, kAnyFd)) return -1;
    // A vanished device is ready at once: hung up, with nothing left to read.
    bool anyUnplugged = false;
    for (nfds_t i = 0; i < count; ++i) {
        OpenNode* n = node(fds[i].fd);
        if (n && !n->device) anyUnplugged = true;
    }
    // Fake descriptors are real eventfds, so one real poll covers both kinds. With a vanished
    // device present it must not wait, as its eventfd may never become readable.
    int ready = m_real.poll(fds, count, anyUnplugged ? 0 : timeoutMs);
    if (!anyUnplugged || ready < 0) return ready;
    // The real count may or may not include the vanished devices, so it is taken afresh. With one
    // readable descriptor and one idle eventfd of an unplugged device, the real poll gives 1 and
    // this loop gives 2.
    ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        OpenNode* n = node(fds[i].fd);
        if (n && !n->device) fds[i].revents = POLLHUP | POLLERR;
        if (fds[i].revents) ++ready;
    }
    return ready;
}

int FakeKernel::pipe2(int fds[2], int flags) { return m_real.pipe2(fds, flags); }

}  // namespace fake
