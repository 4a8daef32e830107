// A FakeKernel whose waits never block: a poll that finds nothing ready returns 0 at once, as if its
// time-out had passed, and records that time-out. The next `interruptWaits` polls fail with EINTR.
#pragma once

#include "fake_kernel.h"

#include <vector>

namespace fake {

class InstantWaitKernel : public FakeKernel {
public:
    int interruptWaits = 0;
    std::vector<int> timedOut;

    int poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
};

}  // namespace fake
