// The kernel's uevent source behind the fake kernel: a netlink socket (serve it with
// FakeKernel::addSocket(AF_NETLINK, NETLINK_KOBJECT_UEVENT, source)) that delivers the datagrams a
// test injects, one per receive, and can overrun (the next receive fails with ENOBUFS, as when
// events were lost while nobody read). It keeps the address the socket was bound to and the receive
// buffer asked for.
//
// The simulated board sends the same events when its mouse comes and goes (board.h).
#pragma once

#include "fake_kernel.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

// A uevent datagram as the kernel sends it: "<action>@<path>", then key=value lines, each ended by
// a NUL.
std::string ueventDatagram(const std::string& action, const std::string& devicePath,
                           const std::vector<std::string>& variables = {});

class FakeUeventSource : public FakeDevice {
public:
    // Queued for every open socket, which becomes readable.
    void inject(const std::string& datagram);
    // The next receive on every open socket fails with ENOBUFS; the socket is readable.
    void overrun();
    // socket() or bind() fail with `error` from now on (0: they succeed again).
    void refuseSockets(int error) { m_refuseSocket = error; }
    void refuseBind(int error) { m_refuseBind = error; }

    struct Binding {
        int family;
        uint32_t pid;
        uint32_t groups;
    };
    const std::vector<Binding>& bindings() const { return m_bindings; }
    // SO_RCVBUFFORCE values asked for, in order.
    const std::vector<int>& receiveBuffers() const { return m_receiveBuffers; }
    const std::vector<int>& socketTypes() const { return m_types; }
    int openCount() const { return static_cast<int>(m_sockets.size()); }

    int onOpen(int fd, int type) override;
    void onClose(int fd) override;
    int bind(int fd, const struct sockaddr* address, socklen_t length) override;
    int setsockopt(int fd, int level, int name, const void* value, socklen_t length) override;
    ssize_t recvfrom(int fd, void* buf, size_t len, int flags) override;

private:
    struct Socket {
        std::deque<std::string> datagrams;
        bool overrun = false;
    };
    void updateReadable(int fd, const Socket& socket);

    int m_refuseSocket = 0;
    int m_refuseBind = 0;
    std::map<int, Socket> m_sockets;
    std::vector<Binding> m_bindings;
    std::vector<int> m_receiveBuffers;
    std::vector<int> m_types;
};

}  // namespace fake
