// Environment blocks as they come off the flash: any data area, either layout, a valid CRC (so that
// the store gets past its check) and then reads, a set and a delete on them.
#include "scratch.h"

#include "envstore/envblock.h"
#include "envstore/records.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first byte picks the layout and the name, the second the value; the rest is the data area.
    mtd_sector = data[0] & 1 ? ENV_SECTOR_SINGLE : 1 | ENV_SECTOR_ACTIVE;
    static const char* const s_names[] = {"a", "bootdelay", "camera_up", "x=y", "", "ab"};
    const char* name = s_names[(data[0] >> 1) % (sizeof s_names / sizeof s_names[0])];
    std::string value(data[1] % 40, 'v');
    bool erasedPadding = data[1] & 0x80;  // flash that was never written reads 0xff
    data += 2;
    size -= 2;

    // Exactly one block on the heap, so that any access beyond it is caught.
    std::unique_ptr<unsigned char[]> block(new unsigned char[ENV_BLOCK_SIZE]);
    std::memset(block.get(), erasedPadding ? 0xff : 0, ENV_BLOCK_SIZE);
    size_t room = ENV_BLOCK_SIZE - env_data_start();
    std::memcpy(block.get() + env_data_start(), data, size < room ? size : room);
    update_crc32(block.get());
    FUZZ_EXPECT(compare_crc32(block.get()) == 0);

    char buffer[200];
    uint32_t length = sizeof buffer;
    if (env_read_para(name, buffer, block.get(), &length) == 0) FUZZ_EXPECT(length <= sizeof buffer);
    int used = calculate_uboot_var_overall_length(block.get());
    FUZZ_EXPECT(used >= -1 && used <= env_data_length());

    int set = env_write_para_byte(name, value.c_str(), block.get());
    FUZZ_EXPECT(set >= -1 && set <= 2);
    if (set == 0) {
        length = sizeof buffer;
        FUZZ_EXPECT(env_read_para(name, buffer, block.get(), &length) == 0 || used < 0);
    }
    env_write_para_byte(name, nullptr, block.get());
    return 0;
}
