// Environment images and a temporary device root with environment partitions, shared by the
// store's and the tool's tests.
#pragma once

#include "envstore/profile.h"
#include "fake_kernel.h"
#include "temp_dir.h"

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace envtest {

using Vars = std::vector<std::pair<std::string, std::string>>;

enum class Layout { Redundant, Single };

// The data area's records ("name=value\0" each, then the terminating NUL), unpadded.
std::string records(const Vars& vars);

// A whole block: the records padded with `filler`, the CRC and, in the redundant layout, `flag`.
// `corrupt` spoils the CRC.
std::string block(const Vars& vars, Layout layout = Layout::Redundant, int flag = 1, bool corrupt = false,
                  char filler = '\0');

// A block around raw data-area bytes (padded with NULs), with a correct CRC.
std::string blockFromData(const std::string& data, Layout layout, int flag);

// Uses `profile` for the life of the object, then kiosker's again.
class ScopedProfile {
public:
    explicit ScopedProfile(const EnvProfile& profile) { env_use_profile(profile); }
    ~ScopedProfile() { env_use_profile(env_kiosker_profile()); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
};

// A temporary KIOSKER_ROOT with a /proc/mtd table naming environment partitions mtd1 and (with
// two) mtd2, and their block nodes as regular files.
class DeviceRoot {
public:
    explicit DeviceRoot(int partitions = 2);

    const testsupport::TempDir& dir() const { return m_dir; }
    std::string path() const { return m_dir.path(); }

    void writeMtd(const std::string& table) const { m_dir.write("proc/mtd", table); }
    // Copy 1 is /dev/mtdblock1, copy 2 /dev/mtdblock2.
    void writeCopy(int copy, const std::string& content) const;
    std::string readCopy(int copy) const;
    // A regular file as the framebuffer: it opens, and the chip-identifier request fails quietly.
    void addFramebufferStandIn() const { m_dir.write("dev/fb0", ""); }

private:
    testsupport::DeviceRoot m_dir;
};

// A framebuffer driver that answers the chip-identifier request (or refuses it).
class ChipIdFramebuffer : public fake::FakeDevice {
public:
    explicit ChipIdFramebuffer(uint32_t chipId, bool refuse = false) : m_chipId(chipId), m_refuse(refuse) {}
    int ioctl(int fd, unsigned long request, void* arg) override;
    int requests() const { return m_requests; }

private:
    uint32_t m_chipId;
    bool m_refuse;
    int m_requests = 0;
};

// The standard table for one or two environment partitions (mtd1, mtd2).
std::string mtdTable(int partitions);

}  // namespace envtest
