/*
 * Gives each open socket its own queue of datagrams and an overrun flag, and derives the
 * descriptor's readability from the two. Injecting fills every queue; a receive takes one datagram
 * or reports the overrun. Each change to a queue or flag must be followed by updateReadable(), or
 * a poller would miss events or wake for nothing.
 */
#include "fake_uevent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>

namespace fake {

std::string ueventDatagram(const std::string& action, const std::string& devicePath,
                           const std::vector<std::string>& variables)
{
    std::string datagram = action + "@" + devicePath;
    // Appended as a character, since a "\0" literal would add nothing. "add", "/devices/x" and
    // {"A=1"} give "add@/devices/x", NUL, "A=1", NUL.
    datagram += '\0';
    for (const std::string& variable : variables) {
        datagram += variable;
        datagram += '\0';
    }
    return datagram;
}

void FakeUeventSource::inject(const std::string& datagram)
{
    // Only sockets open now get the datagram; one opened later starts with an empty queue.
    for (auto& [fd, socket] : m_sockets) {
        socket.datagrams.push_back(datagram);
        updateReadable(fd, socket);
    }
}

void FakeUeventSource::overrun()
{
    for (auto& [fd, socket] : m_sockets) {
        socket.overrun = true;
        updateReadable(fd, socket);
    }
}

void FakeUeventSource::updateReadable(int fd, const Socket& socket)
{
    setReadable(fd, socket.overrun || !socket.datagrams.empty());
}

int FakeUeventSource::onOpen(int fd, int type)
{
    if (m_refuseSocket) {
        errno = m_refuseSocket;
        return -1;
    }
    if (keepsHistory()) m_types.push_back(type);
    // Indexing creates the empty entry that makes this socket a target for inject() and overrun().
    m_sockets[fd];
    return 0;
}

void FakeUeventSource::onClose(int fd) { m_sockets.erase(fd); }

int FakeUeventSource::bind(int, const struct sockaddr* address, socklen_t length)
{
    if (m_refuseBind) {
        errno = m_refuseBind;
        return -1;
    }
    // The length is checked first, so neither the family nor the copy below reads past a short
    // address.
    if (length < sizeof(sockaddr_nl) || address->sa_family != AF_NETLINK) {
        errno = EINVAL;
        return -1;
    }
    sockaddr_nl nl;
    std::memcpy(&nl, address, sizeof nl);
    if (keepsHistory()) m_bindings.push_back(Binding{nl.nl_family, nl.nl_pid, nl.nl_groups});
    return 0;
}

int FakeUeventSource::setsockopt(int, int level, int name, const void* value, socklen_t length)
{
    // Other options succeed without being recorded.
    if (level == SOL_SOCKET && name == SO_RCVBUFFORCE && length == sizeof(int)) {
        int size;
        std::memcpy(&size, value, sizeof size);
        if (keepsHistory()) m_receiveBuffers.push_back(size);
    }
    return 0;
}

ssize_t FakeUeventSource::recvfrom(int fd, void* buf, size_t len, int)
{
    Socket& socket = m_sockets[fd];
    // The overrun is reported once, ahead of the queue. Datagrams already waiting are kept, and
    // the socket stays readable if there are some.
    if (socket.overrun) {
        socket.overrun = false;
        updateReadable(fd, socket);
        errno = ENOBUFS;
        return -1;
    }
    if (socket.datagrams.empty()) {
        errno = EAGAIN;
        return -1;
    }
    std::string datagram = std::move(socket.datagrams.front());
    socket.datagrams.pop_front();
    updateReadable(fd, socket);
    size_t count = std::min(len, datagram.size());  // a datagram longer than the buffer is cut
    std::memcpy(buf, datagram.data(), count);
    return static_cast<ssize_t>(count);
}

}  // namespace fake
