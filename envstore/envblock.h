// The environment block: 65536 bytes at the start of an environment partition, a little-endian
// CRC-32 in bytes 0 to 3 and then, in the redundant layout, a flag byte (1 = active copy) before
// the data area. The data area holds "name=value\0" records ended by an empty record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr int ENV_BLOCK_SIZE = 65536;
constexpr int ENV_FLAG_INDEX = 4;

// Load state: bits 0 and 1 say which copy is in memory (3: single layout, the only copy), bit 4
// that the loaded copy was active. Set by every successful load; tells the data area's layout.
constexpr int ENV_SECTOR_SINGLE = 3;
constexpr int ENV_SECTOR_ACTIVE = 0x10;
extern int mtd_sector;

// A copy's block in memory, mapped (envstore/partition): to read, a private mapping of the copy's
// node, which costs neither a copy nor fresh pages; to change, memory of its own that the node was
// read into. What a set changes stays in memory until it is written back.
struct EnvBlockUnmap {
    void operator()(unsigned char* block) const;
};
using EnvBlock = std::unique_ptr<unsigned char[], EnvBlockUnmap>;

// Where the data area starts and how long it is, by the layout that mtd_sector records.
int env_data_start();
int env_data_length();

// The standard CRC-32 table for the reflected polynomial 0xEDB88320.
extern const std::array<uint32_t, 256> sf_crc_table;

// CRC-32 (IEEE 802.3) of `length` bytes.
uint32_t env_crc32(const unsigned char* data, size_t length);

// CRC-32 of the data area that starts at `data`, of the current layout's length.
uint32_t sf_env_crc32(const unsigned char* data);
// Stores the data area's CRC little-endian in bytes 0 to 3; returns 0.
int update_crc32(unsigned char* block);
// 0 when bytes 0 to 3 hold the data area's CRC (little-endian), 1 otherwise.
int compare_crc32(const unsigned char* block);
