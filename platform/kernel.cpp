#include "platform/kernel.h"

#include <fcntl.h>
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
int RealKernel::ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
void* RealKernel::mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(addr, len, prot, flags, fd, offset);
}
int RealKernel::munmap(void* addr, size_t len) { return ::munmap(addr, len); }
int RealKernel::poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

namespace {
RealKernel s_realKernel;
Kernel* s_kernel = &s_realKernel;
}  // namespace

Kernel& kernel() { return *s_kernel; }

Kernel* setKernel(Kernel* k)
{
    Kernel* previous = s_kernel;
    s_kernel = k ? k : &s_realKernel;
    return previous;
}

}  // namespace sysio
