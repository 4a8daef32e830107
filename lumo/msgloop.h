// Descriptor handlers, timers and the wake-up pipe of the one GUI thread.
#pragma once

#include <cstdint>
#include <map>

class WndBase;

// A read handler for a descriptor that the loop watches.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual int onRead(int fd) = 0;
};

class MsgLoop {
public:
    using TimerProc = void (*)(void* data, int id);

    MsgLoop();
    ~MsgLoop();
    MsgLoop(const MsgLoop&) = delete;
    MsgLoop& operator=(const MsgLoop&) = delete;

    // onRead(fd) is called whenever fd is readable, until unregisterHandler(fd). 0, or -1 for a
    // negative descriptor or a null handler.
    int registerHandler(int fd, EventHandler* handler);
    int unregisterHandler(int fd);

    // fn(data, id) every `ms` milliseconds until delTimer(id). Returns the id (never 0).
    int addTimer(int ms, TimerProc fn, void* data);
    int delTimer(int id);

    // Window timers: wnd->onTimer(id) every `ms` milliseconds until killed.
    int addWindowTimer(WndBase* wnd, int ms);
    int killWindowTimer(WndBase* wnd, int id);
    void killWindowTimers(WndBase* wnd);

    // Makes a waiting poll() return. Safe in a signal handler.
    void wakeup();

    // Fires every timer that is due, each once; returns how many fired.
    int fireDueTimers();
    bool hasDueTimers() const;
    // Milliseconds until the next timer is due (0 if one is due), -1 when there is none.
    int msUntilNextTimer() const;
    // Waits up to timeoutMs (-1: no limit) for a readable descriptor or a wake-up and calls the
    // handlers of the readable ones. Returns how many handlers ran.
    int pollOnce(int timeoutMs);

private:
    struct Timer {
        int interval;
        int64_t due;
        WndBase* wnd;  // window timer when not null
        TimerProc fn;
        void* data;
    };
    int addTimer(Timer timer);

    std::map<int, EventHandler*> m_handlers;
    std::map<int, Timer> m_timers;
    int m_nextTimerId = 1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};
