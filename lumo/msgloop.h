// The loop of the one GUI thread: its message queue, descriptor handlers, timers and wake-up pipe.
//
// A queued message's text, when set, is a malloc'd string that the queue takes over; a message that
// is dropped from the queue has its text freed.
#pragma once

#include "lumo/message.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

// The handler of a descriptor that the loop watches.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    // The descriptor has input (poll reported POLLIN): take one piece of it. While more is there the
    // loop calls again, up to 64 times in one step, so that a burst costs one repaint. A read that
    // fails for good (ENODEV: a vanished device may still poll readable) is the handler's to end:
    // unregister and close.
    virtual int onRead(int fd) = 0;
    // The descriptor hung up or failed with no input left (`revents` as poll gave them: POLLHUP,
    // POLLERR or POLLNVAL): the loop has unregistered the handler, so that a vanished device cannot
    // make it spin, and never calls it for `fd` again. The descriptor is still the handler's to close
    // (after POLLNVAL it is closed already). The default does nothing more.
    virtual void onHangup(int fd, short revents);
};

// What a target timer calls: a window, which the loop knows only as this.
class TimerTarget {
public:
    virtual int onTimer(int id) = 0;

protected:
    ~TimerTarget() = default;
};

class MsgLoop {
public:
    using TimerProc = void (*)(void* data, int id);

    MsgLoop();
    ~MsgLoop();
    MsgLoop(const MsgLoop&) = delete;
    MsgLoop& operator=(const MsgLoop&) = delete;

    // onRead(fd) is called whenever fd is readable, until unregisterHandler(fd) or a hang-up. 0, or -1
    // for a negative descriptor or a null handler.
    int registerHandler(int fd, EventHandler* handler);
    int unregisterHandler(int fd);

    // fn(data, id) every `ms` milliseconds until delTimer(id). Returns the id (never 0).
    int addTimer(int ms, TimerProc fn, void* data);
    int delTimer(int id);

    // Target timers: target->onTimer(id) every `ms` milliseconds until killed; the id (never 0),
    // 0 for a null target.
    int addTimer(int ms, TimerTarget* target);
    int killTimer(TimerTarget* target, int id);
    void killTimers(TimerTarget* target);

    // The message queue: post() queues a copy, taking over its text; takeMessage() hands out the
    // oldest (false when there is none); dropMessages() drops, and frees the texts of, those that
    // `which` picks.
    void post(const LUMOMessage& msg) { m_messages.push_back(msg); }
    bool takeMessage(LUMOMessage& msg);
    void dropMessages(const std::function<bool(const LUMOMessage&)>& which);
    size_t queuedMessages() const { return m_messages.size(); }

    // Makes a waiting poll() return. Safe in a signal handler; errno is left as it was.
    void wakeup();

    // Fires every timer that is due, each once; returns how many fired.
    int fireDueTimers();
    bool hasDueTimers() const;
    // Milliseconds until the next timer is due (0 if one is due), -1 when there is none: an idle
    // loop then sleeps until a descriptor or a wake-up has something.
    int msUntilNextTimer() const;
    // Waits up to timeoutMs (-1: no limit) for a readable descriptor or a wake-up and calls the
    // handlers of the ready ones. Returns how many handler calls there were.
    int pollOnce(int timeoutMs);

private:
    // Calls the handler of a ready descriptor; how many calls that made.
    int serve(int fd, short revents);

    struct Timer {
        int interval;
        int64_t due;
        TimerTarget* target;  // a target timer when not null
        TimerProc fn;
        void* data;
    };
    int addTimer(Timer timer);

    std::deque<LUMOMessage> m_messages;
    std::map<int, EventHandler*> m_handlers;
    std::map<int, Timer> m_timers;
    int m_nextTimerId = 1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};
