// What the parts of guesttool share: failure lines, pauses and retried requests.
#pragma once

#include <linux/fb.h>
#include <string>

namespace guest {

// Prints "guesttool: <what>: <system error>" and gives 1, the failing exit status.
int fail(const char* what);

void sleepMs(long ms);

// ioctl, repeated while a signal interrupts it.
int ioctlRetry(int fd, unsigned long request, void* argument);

// The event node (/dev/input/eventN) of the input device named `name`, or an empty text.
std::string findEventNode(const char* name);

// The framebuffer at `node` opened with `flags`, its screen information in `var` and `fix`; -1, the
// failure printed and nothing left open, when it does not open or answer.
int openFramebuffer(const char* node, int flags, fb_var_screeninfo& var, fb_fix_screeninfo& fix);

// The framebuffer's geometry and pixel layout, printed as one line.
int framebuffer(const char* node);

// The subcommands that live in their own files.
int devices(const char* fifo, const char* log);                           // guesttool_input.cpp
int flashEnv(const char* variables, const char* log);                     // guesttool_flashenv.cpp
int touchDriver(const char* log);                                         // guesttool_touchdriver.cpp
int loopback(const char* captured, long seconds);                         // guesttool_audio.cpp
int countingRun(const char* recording);                                   // guesttool_audio.cpp
int repeatedRun(const char* captured, int repeat, const char* recording); // guesttool_audio.cpp
int framebuffer16(const char* node);                                       // guesttool_fb16.cpp
int grabFramebuffer(const char* node, const char* path);                  // guesttool_fb16.cpp

}  // namespace guest
