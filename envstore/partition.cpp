#include "envstore/partition.h"

#include "envstore/diag.h"
#include "envstore/profile.h"
#include "envstore/socinfo.h"
#include "platform/check.h"
#include "platform/devroot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>

static const char s_checkSource[] = "envstore/partition";

sysio::Fd mtd_fd1;
sysio::Fd mtd_fd2;

namespace {

constexpr int kLockRetryMs = 5;

sysio::Fd s_lock;  // the node that carries the lock of the load-modify-write under way

enum class OpenFor { Reading, Writing };

int openCopy(sysio::Fd& fd, const char* path, bool report, OpenFor purpose)
{
    fd.reset();
    fd.reset(sysio::open(devroot::path(path).c_str(), (purpose == OpenFor::Reading ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (fd.valid()) return 0;
    if (report) env_note("open flash error device\tnode is\t%s\n", path);
    return 1;
}

int openToWrite(sysio::Fd& fd, const char* path, bool report) { return openCopy(fd, path, report, OpenFor::Writing); }

void pauseMs(int ms)
{
    timespec pause{0, ms * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Takes the lock on the first of the two nodes that opens, waiting up to ENV_LOCK_WAIT_MS for a
// holder to let go; false when the wait runs out. With neither node there is nothing to guard: the
// load goes on and fails on them as it says.
bool lockPartitions(const char* path1, const char* path2, EnvAccess access)
{
    for (const char* path : {path1, path2}) {
        s_lock.reset(sysio::open(devroot::path(path).c_str(), O_RDONLY | O_CLOEXEC));
        if (s_lock.valid()) break;
    }
    if (!s_lock.valid()) return true;
    const int operation = (access == EnvAccess::Change ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (int waited = 0;; waited += kLockRetryMs) {
        if (sysio::flock(s_lock.get(), operation) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= ENV_LOCK_WAIT_MS) {
            env_note("the environment partitions stay locked by another writer\tnode is\t%s\n", path1);
            break;
        }
        pauseMs(kLockRetryMs);
    }
    s_lock.reset();
    return false;
}

// The node's first block. To read, it is mapped privately (nothing copied; what a set would
// change stays in memory). To change, it is read into memory of its own: in a block mapped from
// the node, the pages a set leaves alone would follow a writer that does not take our lock even
// after their CRC was checked, and the write-back would store a valid CRC over a mixture of the
// two (its pages are made at once, cheaper than one fault each). Null when the node is shorter
// than a block or does not map or read.
EnvBlock loadBlock(const sysio::Fd& fd, EnvAccess access)
{
    if (sysio::lseek(fd.get(), 0, SEEK_END) < ENV_BLOCK_SIZE) return nullptr;
    if (access == EnvAccess::Read) {
        void* mapped = sysio::mmap(nullptr, ENV_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd.get(), 0);
        return mapped == MAP_FAILED ? nullptr : EnvBlock(static_cast<unsigned char*>(mapped));
    }
    void* own = sysio::mmap(nullptr, ENV_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (own == MAP_FAILED) {
        env_note_line("memory alloc 65536 bytes fail ");
        return nullptr;
    }
    EnvBlock block(static_cast<unsigned char*>(own));
    if (sysio::lseek(fd.get(), 0, SEEK_SET) != 0) return nullptr;
    size_t done = 0;
    while (done < ENV_BLOCK_SIZE) {
        ssize_t n = sysio::read(fd.get(), block.get() + done, ENV_BLOCK_SIZE - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        done += static_cast<size_t>(n);
    }
    return block;
}

// Writes `length` bytes at the node's position and waits until the device has them: the next
// write may only start once this one cannot be lost any more, or the order of the two copies
// means nothing.
bool writeSynced(const sysio::Fd& fd, const unsigned char* bytes, size_t length, const char* path)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = sysio::write(fd.get(), bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == length && sysio::fsync(fd.get()) == 0) return true;
    env_note("write flash error device\tnode is\t%s\n", path);
    return false;
}

// The whole block from the node's start (it was just opened).
bool writeBlock(const sysio::Fd& fd, const unsigned char* block, const char* path)
{
    return writeSynced(fd, block, ENV_BLOCK_SIZE, path);
}

// Marks a copy obsolete by its flag byte alone: the CRC does not cover the flag, so the rest of
// the copy stays as it is and needs neither reading back nor writing.
bool writeObsoleteFlag(const sysio::Fd& fd, const char* path)
{
    const unsigned char obsolete = 0;
    if (sysio::lseek(fd.get(), ENV_FLAG_INDEX, SEEK_SET) == ENV_FLAG_INDEX) return writeSynced(fd, &obsolete, 1, path);
    env_note("write flash error device\tnode is\t%s\n", path);
    return false;
}

bool validCopy(const EnvBlock& block) { return block && compare_crc32(block.get()) == 0; }

bool activeFlag(const unsigned char* block) { return block[ENV_FLAG_INDEX] == 1; }

EnvBlock loadSingle(EnvBlock block)
{
    mtd_sector = ENV_SECTOR_SINGLE;
    if (validCopy(block)) return block;
    std::puts("mtd dev crc32 is not correct");
    return nullptr;
}

// Copy 1 if it is valid and active; else copy 2 if it is valid; else copy 1 if it is valid. Each
// copy is read once.
EnvBlock loadRedundant(EnvBlock copy1, const char* path2, EnvAccess access)
{
    mtd_sector = 1;  // the redundant layout for the checks below
    bool copy1Valid = validCopy(copy1);
    if (copy1Valid && activeFlag(copy1.get())) {
        mtd_sector = 0x11;
        return copy1;
    }
    if (!copy1Valid) std::puts("mtd dev1 crc32 is not correct");
    if (re_open2(path2) != 0) {
        env_note_line("mtd dev2 open fail");
    } else {
        EnvBlock copy2 = loadBlock(mtd_fd2, access);
        if (validCopy(copy2)) {
            mtd_sector = activeFlag(copy2.get()) ? 0x12 : 2;
            return copy2;
        }
        std::puts("mtd dev2 crc32 is not correct");
    }
    if (!copy1Valid) return nullptr;
    mtd_sector = 1;
    return copy1;
}

EnvBlock load(char* path1, char* path2, EnvAccess access)
{
    int count = env_find_partitions(path1, path2);
    if (count != 1 && count != 2) {
        env_note("can't\tfind uboot enviroment\tvariable partition,\tflag is\t%x\n", static_cast<unsigned>(count));
        return nullptr;
    }
    if (!lockPartitions(path1, path2, access)) return nullptr;
    // A copy 1 that does not open is one that is not valid: copy 2 may still be.
    const bool copy1Open = re_open1(path1) == 0;
    uint32_t chipId = 0;
    uint32_t second = 0;
    kel_getsocinfo(&chipId, &second);
    EnvBlock copy1 = copy1Open ? loadBlock(mtd_fd1, access) : nullptr;
    if (count == 1 && chip_in_families(chipId, env_profile().singleCopyFamilies)) return loadSingle(std::move(copy1));
    return loadRedundant(std::move(copy1), path2, access);
}

int writeBack(unsigned char* block, const char* path1, const char* path2)
{
    if ((mtd_sector & 3) == ENV_SECTOR_SINGLE) {
        if (openToWrite(mtd_fd1, path1, true) != 0) return 1;
        return writeBlock(mtd_fd1, block, path1) ? 0 : 1;
    }
    int loaded = (mtd_sector & 3) - 1;
    KIOSKER_CHECK(loaded == 0 || loaded == 1);
    sysio::Fd* fds[2] = {&mtd_fd1, &mtd_fd2};
    const char* paths[2] = {path1, path2};
    sysio::Fd& loadedFd = *fds[loaded];
    sysio::Fd& otherFd = *fds[1 - loaded];
    const char* loadedPath = paths[loaded];
    const char* otherPath = paths[1 - loaded];
    bool loadedActive = (mtd_sector & ENV_SECTOR_ACTIVE) != 0;

    block[ENV_FLAG_INDEX] = 1;
    if (openToWrite(otherFd, otherPath, loadedActive) != 0) {
        // The active copy must not be overwritten; an obsolete one, with no second copy, may be.
        if (loadedActive || openToWrite(loadedFd, loadedPath, true) != 0) return 1;
        return writeBlock(loadedFd, block, loadedPath) ? 0 : 1;
    }
    if (!writeBlock(otherFd, block, otherPath)) return 1;
    if (!loadedActive) return 0;

    // Both copies say active now and the loader prefers copy 1; mark the old one obsolete.
    if (openToWrite(loadedFd, loadedPath, true) != 0) return 1;
    return writeObsoleteFlag(loadedFd, loadedPath) ? 0 : 1;
}

}  // namespace

int re_open1(const char* path) { return openCopy(mtd_fd1, path, true, OpenFor::Reading); }

int re_open2(const char* path) { return openCopy(mtd_fd2, path, true, OpenFor::Reading); }

EnvBlock sf_env_init(char* path1, char* path2, EnvAccess access)
{
    EnvBlock block = load(path1, path2, access);
    mtd_fd1.reset();
    mtd_fd2.reset();
    if (!block) env_unlock();
    return block;
}

void env_unlock() { s_lock.reset(); }

int copy_to_uboot_valid_env(unsigned char* block, const char* path1, const char* path2)
{
    int result = writeBack(block, path1, path2);
    mtd_fd1.reset();
    mtd_fd2.reset();
    return result;
}
