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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        // Cut short, it would bind some other file.
        sysio::close(fd);
        errno = ENAMETOOLONG;
        std::perror("bind");
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    unlink(path.c_str());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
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
    std::printf("[QorNotifier::onRead()] %s\n", buffer);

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
