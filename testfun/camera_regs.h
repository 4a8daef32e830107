// The sensor interface's registers, prepared from the boot variable "camera_up".
#pragma once

#include <cstddef>
#include <cstdint>

// The register window: physical address and size.
constexpr uint32_t CAMERA_REG_WINDOW_BASE = 0xD8110000u;
constexpr size_t CAMERA_REG_WINDOW_SIZE = 1296;

// Applies the register operations of `text` (its first `length` bytes, or up to a NUL) to `window`.
// Each operation is a hexadecimal byte offset, an operator ('=' set, '|' or, '&' and; any other does
// nothing), an operand (hexadecimal, or '~' and one for its inverse; the low 8 bits count) and one
// separator of any kind. Numbers may have leading blanks and a 0x prefix; a missing one counts as 0.
// Offsets outside the window are skipped. `cut` says the text is the start of a longer value: an
// operation that runs into its end may have lost digits and is not applied.
void excute_reg_op(const char* text, size_t length, bool cut, volatile uint8_t* window);
