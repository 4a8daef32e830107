// The public calls for one boot environment variable. Each call reads the chip identifier and
// picks the back-end: the flash driver (kernel store) for kiosker and for bootenv on the
// kernel-store chip families, the environment partitions (partition store) otherwise.
#pragma once

#include <cstdint>

// Reads `name` into `buffer`; `*size` is the buffer's size on the way in and the value's length on
// the way out. The partition store adds no NUL. 0 found; partition store 1, kernel store -1 on
// any failure.
int kel_getsyspara(const char* name, char* buffer, uint32_t* size);

// Sets `name` to `value`; a null value deletes the variable, an empty one stores an empty value.
// 0 done; partition store 1, kernel store -1 on any failure.
int kel_setsyspara(const char* name, const char* value);
