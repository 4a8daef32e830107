// Small text helpers of the store's public surface.
#pragma once

#include <cstddef>

// Compares at most n bytes as unsigned characters, ignoring ASCII case. Stops at a NUL or at a
// difference that survives lower-casing and returns the difference of the last bytes looked at
// (lower-cased when they differed as read); 0 when equal over n bytes or both end together.
int strnicmp(const char* a, const char* b, size_t n);

// Prints `len` bytes as hex, sixteen per line, between a start and an end line.
void dump_buf(int len, const unsigned char* data);
