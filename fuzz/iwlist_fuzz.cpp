// The WiFi scan listing ("iwlist ra0 scanning"), as the WiFi test reads it back from its file.
#include "scratch.h"

#include "testfun/network.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* listing = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(listing, data, size);
    scanFoundCell(listing, size);
    std::free(listing);
    return 0;
}
