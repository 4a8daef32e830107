// The autorun channel as both ends speak it: kiosker reads it (shell/qornotifier.h), the system's
// other processes write it (kiosker-msg). A datagram is "<type>@<text>", at most
// kMaxAutorunDatagram bytes, to the socket AUTORUN_SOCKET_PATH; texts are GBK.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>

// The channel's socket (a system path, resolved under the device root).
constexpr const char* AUTORUN_SOCKET_PATH = "/tmp/autorun_msg.dat";

constexpr size_t kMaxAutorunDatagram = 1024;
// Characters of the type before the '@'.
constexpr size_t kMaxTypeLength = 9;

// Types of the reports of message 0x2003 (its first parameter).
enum AutorunReportType : int {
    REPORT_LOG_LINE = 1,  // text: a line of the update's log
    REPORT_TITLE = 2,     // text: the update's title
    REPORT_NUMBER = 3,    // second parameter: the update's progress, or a finished test; no text
    REPORT_END = 4,       // the update is over
    REPORT_INFO = 5,      // text: a line of information
};

// The socket address of the channel at `path` (AUTORUN_SOCKET_PATH under the device root); false
// when the path does not fit it (cut short, it would be some other file).
inline bool autorunChannelAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return true;
}
