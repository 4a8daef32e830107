/*
 * Computes, stores and checks the CRC-32 of an environment block's data area. mtd_sector decides
 * where that area starts and how long it is, so it must match the block's layout before
 * update_crc32 or compare_crc32 runs.
 */
#include "envstore/envblock.h"

int mtd_sector = 0;

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        // An odd value is shifted, then XORed with the polynomial: 0x80 reaches 1 after seven
        // shifts, and the eighth step makes table[0x80] 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[n] = value;
    }
    return table;
}

inline uint32_t crcStep(uint32_t crc, unsigned char byte) { return sf_crc_table[(crc ^ byte) & 0xff] ^ (crc >> 8); }

}  // namespace

const std::array<uint32_t, 256> sf_crc_table = makeCrcTable();

// Only the low two bits count: 0x13 gives 4, 0x11 gives 5. Starting at 5 keeps the flag byte out
// of the CRC, so changing the flag leaves the CRC valid.
int env_data_start() { return (mtd_sector & 3) == ENV_SECTOR_SINGLE ? 4 : 5; }

int env_data_length() { return ENV_BLOCK_SIZE - env_data_start(); }

uint32_t env_crc32(const unsigned char* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Eight bytes per pass: the CRC runs over 64 KiB on every load and write-back.
    for (; length >= 8; length -= 8, data += 8) {
        crc = crcStep(crc, data[0]);
        crc = crcStep(crc, data[1]);
        crc = crcStep(crc, data[2]);
        crc = crcStep(crc, data[3]);
        crc = crcStep(crc, data[4]);
        crc = crcStep(crc, data[5]);
        crc = crcStep(crc, data[6]);
        crc = crcStep(crc, data[7]);
    }
    // A data area of 65532 bytes leaves 4 for this loop, one of 65531 leaves 3.
    for (; length > 0; --length) crc = crcStep(crc, *data++);
    return ~crc;
}

uint32_t sf_env_crc32(const unsigned char* data) { return env_crc32(data, static_cast<size_t>(env_data_length())); }

int update_crc32(unsigned char* block)
{
    uint32_t crc = sf_env_crc32(block + env_data_start());
    for (int i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(crc >> (8 * i));
    return 0;
}

int compare_crc32(const unsigned char* block)
{
    uint32_t crc = sf_env_crc32(block + env_data_start());
    for (int i = 0; i < 4; ++i)
        if (block[i] != static_cast<unsigned char>(crc >> (8 * i))) return 1;
    return 0;
}
