// The one seam between the programs and the kernel's drivers.
//
// Every conversation with a device node or a driver file (open, close, read, write, ioctl, mmap,
// munmap, poll, fsync, lseek) goes through sysio::kernel(). In the programs that is the real
// kernel; a test installs a fake driver behind it with setKernel() and restores the real one after.
// Paths given here are final paths: resolve the system's absolute paths with devroot::path() first.
#pragma once

#include <poll.h>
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
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* addr, size_t len) = 0;
    virtual int poll(struct pollfd* fds, nfds_t count, int timeoutMs) = 0;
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
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) override;
    int munmap(void* addr, size_t len) override;
    int poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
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
inline int ioctl(int fd, unsigned long request, void* arg) { return kernel().ioctl(fd, request, arg); }
inline void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    return kernel().mmap(addr, len, prot, flags, fd, offset);
}
inline int munmap(void* addr, size_t len) { return kernel().munmap(addr, len); }
inline int poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return kernel().poll(fds, count, timeoutMs); }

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
