/*
 * Passes a time-out of 0 to the base poll and keeps the caller's value only when nothing was
 * ready.
 */
#include "instant_wait_kernel.h"

#include <cerrno>

namespace fake {

int InstantWaitKernel::poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    if (interruptWaits > 0) {
        --interruptWaits;
        errno = EINTR;
        return -1;
    }
    int ready = FakeKernel::poll(fds, count, 0);
    if (ready == 0) timedOut.push_back(timeoutMs);
    return ready;
}

}  // namespace fake
