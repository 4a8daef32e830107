// The WiFi scan listing ("iwlist ra0 scanning"), as the WiFi test reads it back from its file.
#include "scratch.h"

#include "testfun/network.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    scanFoundCell(fuzzsupport::heapCopy(data, size).get(), size);
    return 0;
}
