// Fake drivers behind the kernel seam.
//
// A FakeKernel installs itself as sysio::kernel() for its lifetime. Paths registered with add()
// are served by a FakeDevice; every other path and descriptor goes to the real kernel, so tests
// can mix fake drivers with real files in a temporary device root.
//
// Each open of a fake node gets a real eventfd as its descriptor, so poll() (the real one and the
// message loop's) works on it; a device controls readiness with setReadable().
//
// Sockets are served the same way: addSocket() names a domain and protocol (a netlink uevent
// socket, the Internet datagram socket of the MII requests) whose socket() calls get a FakeDevice;
// other sockets are real.
//
// An unplugged device's open descriptors fail with ENODEV and poll() reports them hung up (POLLHUP
// and POLLERR), as the kernel reports a vanished device.
// failNext() makes calls on real descriptors (the loop's wake pipe, the autorun socket) fail with the
// errors that the kernel cannot be made to give on demand: EINTR, EAGAIN.
#pragma once

#include "platform/kernel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

class FakeDevice {
public:
    virtual ~FakeDevice() = default;

    // Return -1 with errno set to refuse the open.
    virtual int onOpen(int fd, int flags);
    virtual void onClose(int fd);
    virtual ssize_t read(int fd, void* buf, size_t len);
    virtual ssize_t write(int fd, const void* buf, size_t len);
    // Not seekable unless overridden.
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual int ioctl(int fd, unsigned long request, void* arg);
    virtual void* mmap(int fd, size_t len, int prot, int flags, off_t offset);
    virtual int munmap(void* addr, size_t len);
    // Sockets: bind and setsockopt succeed, sendto writes and recvfrom reads unless overridden.
    virtual int bind(int fd, const struct sockaddr* address, socklen_t length);
    virtual int setsockopt(int fd, int level, int name, const void* value, socklen_t length);
    virtual ssize_t sendto(int fd, const void* buf, size_t len, int flags);
    virtual ssize_t recvfrom(int fd, void* buf, size_t len, int flags);

    // Makes `fd` readable (or not) for poll().
    static void setReadable(int fd, bool readable);

    // A device keeps a record of how it was used (opens, requests, writes) for a test to look at.
    // A device of a board that runs for hours gives it up: from then on it keeps only what it
    // needs to work, so that nothing grows with each use.
    void forgetHistory() { m_keepHistory = false; }
    bool keepsHistory() const { return m_keepHistory; }

private:
    bool m_keepHistory = true;
};

class FakeKernel : public sysio::Kernel {
public:
    FakeKernel();
    ~FakeKernel() override;
    FakeKernel(const FakeKernel&) = delete;
    FakeKernel& operator=(const FakeKernel&) = delete;

    // Serves `path` (a final path, as the code under test opens it) with `device`.
    void add(const std::string& path, std::shared_ptr<FakeDevice> device);
    // The device vanishes: new opens fail with ENOENT, calls on open descriptors with ENODEV.
    void unplug(const std::string& path);
    // Serves socket(domain, any type, protocol) with `device`.
    void addSocket(int domain, int protocol, std::shared_ptr<FakeDevice> device);
    // The devices served from now on forget their history (FakeDevice::forgetHistory): the kernel
    // of a board that runs for hours.
    void forgetDeviceHistories() { m_forgetHistories = true; }
    // Descriptors of fake nodes that are open now.
    int openCount() const { return static_cast<int>(m_open.size()); }

    enum class Call { read, recvfrom, poll };
    static constexpr int kAnyFd = -1;
    // The next calls of `call` on the real descriptor `fd` (kAnyFd: any real one; for poll, any call)
    // fail, one with each of `errors` in turn; then the real kernel answers again.
    void failNext(Call call, int fd, std::vector<int> errors);

    int open(const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int fsync(int fd) override;
    // A fake node is the test's alone: its locks are always granted.
    int flock(int fd, int operation) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) override;
    int munmap(void* addr, size_t len) override;
    int poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
    int pipe2(int fds[2], int flags) override;
    int socket(int domain, int type, int protocol) override;
    int bind(int fd, const struct sockaddr* address, socklen_t length) override;
    // A fake socket has no peer to connect to (EOPNOTSUPP); real ones go to the real kernel.
    int connect(int fd, const struct sockaddr* address, socklen_t length) override;
    int setsockopt(int fd, int level, int name, const void* value, socklen_t length) override;
    ssize_t sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to,
                   socklen_t toLength) override;
    ssize_t recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLength) override;

private:
    struct OpenNode {
        std::string path;
        std::shared_ptr<FakeDevice> device;  // null once unplugged
    };
    OpenNode* node(int fd);
    // True (errno set) when an injected error is due for this call.
    bool injectedFailure(Call call, int fd);
    // A new eventfd served by `device`, as open() and socket() give it; -1 when refused.
    int serve(const std::string& name, const std::shared_ptr<FakeDevice>& device, int flags);

    sysio::RealKernel m_real;
    sysio::Kernel* m_previous;
    bool m_forgetHistories = false;
    std::map<std::string, std::shared_ptr<FakeDevice>> m_devices;
    std::map<std::pair<int, int>, std::shared_ptr<FakeDevice>> m_sockets;  // (domain, protocol)
    std::map<int, OpenNode> m_open;
    std::map<void*, std::shared_ptr<FakeDevice>> m_mappings;
    struct Injection {
        Call call;
        int fd;
        std::vector<int> errors;
    };
    std::vector<Injection> m_injections;
};

}  // namespace fake
