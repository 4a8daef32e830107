// Finding the environment partitions in the kernel's /proc/mtd table.
#pragma once

// A copy's device node: a caller-owned buffer of ENV_NODE_SIZE bytes holding "/dev/mtdblock "
// and NULs. Discovery puts the partition's number where the blank is.
constexpr int ENV_NODE_SIZE = 20;
constexpr int ENV_NODE_PLACEHOLDER = 13;

// Fills `node` (ENV_NODE_SIZE bytes) with the template.
void env_prepare_node(char* node);

// Tests one /proc/mtd line, cutting it into pieces in place: the character at index 3 of the line
// when a piece after the first begins with "u-boot env" (any case), else 0.
int GetMatchID(char* line);

// Reads /proc/mtd and writes the numbers of the first two environment partitions into `path1` and
// `path2`; returns how many were found (0, 1 or 2). A partition whose number does not fit a node
// buffer is counted but leaves its buffer's blank, so that no other node can be opened for it.
int env_find_partitions(char* path1, char* path2);
