// Internal consistency checks. A failed check is a programming error: the program prints the
// check's text, the source name and the function, then stops.
//
// Each source file that uses KIOSKER_CHECK names itself once:
//     static const char s_checkSource[] = "qorsmoothgrid";
#pragma once

namespace platform {
[[noreturn]] void checkFailed(const char* text, const char* source, const char* function);
}

#define KIOSKER_CHECK(cond)                                        \
    do {                                                           \
        if (!(cond)) ::platform::checkFailed(#cond, s_checkSource, __func__); \
    } while (0)
