// Kernel uevents on the netlink socket: the receive buffer is NUL-terminated and only its header
// (up to the first NUL) is looked at.
#include "scratch.h"

#include "input/qornetlink.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> event = fuzzsupport::heapString(data, size);
    if (isMouseUevent(event.get())) FUZZ_EXPECT(std::strstr(event.get(), "mouse") && std::strstr(event.get(), "input"));
    return 0;
}
