/*
 * Listens for the kernel's device events and turns a burst of mouse events into one delayed
 * rescan. init() registers g_qorNetlink with the application's loop, onRead() only judges the
 * event and restarts a timer, and inputCheckProc() does the scanning when that timer ticks. The
 * static init() and term() work on g_qorNetlink and the file's timer state, so there is one
 * monitor in the process. term() is what takes the descriptor off the loop; the destructor only
 * closes it.
 */
#include "input/qornetlink.h"

#include "input/evdev.h"
#include "lumo/guiapp.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

QorNetlink g_qorNetlink;

namespace {

constexpr int kReceiveBufferBytes = 4096;
constexpr unsigned kUeventGroup = 1;
constexpr size_t kDatagramBytes = 2048;  // received up to one byte less: the text always ends
constexpr int kRescanMs = 1000;
constexpr int kLastTry = 10;  // tries 0 to 10

int s_rescanTimer = 0;
int s_rescanCount = 0;

void stopRescan()
{
    if (s_rescanTimer != 0)
        if (GuiApp* app = theGuiApp()) app->msgLoop().delTimer(s_rescanTimer);
    s_rescanTimer = 0;
    // A new event thus gets the full number of tries, however many the last round had used.
    s_rescanCount = 0;
}

// A rescan one second from now: a burst of events postpones it until one second after the last.
void scheduleRescan()
{
    stopRescan();
    if (GuiApp* app = theGuiApp()) s_rescanTimer = app->msgLoop().addTimer(kRescanMs, inputCheckProc, nullptr);
}

}  // namespace

bool isMouseUevent(const char* header)
{
    // The strings of a uevent are separated by zero bytes, so strstr sees the header alone.
    // "add@/devices/x/input/input5/mouse0" matches, while the same path after "change@" does not.
    bool cameOrWent = std::strstr(header, "add@/devices") || std::strstr(header, "remove@/devices");
    return cameOrWent && std::strstr(header, "mouse") && std::strstr(header, "input");
}

QorNetlink::~QorNetlink()
{
    if (m_fd >= 0) sysio::close(m_fd);
}

int QorNetlink::init()
{
    term();
    int fd = sysio::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        std::printf("error getting socket: %s\n", std::strerror(errno));
        return -1;
    }
    int receiveBuffer = kReceiveBufferBytes;
    // The result is not checked: forcing the size needs a privilege, and without it the socket
    // works on with its default buffer.
    sysio::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // The port id must be unique among the sockets of this netlink protocol, so the socket of an
    // earlier init() has to be closed before this bind.
    address.nl_pid = static_cast<uint32_t>(getpid());
    address.nl_groups = kUeventGroup;
    if (sysio::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("bind failed: %s\n", std::strerror(errno));
        sysio::close(fd);
        return -1;
    }
    GuiApp* app = theGuiApp();
    if (!app || app->msgLoop().registerHandler(fd, &g_qorNetlink) != 0) {
        sysio::close(fd);
        return -1;
    }
    // Stored only once everything has succeeded, so each failure above closes its own descriptor
    // and leaves term() nothing to undo.
    g_qorNetlink.m_fd = fd;
    return 0;
}

void QorNetlink::term()
{
    stopRescan();
    if (g_qorNetlink.m_fd < 0) return;
    // Unregistered before the close, while the number still belongs to this socket and cannot have
    // been given to another file.
    if (GuiApp* app = theGuiApp()) app->msgLoop().unregisterHandler(g_qorNetlink.m_fd);
    sysio::close(g_qorNetlink.m_fd);
    g_qorNetlink.m_fd = -1;
}

int QorNetlink::onRead(int fd)
{
    char buffer[kDatagramBytes] = {};
    ssize_t length = sysio::recvfrom(fd, buffer, sizeof buffer - 1, MSG_DONTWAIT, nullptr, nullptr);
    bool changed = false;
    if (length > 0) {
        std::printf("***Zororiv::onRead(): %s\n", buffer);
        changed = isMouseUevent(buffer);
    } else if (length < 0) {
        // Saved at once, because the printing below may change errno.
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return 0;
        std::perror("***ERR:Zororiv::onRead()");
        // The socket overran while the loop was busy (a long test): a mouse may have come or gone.
        changed = error == ENOBUFS;
    }
    if (changed) {
        std::puts("input changed.");
        scheduleRescan();
    }
    return 0;
}

void inputCheckProc(void*, int id)
{
    // Ignores a late tick of a timer that a newer event has replaced.
    if (id != s_rescanTimer) return;
    std::printf("In inputCheckProc (%d)\n", s_rescanCount);
    eventTerm();
    bool opened = eventInit() == 0;
    // The timer goes on ticking until stopRescan(), so a failed scan is simply repeated a second
    // later. The count runs from 0 to 10, and the eleventh scan ends the round even if it opened
    // nothing.
    if (opened || s_rescanCount >= kLastTry) {
        if (s_rescanCount < kLastTry) std::puts("eventInit Success");
        stopRescan();
        return;
    }
    ++s_rescanCount;
}
