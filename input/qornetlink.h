// The hot-plug monitor: the kernel's device events (uevents) on a netlink socket. When an input
// device with "mouse" in its path comes or goes, or when events were lost, the input devices are
// scanned again (eventTerm, eventInit) one second after the last such event, and again once a
// second until a scan opens a node or eleven scans have been tried.
#pragma once

#include "lumo/msgloop.h"

// Whether a uevent's header ("<action>@<device path>") tells of an input mouse that came or went:
// it holds "add@/devices" or "remove@/devices", and "mouse", and "input".
bool isMouseUevent(const char* header);

class QorNetlink : public EventHandler {
public:
    QorNetlink() = default;
    ~QorNetlink() override;
    QorNetlink(const QorNetlink&) = delete;
    QorNetlink& operator=(const QorNetlink&) = delete;

    // Opens the uevent socket (close-on-exec; a socket of an earlier init is closed first) and
    // registers g_qorNetlink for it with the application's loop. 0; -1 after "error getting socket"
    // or "bind failed" with the system's reason.
    static int init();
    // Closes the socket and drops a pending rescan.
    static void term();

    // Receives one event. Nothing there (EAGAIN) or a signal first (EINTR) is no error. A receive
    // that failed with ENOBUFS lost events, and counts as a change.
    int onRead(int fd) override;

private:
    int m_fd = -1;
};

extern QorNetlink g_qorNetlink;

// The rescan timer; `data` is not used.
void inputCheckProc(void* data, int id);
