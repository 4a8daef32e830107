/*
 * Simulates the card by routing both device nodes into one FakeOss, which therefore shares its
 * format, log and limits between them. Reads pull bytes from a replaceable capture source,
 * addressed by their offset since the dsp was opened. Writes pass through the transfer limits,
 * then go to the history, the listener and, in loopback, the queue that later reads drain. Opens,
 * closes and requests end the current transfer line, so the log keeps the order of events.
 */
#include "fake_oss.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/soundcard.h>

namespace fake {

namespace {

constexpr const char* kDspName = "/dev/dsp";
constexpr const char* kMixerName = "/dev/mixer";

std::string requestName(unsigned long request)
{
    switch (request) {
    case SNDCTL_DSP_SPEED: return "SNDCTL_DSP_SPEED";
    case SNDCTL_DSP_SETFMT: return "SNDCTL_DSP_SETFMT";
    case SNDCTL_DSP_CHANNELS: return "SNDCTL_DSP_CHANNELS";
    }
    // MIXER_WRITE(n) requests differ only in the number field, so clearing that field leaves
    // MIXER_WRITE(0) for each of them, and _IOC_NR gives the channel back.
    constexpr unsigned long kChannelBits = static_cast<unsigned long>(_IOC_NRMASK) << _IOC_NRSHIFT;
    if ((request & ~kChannelBits) == MIXER_WRITE(0))
        return "MIXER_WRITE(" + std::to_string(_IOC_NR(request)) + ")";
    char hex[32];
    std::snprintf(hex, sizeof hex, "ioctl 0x%lx", request);
    return hex;
}

const char* modeName(int mode)
{
    switch (mode) {
    case O_RDONLY: return "O_RDONLY";
    case O_WRONLY: return "O_WRONLY";
    default: return "O_RDWR";
    }
}

unsigned char signalByte(uint64_t offset)
{
    // The step 523 is odd, so all 65536 sample values occur before one repeats. Offsets 0 and 1
    // give 0x34 and 0x12 (sample 0x1234); offsets 2 and 3 give 0x3f and 0x14 (0x1234 + 523 =
    // 0x143f).
    uint16_t sample = static_cast<uint16_t>((offset / 2) * 523u + 0x1234u);
    return static_cast<unsigned char>(offset % 2 == 0 ? sample & 0xff : sample >> 8);
}

}  // namespace

// One node of the card, as the kernel seam sees it.
class FakeOss::Node : public FakeDevice {
public:
    Node(FakeOss& card, const char* name) : m_card(card), m_name(name) {}
    int onOpen(int fd, int flags) override { return m_card.open(m_name, fd, flags); }
    void onClose(int fd) override { m_card.close(m_name, fd); }
    ssize_t read(int fd, void* buf, size_t len) override { return m_card.read(fd, buf, len); }
    ssize_t write(int fd, const void* buf, size_t len) override { return m_card.write(fd, buf, len); }
    int ioctl(int fd, unsigned long request, void* arg) override { return m_card.ioctl(fd, request, arg); }

private:
    FakeOss& m_card;
    const char* m_name;
};

FakeOss::FakeOss()
    : m_capture([](uint64_t offset, unsigned char* out, size_t len) {
          for (size_t i = 0; i < len; ++i) out[i] = signalByte(offset + i);
      })
{
}

void FakeOss::install(FakeKernel& kernel, const std::string& dspPath, const std::string& mixerPath)
{
    // The nodes carry the fixed names, not the paths, so the log reads the same wherever the card
    // is installed, and open() can tell the dsp by its name.
    kernel.add(dspPath, std::make_shared<Node>(*this, kDspName));
    kernel.add(mixerPath, std::make_shared<Node>(*this, kMixerName));
}

void FakeOss::answer(unsigned long request, int value) { m_answers[request] = value; }
void FakeOss::fail(unsigned long request, int error) { m_failures[request] = error; }

void FakeOss::clearRequests()
{
    m_answers.clear();
    m_failures.clear();
}

void FakeOss::limitTransfers(size_t readBytes, size_t writeBytes)
{
    m_readLimit = readBytes;
    m_writeLimit = writeBytes;
}

void FakeOss::stallPlaybackAfter(size_t bytes)
{
    // The limit is an absolute total: with 1000 bytes played, stalling after 500 more sets 1500. A
    // sum that would overflow becomes SIZE_MAX.
    m_playLimit = bytes > SIZE_MAX - m_playedTotal ? SIZE_MAX : m_playedTotal + bytes;
}
void FakeOss::failCapture(int error) { m_captureError = error; }
void FakeOss::setCapture(CaptureSource source)
{
    m_capture = std::move(source);
    m_loopback = false;
}

void FakeOss::loopBack()
{
    // The offset is ignored because the queue itself keeps the position: bytes are erased once
    // heard, and the rest of the read is zeroed. The lambda holds `this`, which stays valid since
    // the card cannot be copied.
    m_capture = [this](uint64_t, unsigned char* out, size_t len) {
        size_t heard = std::min(len, m_heard.size());
        std::memcpy(out, m_heard.data(), heard);
        std::memset(out + heard, 0, len - heard);
        m_heard.erase(0, heard);
    };
    m_loopback = true;
}

std::string FakeOss::signal(uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(signalByte(offset + i));
    return bytes;
}

int FakeOss::open(const char* name, int fd, int flags)
{
    std::string line = std::string("open ") + name + " " + modeName(flags & O_ACCMODE);
    bool dsp = std::strcmp(name, kDspName) == 0;
    // Checked before any state changes, so a refused second open leaves the running stream, its
    // format and its descriptor alone.
    if (dsp && m_dspFd >= 0) {
        note(line + ": busy");
        errno = EBUSY;
        return -1;
    }
    note(line);
    if (dsp) {
        m_dspFd = fd;
        // Capture restarts at offset 0, but m_playedTotal runs on, so a playback stall set earlier
        // still holds after a reopen.
        m_recordedTotal = 0;
        m_format = Format{};
        m_heard.clear();  // what an earlier open played is long gone
    }
    m_openModes[fd] = flags & O_ACCMODE;
    return 0;
}

void FakeOss::close(const char* name, int fd)
{
    note(std::string("close ") + name);
    if (fd == m_dspFd) m_dspFd = -1;
    m_openModes.erase(fd);
}

ssize_t FakeOss::read(int fd, void* buf, size_t len)
{
    // A descriptor that is not the dsp's, such as the mixer's, gets EINVAL; the dsp opened for the
    // other direction gets EBADF.
    if (fd != m_dspFd || m_openModes[fd] == O_WRONLY) {
        errno = fd != m_dspFd ? EINVAL : EBADF;
        return -1;
    }
    if (m_captureError) {
        errno = m_captureError;
        return -1;
    }
    if (m_readLimit) len = std::min(len, m_readLimit);
    m_capture(m_recordedTotal, static_cast<unsigned char*>(buf), len);
    m_recordedTotal += len;
    count(Transfer::Record, len);
    return static_cast<ssize_t>(len);
}

ssize_t FakeOss::write(int fd, const void* buf, size_t len)
{
    if (fd != m_dspFd || m_openModes[fd] == O_RDONLY) {
        errno = fd != m_dspFd ? EINVAL : EBADF;
        return -1;
    }
    if (m_writeLimit) len = std::min(len, m_writeLimit);
    // The inner min keeps the subtraction from wrapping below zero. With a limit of 1500 and 1400
    // played, a write of 300 moves 100, and the next one moves 0.
    len = std::min(len, m_playLimit - std::min(m_playLimit, m_playedTotal));
    // Must come before the append below: it starts a new m_played entry when the last log line was
    // not a play, so back() exists and belongs to this line.
    count(Transfer::Play, len);
    if (m_keepHistory) m_played.back().append(static_cast<const char*>(buf), len);
    if (m_playListener) m_playListener(m_format, static_cast<const unsigned char*>(buf), len);
    if (m_loopback) m_heard.append(static_cast<const char*>(buf), len);
    m_playedTotal += len;
    return static_cast<ssize_t>(len);
}

int FakeOss::ioctl(int, unsigned long request, void* arg)
{
    // Each request's argument is read as an int, even for requests the card does not know, so
    // `arg` must point to one.
    int* value = static_cast<int*>(arg);
    std::string line = requestName(request) + " " + std::to_string(*value) + " -> ";
    // A failure wins over an answer set for the same request, and leaves the caller's value and
    // the format unchanged.
    auto failure = m_failures.find(request);
    if (failure != m_failures.end()) {
        note(line + "failed");
        errno = failure->second;
        return -1;
    }
    auto answer = m_answers.find(request);
    // Replaced before the switch, so the format in force is the one answered, not the one asked
    // for.
    if (answer != m_answers.end()) *value = answer->second;
    note(line + std::to_string(*value));
    switch (request) {
    case SNDCTL_DSP_SETFMT: m_format.sampleFormat = *value; break;
    case SNDCTL_DSP_CHANNELS: m_format.channels = *value; break;
    case SNDCTL_DSP_SPEED: m_format.rate = *value; break;
    }
    return 0;
}

void FakeOss::note(const std::string& line)
{
    if (m_keepHistory) m_log.push_back(line);
    // Closes the running transfer, so the next read or write starts a line of its own.
    m_transfer = Transfer::None;
}

void FakeOss::count(Transfer transfer, size_t bytes)
{
    if (!m_keepHistory) return;
    if (m_transfer != transfer) {
        m_log.emplace_back();
        if (transfer == Transfer::Play) m_played.emplace_back();
        m_transfer = transfer;
        m_transferBytes = 0;
    }
    m_transferBytes += bytes;
    // Rewrites the last line with the running sum: writes of 2048 and 396 bytes leave a single
    // "play 2444".
    m_log.back() = (transfer == Transfer::Play ? "play " : "record ") + std::to_string(m_transferBytes);
}

}  // namespace fake
