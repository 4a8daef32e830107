#include "kioskermsg/autorunsender.h"

#include "charset/charset.h"
#include "common/autorunchannel.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/time.h>

namespace {

bool isDecimal(const char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > kMaxTypeLength) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// The bytes of the character at `offset` (its lead byte and continuation bytes, 4 at most), as
// \xNN, for the message that refuses it.
std::string bytesAt(const char* text, size_t offset)
{
    std::string shown;
    size_t i = offset;
    do {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i]));
        shown += hex;
        ++i;
    } while (text[i] && i < offset + 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
    return shown;
}

}  // namespace

bool composeAutorunDatagram(const char* type, const char* utf8Text, std::string& datagram, std::string& why)
{
    if (!isDecimal(type)) {
        why = "the type must be 1 to 9 decimal digits, not \"" + std::string(type) + "\"";
        return false;
    }
    size_t badOffset = 0;
    if (!utf8FitsCodePage(utf8Text, CP_GBK, &badOffset)) {
        why = "the text cannot be sent in GBK: at byte " + std::to_string(badOffset) + " (" + bytesAt(utf8Text, badOffset) +
              ") it holds no UTF-8 character that GBK has";
        return false;
    }
    std::unique_ptr<char, decltype(&std::free)> gbk(utf82str(utf8Text, CP_GBK), &std::free);
    if (!gbk) {
        why = "out of memory";
        return false;
    }
    datagram = std::string(type) + "@" + gbk.get();
    if (datagram.size() > kMaxAutorunDatagram) {
        why = "the datagram would be " + std::to_string(datagram.size()) + " bytes (the type, '@' and the text in GBK); kiosker reads " +
              std::to_string(kMaxAutorunDatagram) + " at most";
        return false;
    }
    return true;
}

bool sendAutorunDatagram(const std::string& datagram, int timeoutMs, std::string& why)
{
    const std::string path = devroot::path(AUTORUN_SOCKET_PATH);
    sockaddr_un address;
    socklen_t length = 0;
    if (!autorunChannelAddress(path, address, length)) {
        why = "the channel's path " + path + " is too long for a socket address";
        return false;
    }
    sysio::Fd fd(sysio::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (sysio::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
        why = std::string("setsockopt: ") + std::strerror(errno);
        return false;
    }
    ssize_t sent;
    do {
        sent = sysio::sendto(fd.get(), datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(datagram.size())) return true;
    if (sent >= 0) {
        why = "only " + std::to_string(sent) + " of " + std::to_string(datagram.size()) + " bytes went out";
    } else if (errno == ENOENT || errno == ECONNREFUSED) {
        why = "nothing listens on " + path + " (" + std::strerror(errno) + "): is kiosker running?";
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        why = "kiosker took nothing from " + path + " for " + std::to_string(timeoutMs) + " ms: its queue is full";
    } else {
        why = "sending to " + path + ": " + std::strerror(errno);
    }
    return false;
}
