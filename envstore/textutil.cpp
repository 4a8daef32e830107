/*
 * Compares strings without regard to ASCII case and dumps bytes as hex to standard output; both
 * work on unsigned bytes, so values from 0x80 up neither go negative nor depend on a locale.
 */
#include "envstore/textutil.h"

#include <cstdio>

namespace {

unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

}  // namespace

int strnicmp(const char* a, const char* b, size_t n)
{
    unsigned char ca = 0;
    unsigned char cb = 0;
    for (size_t i = 0; i < n; ++i) {
        ca = static_cast<unsigned char>(a[i]);
        cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            ca = asciiLower(ca);
            cb = asciiLower(cb);
            if (ca != cb) break;
        }
        if (ca == 0) break;
    }
    // "a" against "B" gives 97 - 98 = -1; with n at 0 both bytes are still 0.
    return ca - cb;
}

void dump_buf(int len, const unsigned char* data)
{
    std::printf("\n----------start\tdump buf length\tis %d----------\n", len);
    for (int i = 0; i < len; ++i) {
        if (i % 16 == 0) std::printf("\n");
        std::printf("%2.2x\t", data[i]);
    }
    std::puts("\n----------end\tdump buf----------");
}
