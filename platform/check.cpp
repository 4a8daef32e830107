/*
 * Reports a failed check on stderr and aborts; stdout is flushed first, since abort need not do
 * so.
 */
#include "platform/check.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void checkFailed(const char* text, const char* source, const char* function)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: check \"%s\" failed\n", source, function, text);
    std::abort();
}

}  // namespace platform
