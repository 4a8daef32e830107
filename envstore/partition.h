// The partition store's lower half: loading the current environment block from one or two flash
// partitions and writing a changed block back so that a valid copy survives any interruption.
#pragma once

#include "envstore/envblock.h"
#include "envstore/mtdtable.h"
#include "platform/kernel.h"

// Copy 1's and copy 2's node while the store has it open.
extern sysio::Fd mtd_fd1;
extern sysio::Fd mtd_fd2;

// (Re)open a copy's node to read it (read-only: write-protected flash reads as well). 0, or 1
// after reporting the node.
int re_open1(const char* path);
int re_open2(const char* path);

// What a load is for. One load-modify-write of the partitions runs at a time across processes:
// the load takes an advisory lock on copy 1's node (the first that opens of the two), shared to
// read and exclusive to change, and holds it until env_unlock(); a process that dies lets it go
// with its descriptors. A lock held elsewhere for longer than ENV_LOCK_WAIT_MS fails the load.
enum class EnvAccess { Read, Change };
constexpr int ENV_LOCK_WAIT_MS = 10000;

// Finds the partitions (filling the two ENV_NODE_SIZE node buffers), takes the lock, loads and
// validates the current copy (each copy is read once, see EnvBlock) and sets mtd_sector. A
// copy 1 that cannot be opened, or a node shorter than a block, counts as one that is not valid.
// Null on any failure; no node is left open either way, the lock only after a load that
// succeeded.
EnvBlock sf_env_init(char* path1, char* path2, EnvAccess access);
// Lets go of the lock that the last load took (nothing when it holds none).
void env_unlock();

// Writes a changed block (CRC already updated) back: the new contents go to the copy that was not
// loaded, with the flag set, and only then is a previously active loaded copy marked obsolete
// (by its flag byte alone). Every write is flushed to the device before the next one starts. 0,
// or 1 when a node does not open for writing or a write fails; what was already written stays.
// The block's contents are spent.
int copy_to_uboot_valid_env(unsigned char* block, const char* path1, const char* path2);
