// The baseline of simboard_start_bench: the least that a program with a screen and the autorun
// channel does at its start. It maps a buffer of one 800x480 RGB565 frame and writes all of it (a
// painted frame), binds a Unix datagram socket in the directory it is given, then prints "ready"
// and ends (the socket's file removed).
//   bare_start DIRECTORY
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    constexpr size_t kFrameBytes = size_t(800) * 480 * 2;
    void* frame = mmap(nullptr, kFrameBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (frame == MAP_FAILED) return 1;
    std::memset(frame, 0xff, kFrameBytes);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/bare.sock", argv[1]);
    const int channel = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (channel < 0 || bind(channel, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;
    unlink(address.sun_path);

    static const char kReady[] = "ready\n";
    return write(STDOUT_FILENO, kReady, sizeof kReady - 1) == sizeof kReady - 1 ? 0 : 1;
}
