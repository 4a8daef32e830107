// The G-sensor driver's self-test answer from "/proc/gsensor_config", NUL-terminated.
#include "scratch.h"

#include "testfun/gsensor.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* answer = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(answer, data, size);
    answer[size] = '\0';
    bool passed = sensorAnswerPassed(answer);
    FUZZ_EXPECT(passed == (std::strncmp(answer, "test_pass=1", 11) == 0));
    std::free(answer);
    return 0;
}
