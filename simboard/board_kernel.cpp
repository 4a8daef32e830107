/*
 * Lets the board's time pass inside the program's poll, without a thread. In each round runDue
 * runs what is due and tells when the next activity wants its turn; then one wait covers the
 * program's and the board's descriptors. The rounds go on until a descriptor of the program is
 * ready, its time is up or the wait fails.
 */
#include "simboard/board_kernel.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace simboard {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BoardKernel::addActivity(Activity* activity) { m_activities.push_back(activity); }

void BoardKernel::removeActivity(Activity* activity)
{
    m_activities.erase(std::remove(m_activities.begin(), m_activities.end(), activity), m_activities.end());
}

void BoardKernel::watch(int fd, std::function<void()> onInput) { m_watched[fd] = std::move(onInput); }

void BoardKernel::unwatch(int fd) { m_watched.erase(fd); }

int64_t BoardKernel::runDue(int64_t now)
{
    int64_t next = -1;
    // An activity may add or remove others while it runs: go by a copy.
    const std::vector<Activity*> activities = m_activities;
    for (Activity* activity : activities) {
        // An activity removed by an earlier one may be destroyed by now, so it must not be
        // touched.
        if (std::find(m_activities.begin(), m_activities.end(), activity) == m_activities.end()) continue;
        int64_t due = activity->dueAt();
        if (due >= 0 && due <= now) {
            activity->run(now);
            // Asked again after its run, since the run usually moves the time. If it is still due,
            // the next wait is 0 and it runs in the next round.
            due = activity->dueAt();
        }
        if (due >= 0 && (next < 0 || due < next)) next = due;
    }
    return next;
}

int BoardKernel::poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    const int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    for (;;) {
        int64_t now = nowMs();
        const int64_t nextDue = runDue(now);
        int64_t until = deadline;
        if (nextDue >= 0 && (until < 0 || nextDue < until)) until = nextDue;
        // At 1000, with the deadline at 1500 and an activity due at 1040, the wait is 40. A time
        // already past must become 0, because a negative wait would have no end.
        const int wait = until < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));

        // The program's descriptors come first, so index i means the same in both arrays. The list
        // is made anew in each round because callbacks may change m_watched.
        std::vector<pollfd> all(fds, fds + count);
        for (const auto& [fd, onInput] : m_watched) all.push_back(pollfd{fd, POLLIN, 0});
        int ready = FakeKernel::poll(all.data(), all.size(), wait);
        if (ready < 0) return ready;

        int programReady = 0;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = all[i].revents;
            if (fds[i].revents) ++programReady;
        }
        for (size_t i = count; i < all.size(); ++i) {
            if (!(all[i].revents & POLLIN)) continue;
            // A callback served earlier in this loop may have unwatched this descriptor.
            auto watched = m_watched.find(all[i].fd);
            if (watched == m_watched.end()) continue;
            std::function<void()> onInput = watched->second;  // it may unwatch itself
            onInput();
        }
        if (programReady > 0) return programReady;
        // Time is up: what the board did meanwhile may have made a descriptor ready.
        if (deadline >= 0 && nowMs() >= deadline) return FakeKernel::poll(fds, count, 0);
    }
}

}  // namespace simboard
