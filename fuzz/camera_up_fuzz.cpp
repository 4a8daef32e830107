// The boot variable "camera_up": register operations applied to the sensor interface's window.
#include "scratch.h"

#include "testfun/camera_regs.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    bool cut = data[0] & 1;  // the value was longer than the buffer it arrived in
    ++data;
    --size;
    std::unique_ptr<char[]> text = fuzzsupport::heapCopy(data, size);
    // Exactly the window on the heap: an offset outside it must never be touched.
    uint8_t* window = static_cast<uint8_t*>(std::calloc(CAMERA_REG_WINDOW_SIZE, 1));
    excute_reg_op(text.get(), size, cut, window);
    std::free(window);
    return 0;
}
