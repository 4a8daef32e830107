#include "platform/kernel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sysio {

int RealKernel::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealKernel::close(int fd) { return ::close(fd); }
ssize_t RealKernel::read(int fd, void* buf, size_t len) { return ::read(fd, buf, len); }
ssize_t RealKernel::write(int fd, const void* buf, size_t len) { return ::write(fd, buf, len); }
off_t RealKernel::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int RealKernel::fsync(int fd) { return ::fsync(fd); }
int RealKernel::flock(int fd, int operation) { return ::flock(fd, operation); }
int RealKernel::ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
void* RealKernel::mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(addr, len, prot, flags, fd, offset);
}
int RealKernel::munmap(void* addr, size_t len) { return ::munmap(addr, len); }
int RealKernel::poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
int RealKernel::pipe2(int fds[2], int flags) { return ::pipe2(fds, flags); }
int RealKernel::socket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }
int RealKernel::bind(int fd, const struct sockaddr* address, socklen_t length) { return ::bind(fd, address, length); }
int RealKernel::connect(int fd, const struct sockaddr* address, socklen_t length)
{
    return ::connect(fd, address, length);
}
int RealKernel::setsockopt(int fd, int level, int name, const void* value, socklen_t length)
{
    return ::setsockopt(fd, level, name, value, length);
}
ssize_t RealKernel::sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to, socklen_t toLength)
{
    return ::sendto(fd, buf, len, flags, to, toLength);
}
ssize_t RealKernel::recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLength)
{
    return ::recvfrom(fd, buf, len, flags, from, fromLength);
}

namespace {

// Never destroyed: objects destroyed at exit (a global handler closing its descriptor) still reach
// the kernel through the seam, whatever the order in which the statics go.
RealKernel& realKernel()
{
    // Made on first use, so that it is also ready for static objects in other sources that start
    // earlier.
    static RealKernel* s_real = new RealKernel;
    return *s_real;
}

// A constant initial value, in place before any constructor of a static object runs.
Kernel* s_kernel = nullptr;  // null: the real kernel

}  // namespace

Kernel& kernel() { return s_kernel ? *s_kernel : realKernel(); }

// The result is never null: with nothing set before, it is the real kernel, and passing it back
// restores the earlier behaviour. The object is not owned here, so it must live until another one,
// or null, is set.
Kernel* setKernel(Kernel* k)
{
    Kernel* previous = &kernel();
    s_kernel = k;
    return previous;
}

}  // namespace sysio
