// Record operations on an environment block in memory (ENV_BLOCK_SIZE bytes). Positions are byte
// indices from the block's start; the data area's start comes from the layout in mtd_sector.
// Every operation stays inside the block, whatever bytes it holds.
#pragma once

#include <cstdint>

// 0 when the record at `start` is named `name` (the bytes before its first '=', same length,
// case-sensitive; an empty name matches nothing), -1 otherwise or when no '=' follows `start`.
int env_cmp_name(int start, const unsigned char* block, const char* name);

// Index just after the first NUL at or after `index`; 0 when there is none before index 65535.
int env_find_next_pos(int index, const unsigned char* block);

// Index just after the first '=' at or after `index`; 0 when there is none before index 65535.
int env_find_para_pos(int index, const unsigned char* block);

// Bytes from the data area's start through the last record's NUL (1 without records), or -1
// when no terminating empty record lies within the block.
int calculate_uboot_var_overall_length(const unsigned char* block);

// Takes out the record from `start` through its NUL at `nulIndex`; what follows, up to the
// terminating empty record, moves down. 0, or -1 when the terminating record is not in the block.
int erase_env_buf(int start, int nulIndex, unsigned char* block);

// Appends "name=value" after the last record. 0, or -1 when the end of the used data cannot be
// found or the record does not fit into the rest of the block.
int new_env_buf(unsigned char* block, const char* name, const char* value);

// Sets `name` to `value`, or deletes it when `value` is null; a replaced variable moves to the end.
// 0 done, 1 removing the old record failed, 2 adding the new one failed, -1 the name is null,
// empty or holds '=', or a deleted name is not present.
int env_write_para_byte(const char* name, const char* value, unsigned char* block);

// Copies the value of `name` into `buffer` (no NUL added) when it fits the `*size` bytes there;
// `*size` receives the value's length. 0 copied, -1 name null, not found or value too long.
int env_read_para(const char* name, char* buffer, const unsigned char* block, uint32_t* size);
