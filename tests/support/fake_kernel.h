// Fake drivers behind the kernel seam.
//
// A FakeKernel installs itself as sysio::kernel() for its lifetime. Paths registered with add()
// are served by a FakeDevice; every other path and descriptor goes to the real kernel, so tests
// can mix fake drivers with real files in a temporary device root.
//
// Each open of a fake node gets a real eventfd as its descriptor, so poll() (the real one and the
// message loop's) works on it; a device controls readiness with setReadable().
#pragma once

#include "platform/kernel.h"

#include <map>
#include <memory>
#include <string>

namespace fake {

class FakeDevice {
public:
    virtual ~FakeDevice() = default;

    // Return -1 with errno set to refuse the open.
    virtual int onOpen(int fd, int flags);
    virtual void onClose(int fd);
    virtual ssize_t read(int fd, void* buf, size_t len);
    virtual ssize_t write(int fd, const void* buf, size_t len);
    virtual int ioctl(int fd, unsigned long request, void* arg);
    virtual void* mmap(int fd, size_t len, int prot, int flags, off_t offset);
    virtual int munmap(void* addr, size_t len);

    // Makes `fd` readable (or not) for poll().
    static void setReadable(int fd, bool readable);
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
    // Descriptors of fake nodes that are open now.
    int openCount() const { return static_cast<int>(m_open.size()); }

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

private:
    struct OpenNode {
        std::string path;
        std::shared_ptr<FakeDevice> device;  // null once unplugged
    };
    OpenNode* node(int fd);

    sysio::RealKernel m_real;
    sysio::Kernel* m_previous;
    std::map<std::string, std::shared_ptr<FakeDevice>> m_devices;
    std::map<int, OpenNode> m_open;
    std::map<void*, std::shared_ptr<FakeDevice>> m_mappings;
};

}  // namespace fake
