#include "shell/qornotifier.h"

#include "common/appids.h"
#include "lumo/guiapp.h"
#include "lumo/msgloop.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stddef.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QorNotifier g_qorNotifier;

namespace {

// The blanks that atoi skips.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A number as atoi reads it, from the bytes [begin, end), saturating at the ends of int.
int readAtoiNumber(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && isBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string printableDatagram(const char* data)
{
    std::string text;
    for (const char* p = data; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

int parseAutorunDatagram(const char* data, size_t size, AutorunReport& report)
{
    report = AutorunReport{};
    // A NUL ends the datagram: the log line shows that much, and that is what counts.
    const char* end = data + strnlen(data, size);
    const char* at = static_cast<const char*>(std::memchr(data, '@', end - data));
    if (!at) return AUTORUN_NO_SEPARATOR;
    if (static_cast<size_t>(at - data) > kMaxTypeLength) return AUTORUN_TYPE_TOO_LONG;

    report.type = readAtoiNumber(data, at);
    if (report.type == REPORT_NUMBER) {
        report.number = readAtoiNumber(at + 1, end);
    } else {
        report.text = at + 1;
        report.textLength = static_cast<size_t>(end - report.text);
    }
    return AUTORUN_PARSED;
}

int makeAutorunMessage(const AutorunReport& report, WndBase* target, LUMOMessage& msg)
{
    msg = LUMOMessage{};
    msg.target = target;
    msg.id = MSG_AUTORUN;
    msg.param1 = report.type;
    msg.param2 = report.number;
    if (report.text) {
        msg.text = strndup(report.text, report.textLength);
        if (!msg.text) return -1;
    }
    return 0;
}

QorNotifier::~QorNotifier()
{
    if (m_fd >= 0) sysio::close(m_fd);
}

namespace {

enum class ChannelPath {
    Free,        // nothing there
    Live,        // a bound socket that takes datagrams: another kiosker
    Stale,       // a socket that nobody holds
    NotASocket,  // a directory, a file, a link, a FIFO
};

ChannelPath probeChannel(const std::string& path)
{
    struct stat entry{};
    if (lstat(path.c_str(), &entry) != 0) return ChannelPath::Free;
    if (!S_ISSOCK(entry.st_mode)) return ChannelPath::NotASocket;
    sockaddr_un address;
    socklen_t length = 0;
    if (!autorunChannelAddress(path, address, length)) return ChannelPath::Stale;
    sysio::Fd probe(sysio::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.valid()) return ChannelPath::Stale;
    // A socket nobody holds refuses; one held by a user we may not write to is held all the same.
    if (sysio::connect(probe.get(), reinterpret_cast<sockaddr*>(&address), length) == 0) return ChannelPath::Live;
    return errno == ECONNREFUSED || errno == ENOENT ? ChannelPath::Stale : ChannelPath::Live;
}

void sayTaken(const std::string& path)
{
    std::printf("[Autorun] %s answers: another kiosker runs and has the channel; this one ends\n", path.c_str());
}

}  // namespace

bool QorNotifier::channelTaken()
{
    const std::string path = devroot::path(AUTORUN_SOCKET_PATH);
    if (probeChannel(path) != ChannelPath::Live) return false;
    sayTaken(path);
    return true;
}

int QorNotifier::init()
{
    // A second start (tests bring the runtime up again and again) replaces the first socket.
    if (g_qorNotifier.m_fd >= 0) {
        if (GuiApp* app = theGuiApp()) app->msgLoop().unregisterHandler(g_qorNotifier.m_fd);
        sysio::close(g_qorNotifier.m_fd);
    }
    g_qorNotifier.m_fd = -1;

    int fd = sysio::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        return -1;
    }
    std::string path = devroot::path(AUTORUN_SOCKET_PATH);
    sockaddr_un address;
    socklen_t length = 0;
    if (!autorunChannelAddress(path, address, length)) {
        sysio::close(fd);
        errno = ENAMETOOLONG;
        std::perror("bind");
        return -1;
    }
    switch (probeChannel(path)) {
    case ChannelPath::Live:
        sayTaken(path);
        sysio::close(fd);
        return -1;
    case ChannelPath::NotASocket: {
        // Anybody may make something there ("/tmp" is everyone's): it must not keep the shell from
        // starting, nor be removed, since it is not ours.
        const std::string aside = path + ".moved-" + std::to_string(getpid());
        if (std::rename(path.c_str(), aside.c_str()) == 0)
            std::printf("[Autorun] %s is no socket: moved out of the way to %s\n", path.c_str(), aside.c_str());
        break;
    }
    case ChannelPath::Stale:
        unlink(path.c_str());
        break;
    case ChannelPath::Free:
        break;
    }
    // Only processes of kiosker's own user (root, on the device) may send: the channel can end the
    // program and write to its screen, and it lives in a directory open to everyone.
    mode_t previousMask = umask(0077);
    int bound = sysio::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    umask(previousMask);
    if (bound != 0) {
        std::perror("bind");
        sysio::close(fd);
        return -1;
    }
    g_qorNotifier.m_fd = fd;
    theGuiApp()->msgLoop().registerHandler(fd, &g_qorNotifier);
    return 0;
}

int QorNotifier::onRead(int fd)
{
    // One byte more than the largest datagram, so that a full one still ends in a NUL.
    char buffer[kMaxAutorunDatagram + 1] = {};
    sockaddr_un sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t size = sysio::recvfrom(fd, buffer, kMaxAutorunDatagram, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (size < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        std::perror("***ERR:QorNotifier::onRead()");
        return 0;
    }
    if (size == 0) return 0;
    std::printf("[QorNotifier::onRead()] %s\n", printableDatagram(buffer).c_str());

    GuiApp* app = theGuiApp();
    WndBase* target = app->getWndById(WND_ID_MAIN);
    if (!target) return 0;

    AutorunReport report;
    switch (parseAutorunDatagram(buffer, static_cast<size_t>(size), report)) {
    case AUTORUN_NO_SEPARATOR:
        std::puts("Receive NULL ");
        return 0;
    case AUTORUN_TYPE_TOO_LONG:
        std::puts("[QorNotifier::onRead()] type longer than 9 characters, dropped");
        return 0;
    default:
        break;
    }
    LUMOMessage msg;
    if (makeAutorunMessage(report, target, msg) == 0) app->addMsg(msg);
    return 0;
}
