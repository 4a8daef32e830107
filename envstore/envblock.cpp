#include "envstore/envblock.h"

#include "platform/kernel.h"

int mtd_sector = 0;

namespace {

// Slice k gives the CRC step of a byte followed by k zero bytes, so that sixteen bytes are folded
// in at once (slice 0 is the plain one-byte table).
using CrcSlices = std::array<std::array<uint32_t, 256>, 16>;

constexpr CrcSlices makeCrcSlices()
{
    CrcSlices slices{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        slices[0][n] = value;
    }
    for (size_t k = 1; k < slices.size(); ++k)
        for (uint32_t n = 0; n < 256; ++n) slices[k][n] = (slices[k - 1][n] >> 8) ^ slices[0][slices[k - 1][n] & 0xff];
    return slices;
}

constexpr CrcSlices s_crcSlices = makeCrcSlices();

inline uint32_t crcStep(uint32_t crc, unsigned char byte) { return s_crcSlices[0][(crc ^ byte) & 0xff] ^ (crc >> 8); }

inline uint32_t littleEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const std::array<uint32_t, 256> sf_crc_table = s_crcSlices[0];

void EnvBlockUnmap::operator()(unsigned char* block) const { sysio::munmap(block, ENV_BLOCK_SIZE); }

// Only the low two bits count: 0x13 gives 4, 0x11 gives 5. Starting at 5 keeps the flag byte out
// of the CRC, so changing the flag leaves the CRC valid.
int env_data_start() { return (mtd_sector & 3) == ENV_SECTOR_SINGLE ? 4 : 5; }

int env_data_length() { return ENV_BLOCK_SIZE - env_data_start(); }

uint32_t env_crc32(const unsigned char* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Sixteen bytes per step through the slices: the CRC runs over 64 KiB at every load and
    // write-back, and byte by byte it was 40% of a get's processor time.
    const auto& t = s_crcSlices;
    for (; length >= 16; length -= 16, data += 16) {
        const uint32_t w0 = crc ^ littleEndian32(data);
        const uint32_t w1 = littleEndian32(data + 4);
        const uint32_t w2 = littleEndian32(data + 8);
        const uint32_t w3 = littleEndian32(data + 12);
        crc = t[15][w0 & 0xff] ^ t[14][(w0 >> 8) & 0xff] ^ t[13][(w0 >> 16) & 0xff] ^ t[12][w0 >> 24] ^
              t[11][w1 & 0xff] ^ t[10][(w1 >> 8) & 0xff] ^ t[9][(w1 >> 16) & 0xff] ^ t[8][w1 >> 24] ^
              t[7][w2 & 0xff] ^ t[6][(w2 >> 8) & 0xff] ^ t[5][(w2 >> 16) & 0xff] ^ t[4][w2 >> 24] ^
              t[3][w3 & 0xff] ^ t[2][(w3 >> 8) & 0xff] ^ t[1][(w3 >> 16) & 0xff] ^ t[0][w3 >> 24];
    }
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
