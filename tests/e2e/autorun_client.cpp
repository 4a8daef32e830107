#include "autorun_client.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

AutorunClient::AutorunClient(const std::string& root) : m_fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = root + "/tmp/autorun_msg.dat";
    if (m_fd < 0 || path.size() >= sizeof address.sun_path) return;
    path.copy(address.sun_path, path.size());
    // Connected, the socket reports when kiosker's queue has room again.
    m_connected = connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

AutorunClient::~AutorunClient()
{
    if (m_fd >= 0) close(m_fd);
}

bool AutorunClient::send(const std::string& datagram, Process& kiosker)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::send(m_fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        if (errno != EAGAIN || std::chrono::steady_clock::now() > deadline || !kiosker.running()) return false;
        kiosker.output();
        pollfd room{m_fd, POLLOUT, 0};
        poll(&room, 1, 2);
    }
    return true;
}

bool AutorunClient::sync(Process& kiosker)
{
    // Datagrams are read in order, and what they queue is shown in the next loop step, before that
    // step writes a snapshot: once this one is read, a snapshot shows everything sent before it.
    std::string marker = "0@sync-" + std::to_string(++m_syncs);
    return send(marker, kiosker) && kiosker.waitForOutput("[QorNotifier::onRead()] " + marker + "\n");
}

bool AutorunClient::snapshot(Process& kiosker)
{
    const std::string written = "snapshot written";
    size_t before = countOf(kiosker.output(), written);
    kiosker.signal(SIGUSR1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (countOf(kiosker.output(), written) == before) {
        if (std::chrono::steady_clock::now() > deadline || !kiosker.running()) return false;
        usleep(5000);
    }
    return true;
}

}  // namespace testsupport
