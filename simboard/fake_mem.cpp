/*
 * Backs the page with an anonymous private mapping filled once at construction, and gives that
 * same page to every mapping request it accepts.
 */
#include "fake_mem.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace fake {

FakeMem::FakeMem(uint64_t physicalBase, uint8_t fill)
    : m_base(physicalBase),
      m_page(static_cast<uint8_t*>(::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
{
    std::memset(m_page, fill, kPageSize);
}

FakeMem::~FakeMem() { ::munmap(m_page, kPageSize); }

void* FakeMem::mmap(int, size_t len, int, int flags, off_t offset)
{
    mappedOffsets.push_back(offset);
    // The sign is tested before the cast, which would turn -1 into a huge address.
    if (refuseMapping || offset < 0 || static_cast<uint64_t>(offset) != m_base || len > kPageSize ||
        !(flags & MAP_SHARED)) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    ++mappings;
    return m_page;
}

int FakeMem::munmap(void*, size_t)
{
    // Only the count drops; the page stays readable until the destructor.
    --mappings;
    return 0;
}

}  // namespace fake
