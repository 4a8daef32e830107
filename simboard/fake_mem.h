// Physical memory (/dev/mem) for FakeKernel: one page of registers at a physical address, filled
// with one byte, so tests see which registers were written. Mapping any other place, or more than
// the page, is refused.
#pragma once

#include "fake_kernel.h"

#include <cstdint>
#include <vector>

namespace fake {

class FakeMem : public FakeDevice {
public:
    static constexpr size_t kPageSize = 4096;

    FakeMem(uint64_t physicalBase, uint8_t fill);
    ~FakeMem() override;
    FakeMem(const FakeMem&) = delete;
    FakeMem& operator=(const FakeMem&) = delete;

    uint8_t* page() { return m_page; }
    // The page as it is now.
    std::vector<uint8_t> bytes() const { return {m_page, m_page + kPageSize}; }

    bool refuseMapping = false;
    std::vector<off_t> mappedOffsets;  // every offset asked for, also refused ones
    int mappings = 0;                  // mapped now

    void* mmap(int fd, size_t len, int prot, int flags, off_t offset) override;
    int munmap(void* addr, size_t len) override;

private:
    uint64_t m_base;
    uint8_t* m_page;
};

}  // namespace fake
