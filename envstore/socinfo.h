// The SoC's chip identifier (through the framebuffer driver) and the GPIO driver's requests.
#pragma once

#include <cstdint>

constexpr unsigned long KEL_FB_GET_CHIP_ID = 0x80046905;  // _IOR('i', 5, 4 bytes)
constexpr unsigned long KEL_GPIO_CONFIG = 0x40043601;     // _IOW('6', 1, 4 bytes)
constexpr unsigned long KEL_GPIO_SET = 0x40043602;        // _IOW('6', 2, 4 bytes)
constexpr unsigned long KEL_GPIO_GET = 0xc0043603;        // _IOWR('6', 3, 4 bytes)

// Clears both outputs, then reads the chip identifier into `id`; `second` stays 0. 0 when a
// framebuffer node opened (even if the driver refused, leaving `id` 0), -1 otherwise.
int kel_getsocinfo(uint32_t* id, uint32_t* second);

// Pass the caller's GPIO record to the driver. -22 for a null record, -19 when the GPIO node does
// not open, else the driver's result (0 on success).
int kel_gpioconfig(void* record);
int kel_gpioset(void* record);
int kel_gpioget(void* record);
