/*
 * Holds the message queue, the timers and the watched descriptors of a loop, and provides the
 * pieces a loop step is built from: takeMessage, fireDueTimers and pollOnce, with msUntilNextTimer
 * to bound the wait. Callbacks may add or remove timers and handlers while they run, so the code
 * works from a copied list and looks each entry up again before using it. Timer targets and
 * handlers are bare pointers and must be removed here before they are deleted; a queued message's
 * text belongs to the queue until it is taken or dropped.
 */
#include "lumo/msgloop.h"

#include "lumo/clock.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <vector>

// serve has already removed the handler when this runs, so one with nothing to clean up needs no
// override.
void EventHandler::onHangup(int, short) {}

MsgLoop::MsgLoop()
{
    int fds[2];
    // Both ends are non-blocking: the drain in pollOnce stops at an empty pipe, and wakeup()
    // cannot hang on a full one.
    if (sysio::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

MsgLoop::~MsgLoop()
{
    dropMessages([](const LUMOMessage&) { return true; });
    if (m_wakeRead >= 0) sysio::close(m_wakeRead);
    if (m_wakeWrite >= 0) sysio::close(m_wakeWrite);
}

int MsgLoop::registerHandler(int fd, EventHandler* handler)
{
    if (fd < 0 || !handler) return -1;
    // A second registration for the same descriptor replaces the first.
    m_handlers[fd] = handler;
    return 0;
}

int MsgLoop::unregisterHandler(int fd) { return m_handlers.erase(fd) ? 0 : -1; }

int MsgLoop::addTimer(Timer timer)
{
    // An interval of 0 would leave the timer due again at once after each firing.
    if (timer.interval < 1) timer.interval = 1;
    timer.due = lumo::clock().monotonicMs() + timer.interval;
    int id = m_nextTimerId++;
    if (m_nextTimerId <= 0) m_nextTimerId = 1;
    m_timers[id] = timer;
    return id;
}

int MsgLoop::addTimer(int ms, TimerProc fn, void* data) { return addTimer(Timer{ms, 0, nullptr, fn, data}); }

int MsgLoop::delTimer(int id)
{
    auto it = m_timers.find(id);
    // Timers that belong to a target are refused here; killTimer ends those, and only for the same
    // target.
    if (it == m_timers.end() || it->second.target) return -1;
    m_timers.erase(it);
    return 0;
}

int MsgLoop::addTimer(int ms, TimerTarget* target)
{
    if (!target) return 0;
    return addTimer(Timer{ms, 0, target, nullptr, nullptr});
}

int MsgLoop::killTimer(TimerTarget* target, int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end() || it->second.target != target) return -1;
    m_timers.erase(it);
    return 0;
}

void MsgLoop::killTimers(TimerTarget* target)
{
    for (auto it = m_timers.begin(); it != m_timers.end();)
        it = it->second.target == target ? m_timers.erase(it) : std::next(it);
}

bool MsgLoop::takeMessage(LUMOMessage& msg)
{
    if (m_messages.empty()) return false;
    msg = m_messages.front();
    m_messages.pop_front();
    return true;
}

void MsgLoop::dropMessages(const std::function<bool(const LUMOMessage&)>& which)
{
    // stable_partition keeps the order of the remaining messages and, unlike remove_if, leaves the
    // dropped ones intact at the end, so that each text is freed exactly once.
    const auto dropped = std::stable_partition(m_messages.begin(), m_messages.end(),
                                               [&](const LUMOMessage& msg) { return !which(msg); });
    for (auto it = dropped; it != m_messages.end(); ++it) std::free(it->text);
    m_messages.erase(dropped, m_messages.end());
}

void MsgLoop::wakeup()
{
    int saved = errno;  // may run in a signal handler
    char byte = 1;
    // A full pipe makes the write fail, which does no harm: the bytes already waiting end the next
    // poll.
    [[maybe_unused]] ssize_t written = sysio::write(m_wakeWrite, &byte, 1);
    errno = saved;
}

bool MsgLoop::hasDueTimers() const { return msUntilNextTimer() == 0; }

int MsgLoop::msUntilNextTimer() const
{
    // -1 makes poll wait without limit and keeps hasDueTimers false.
    if (m_timers.empty()) return -1;
    int64_t next = m_timers.begin()->second.due;
    for (const auto& [id, timer] : m_timers) next = std::min(next, timer.due);
    int64_t wait = next - lumo::clock().monotonicMs();
    return wait <= 0 ? 0 : static_cast<int>(std::min<int64_t>(wait, 1 << 30));
}

int MsgLoop::fireDueTimers()
{
    int64_t now = lumo::clock().monotonicMs();
    std::vector<std::pair<int64_t, int>> due;
    for (const auto& [id, timer] : m_timers)
        if (timer.due <= now) due.emplace_back(timer.due, id);
    // Ordered by due time, then by id. Timers that a callback adds are not in this list and wait
    // for a later call.
    std::sort(due.begin(), due.end());

    int fired = 0;
    for (const auto& entry : due) {
        auto it = m_timers.find(entry.second);
        if (it == m_timers.end()) continue;  // deleted by an earlier callback
        Timer& timer = it->second;
        // Missed periods are skipped, not caught up.
        timer.due += timer.interval;
        // With interval 100 and due 1000, firing at 1030 gives 1100 and keeps the rhythm; firing
        // at 1250 finds 1100 already past and gives 1350.
        if (timer.due <= now) timer.due = now + timer.interval;
        Timer copy = timer;  // the callback may delete it
        ++fired;
        if (copy.target)
            copy.target->onTimer(entry.second);
        else
            copy.fn(copy.data, entry.second);
    }
    return fired;
}

int MsgLoop::pollOnce(int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.push_back(pollfd{m_wakeRead, POLLIN, 0});
    for (const auto& [fd, handler] : m_handlers) fds.push_back(pollfd{fd, POLLIN, 0});

    int ready = sysio::poll(fds.data(), fds.size(), timeoutMs);
    // A signal came first: what is ready now is served all the same; the next step waits again.
    if (ready < 0 && errno == EINTR) ready = sysio::poll(fds.data(), fds.size(), 0);
    if (ready <= 0) return 0;

    // Emptied before the handlers run, so that a wakeup() during one of them stays in the pipe and
    // ends the next wait.
    if (fds[0].revents) {
        char drain[64];
        while (sysio::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    int ran = 0;
    for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents) ran += serve(fds[i].fd, fds[i].revents);
    return ran;
}

int MsgLoop::serve(int fd, short revents)
{
    constexpr int kBurst = 64;
    auto it = m_handlers.find(fd);
    if (it == m_handlers.end()) return 0;  // unregistered by an earlier handler
    EventHandler* handler = it->second;
    if (!(revents & POLLIN)) {
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Removed before the call, so that onHangup may register the descriptor anew. Left in
            // place, it would be reported again at every poll.
            m_handlers.erase(it);
            handler->onHangup(fd, revents);
            return 1;
        }
        return 0;
    }
    // A handler takes one piece of input per call; a burst (a flood of datagrams, a fast mouse) is
    // read in one step, up to a limit, so that the screen is repainted once for it. Input that is
    // still there after a hang-up is read first; the hang-up is seen in a later step.
    int ran = 0;
    pollfd again{fd, POLLIN, 0};
    for (int burst = 0; burst < kBurst; ++burst) {
        handler->onRead(fd);
        ++ran;
        again.revents = 0;
        if (sysio::poll(&again, 1, 0) <= 0 || !(again.revents & POLLIN)) break;
        // onRead may have unregistered or replaced this handler, even deleted it, so the pointer
        // is only compared until the lookup confirms it.
        auto still = m_handlers.find(fd);
        if (still == m_handlers.end() || still->second != handler) break;
    }
    return ran;
}
