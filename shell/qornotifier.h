// The autorun channel. Other processes (the system updater, test programs) send short text datagrams
// to the Unix socket AUTORUN_SOCKET_PATH (under the device root); each one becomes a message 0x2003
// for the window WND_ID_MAIN (common/appids.h). The socket goes through the kernel seam.
//
// A datagram is "<type>@<text>", at most 1024 bytes, and ends early at a NUL byte. The type is read
// as atoi reads it (leading blanks, a sign, digits up to the first other character; empty reads 0)
// from the characters before the first '@'; the text is everything after that '@'. For type 3 the
// text is a number, read the same way, and no text is passed on.
//
// A type field longer than 9 characters is no type the system knows: the datagram is dropped with a
// line on standard output. Reading it anyway would either overflow or, cut to 9 characters, turn a
// long number into some unrelated small one.
#pragma once

#include "common/autorunchannel.h"
#include "lumo/message.h"
#include "lumo/msgloop.h"

#include <cstddef>
#include <string>

// What one datagram reports. `text` points into the datagram.
struct AutorunReport {
    int type = 0;
    int number = 0;               // type 3: the text as a number; else 0
    const char* text = nullptr;   // null for type 3
    size_t textLength = 0;
};

enum AutorunParseResult : int {
    AUTORUN_PARSED = 0,
    AUTORUN_NO_SEPARATOR = -1,   // no '@'
    AUTORUN_TYPE_TOO_LONG = -2,  // more than kMaxTypeLength characters before the '@'
};

// A datagram's text up to its first NUL as the console may show it: control characters (terminal
// escape sequences among them) written as \xNN; the rest (GBK too) as it is.
std::string printableDatagram(const char* data);

// Reads `size` bytes of a datagram. One of AutorunParseResult. Numbers beyond int saturate, so that
// a huge one can never wrap around to a small one (4294967341 would be 45).
int parseAutorunDatagram(const char* data, size_t size, AutorunReport& report);

// The window message of a report: id 0x2003, first parameter the type, second the number, and a
// malloc'd copy of the text (null for type 3) that the receiver frees. -1 when the copy fails.
int makeAutorunMessage(const AutorunReport& report, WndBase* target, LUMOMessage& msg);

class QorNotifier : public EventHandler {
public:
    QorNotifier() = default;
    ~QorNotifier() override;
    QorNotifier(const QorNotifier&) = delete;
    QorNotifier& operator=(const QorNotifier&) = delete;

    // Whether a live socket is at the channel's path (one that takes datagrams: another kiosker
    // runs); it says so. Asked before the screen is taken, so that a second kiosker leaves the
    // first one's screen and channel alone.
    static bool channelTaken();

    // Binds the socket and registers g_qorNotifier for it with the application's loop. A stale
    // socket at its path is removed first, anything else there (a directory, a file, a link) is
    // moved aside (and said so); the new socket only takes datagrams from kiosker's own user. 0; -1
    // when another kiosker holds the channel, or after "socket" or "bind" and the system error.
    static int init();

    // Receives one datagram and queues its message for window 101. Returns 0. Nothing there after
    // all (EAGAIN) or a signal first (EINTR) is no error: the loop calls again while it is readable.
    int onRead(int fd) override;

private:
    // Owned for the rest of the process: the loop watches it until the program ends.
    int m_fd = -1;
};

extern QorNotifier g_qorNotifier;
