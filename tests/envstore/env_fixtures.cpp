/*
 * Builds environment images and the device files that hold them, without going through the store's
 * own write path. Variables become NUL-terminated records, block pads those to the full data area,
 * and blockFromData places them behind the header and computes the CRC last. The CRC itself comes
 * from env_crc32, so these images rely on that function being right.
 */
#include "env_fixtures.h"

#include "envstore/envblock.h"
#include "envstore/socinfo.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace envtest {

std::string records(const Vars& vars)
{
    std::string data;
    for (const auto& [name, value] : vars) data += name + "=" + value + std::string(1, '\0');
    data += '\0';
    // Without variables the data is two NULs, the same double NUL that ends a non-empty list.
    if (vars.empty()) data += '\0';
    return data;
}

std::string blockFromData(const std::string& data, Layout layout, int flag)
{
    size_t start = layout == Layout::Single ? 4 : 5;
    std::string result(ENV_BLOCK_SIZE, '\0');
    // The data must fit the data area; longer data would make the string grow past ENV_BLOCK_SIZE.
    result.replace(start, data.size(), data);
    if (layout == Layout::Redundant) result[ENV_FLAG_INDEX] = static_cast<char>(flag);
    uint32_t crc = env_crc32(reinterpret_cast<const unsigned char*>(result.data()) + start, ENV_BLOCK_SIZE - start);
    // Low byte first: 0x414FA339 is stored as 39 a3 4f 41.
    for (int i = 0; i < 4; ++i) result[i] = static_cast<char>(crc >> (8 * i));
    return result;
}

std::string block(const Vars& vars, Layout layout, int flag, bool corrupt, char filler)
{
    std::string data = records(vars);
    size_t start = layout == Layout::Single ? 4 : 5;
    data.resize(ENV_BLOCK_SIZE - start, filler);
    std::string result = blockFromData(data, layout, flag);
    // XOR with a nonzero constant changes the byte whatever it was, so the stored CRC can't match
    // by chance.
    if (corrupt) result[0] = static_cast<char>(result[0] ^ 0x5a);
    return result;
}

std::string mtdTable(int partitions)
{
    std::string table =
        "dev:    size   erasesize  name\n"
        "mtd0: 00100000 00020000 \"u-boot\"\n";
    if (partitions >= 1) table += "mtd1: 00020000 00020000 \"u-boot env\"\n";
    if (partitions >= 2) table += "mtd2: 00020000 00020000 \"u-boot env redund\"\n";
    table += "mtd3: 07000000 00020000 \"rootfs\"\n";
    return table;
}

DeviceRoot::DeviceRoot(int partitions)
{
    writeMtd(mtdTable(partitions));
    m_dir.write("dev/.keep", "");
}

void DeviceRoot::writeCopy(int copy, const std::string& content) const
{
    m_dir.write("dev/mtdblock" + std::to_string(copy), content);
}

std::string DeviceRoot::readCopy(int copy) const { return m_dir.read("dev/mtdblock" + std::to_string(copy)); }

int ChipIdFramebuffer::ioctl(int, unsigned long request, void* arg)
{
    // Counts refused and unknown requests too.
    ++m_requests;
    if (request != KEL_FB_GET_CHIP_ID || m_refuse) {
        errno = ENOTTY;
        return -1;
    }
    std::memcpy(arg, &m_chipId, sizeof m_chipId);
    return 0;
}

}  // namespace envtest
