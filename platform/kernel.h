// The one seam between the programs and the kernel's drivers.
//
// Every conversation with a device node, a driver file or a socket (open, close, read, write,
// ioctl, mmap, munmap, poll, fsync, lseek; pipe2, socket, bind, setsockopt, sendto, recvfrom) goes
// through sysio::kernel(). In the programs that is the real
// kernel; a test installs a fake driver behind it with setKernel() and restores the real one after.
// Paths given here are final paths: resolve the system's absolute paths with devroot::path() first.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace sysio {

class Kernel {
public:
    virtual ~Kernel() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t read(int fd, void* buf, size_t len) = 0;
    virtual ssize_t write(int fd, const void* buf, size_t len) = 0;
    virtual off_t lseek(int fd, off_t offset, int whence) = 0;
    virtual int fsync(int fd) = 0;
    // An advisory lock on the file (LOCK_SH, LOCK_EX, LOCK_UN, with LOCK_NB).
    virtual int flock(int fd, int operation) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* addr, size_t len) = 0;
    virtual int poll(struct pollfd* fds, nfds_t count, int timeoutMs) = 0;
    virtual int pipe2(int fds[2], int flags) = 0;
    virtual int socket(int domain, int type, int protocol) = 0;
    virtual int bind(int fd, const struct sockaddr* address, socklen_t length) = 0;
    virtual int connect(int fd, const struct sockaddr* address, socklen_t length) = 0;
    virtual int setsockopt(int fd, int level, int name, const void* value, socklen_t length) = 0;
    virtual ssize_t sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to,
                           socklen_t toLength) = 0;
    virtual ssize_t recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from,
                             socklen_t* fromLength) = 0;
};

// Calls the kernel straight; what the programs use.
class RealKernel : public Kernel {
public:
    int open(const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int fsync(int fd) override;
    int flock(int fd, int operation) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) override;
    int munmap(void* addr, size_t len) override;
    int poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
    int pipe2(int fds[2], int flags) override;
    int socket(int domain, int type, int protocol) override;
    int bind(int fd, const struct sockaddr* address, socklen_t length) override;
    int connect(int fd, const struct sockaddr* address, socklen_t length) override;
    int setsockopt(int fd, int level, int name, const void* value, socklen_t length) override;
    ssize_t sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to,
                   socklen_t toLength) override;
    ssize_t recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLength) override;
};

// The kernel in use.
Kernel& kernel();
// Installs `k` (null: the real kernel again) and returns the one it replaces.
Kernel* setKernel(Kernel* k);

// Shorthands for kernel().call(...).
inline int open(const char* path, int flags, mode_t mode = 0) { return kernel().open(path, flags, mode); }
inline int close(int fd) { return kernel().close(fd); }
inline ssize_t read(int fd, void* buf, size_t len) { return kernel().read(fd, buf, len); }
inline ssize_t write(int fd, const void* buf, size_t len) { return kernel().write(fd, buf, len); }
inline off_t lseek(int fd, off_t offset, int whence) { return kernel().lseek(fd, offset, whence); }
inline int fsync(int fd) { return kernel().fsync(fd); }
inline int flock(int fd, int operation) { return kernel().flock(fd, operation); }
inline int ioctl(int fd, unsigned long request, void* arg) { return kernel().ioctl(fd, request, arg); }
inline void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    return kernel().mmap(addr, len, prot, flags, fd, offset);
}
inline int munmap(void* addr, size_t len) { return kernel().munmap(addr, len); }
inline int poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return kernel().poll(fds, count, timeoutMs); }
inline int pipe2(int fds[2], int flags) { return kernel().pipe2(fds, flags); }
inline int socket(int domain, int type, int protocol) { return kernel().socket(domain, type, protocol); }
inline int bind(int fd, const struct sockaddr* address, socklen_t length) { return kernel().bind(fd, address, length); }
inline int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    return kernel().connect(fd, address, length);
}
inline int setsockopt(int fd, int level, int name, const void* value, socklen_t length)
{
    return kernel().setsockopt(fd, level, name, value, length);
}
inline ssize_t sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to, socklen_t toLength)
{
    return kernel().sendto(fd, buf, len, flags, to, toLength);
}
inline ssize_t recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLength)
{
    return kernel().recvfrom(fd, buf, len, flags, from, fromLength);
}

// Owns a descriptor opened through the seam and closes it through the seam.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) sysio::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

}  // namespace sysio
