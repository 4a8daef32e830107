// The G-sensor driver's self-test answer from "/proc/gsensor_config", NUL-terminated.
#include "scratch.h"

#include "testfun/gsensor.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> answer = fuzzsupport::heapString(data, size);
    bool passed = sensorAnswerPassed(answer.get());
    // Only the first 11 characters count: "test_pass=10" passes as well, while a shorter answer
    // differs at its NUL.
    FUZZ_EXPECT(passed == (std::strncmp(answer.get(), "test_pass=1", 11) == 0));
    return 0;
}
