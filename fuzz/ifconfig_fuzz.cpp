// What "ifconfig eth0" prints, as the Ethernet test reads it back.
#include "scratch.h"

#include "testfun/network.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string output(reinterpret_cast<const char*>(data), size);
    InetAddress address = parseInetAddress(output);
    if (address.usable) FUZZ_EXPECT(address.line.compare(0, 10, "inet addr:") == 0);
    if (!address.line.empty()) FUZZ_EXPECT(output.find(address.line) != std::string::npos);
    return 0;
}
