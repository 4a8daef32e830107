// The simulated board's kernel: the fake kernel serving the board's nodes and sockets (everything
// else goes to the real kernel), whose waits also keep the board's own time. The board's parts that
// act by themselves (a camera's next frame, a finger lifted after a while, the screen showing what
// the camera wrote) are activities: every poll of the program wakes at the earliest one that is due
// and runs it, and the descriptors that the board watches (its control channel) are served while
// the program waits, so that input arrives whenever the program would see it on a device.
#pragma once

#include "fake_kernel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace simboard {

// Milliseconds of the steady clock: the board's time.
int64_t nowMs();

class Activity {
public:
    virtual ~Activity() = default;
    // When it next wants to run, in nowMs() time; -1: not now.
    virtual int64_t dueAt() const = 0;
    virtual void run(int64_t now) = 0;
};

class BoardKernel : public fake::FakeKernel {
public:
    // `activity` must outlive the kernel's use of it, or be removed first.
    void addActivity(Activity* activity);
    void removeActivity(Activity* activity);
    // Calls `onInput` whenever the board's own descriptor `fd` (outside the seam) has input.
    void watch(int fd, std::function<void()> onInput);
    void unwatch(int fd);

    // As the kernel's poll for the program's descriptors; meanwhile the due activities run and the
    // watched descriptors are served.
    int poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;

private:
    // Runs what is due; the earliest time anything is due after that, -1 for none.
    int64_t runDue(int64_t now);

    std::vector<Activity*> m_activities;
    std::map<int, std::function<void()>> m_watched;
};

}  // namespace simboard
