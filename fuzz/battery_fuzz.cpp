// The battery driver's answer from "/proc/batt_config", NUL-terminated as the test reads it.
#include "scratch.h"

#include "testfun/power.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> copy = fuzzsupport::heapString(data, size);
    const char* answer = copy.get();
    int supply = parseSupplyPower(answer);
    if (supply != SUPPLY_UNKNOWN) {
        // A known supply only from a number that really is its value, never one wrapped around.
        static const char s_prefix[] = "supply_power=";
        FUZZ_EXPECT(std::strncmp(answer, s_prefix, sizeof s_prefix - 1) == 0);
        errno = 0;
        long long number = std::strtoll(answer + sizeof s_prefix - 1, nullptr, 10);
        FUZZ_EXPECT(errno == 0 && number == supply);
    }
    return 0;
}
