// Kernel uevents on the netlink socket: the receive buffer is NUL-terminated and only its header
// (up to the first NUL) is looked at.
#include "scratch.h"

#include "input/qornetlink.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* event = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(event, data, size);
    event[size] = '\0';
    bool mouse = isMouseUevent(event);
    if (mouse) FUZZ_EXPECT(std::strstr(event, "mouse") && std::strstr(event, "input"));
    std::free(event);
    return 0;
}
