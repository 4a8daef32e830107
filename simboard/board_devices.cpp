/*
 * Formats the texts of two driver files and serves three fake devices: a disk of zeros, a motor
 * switch and a keyboard with LEDs. The disk keeps a position for each descriptor, set at open,
 * moved by read and lseek and dropped at close. Disk and motor check their presence flag in onOpen
 * alone, so calls on a descriptor opened earlier do not notice a change.
 */
#include "simboard/board_devices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input.h>
#include <unistd.h>

namespace simboard {

namespace {

struct Partition {
    int minor;
    int kilobytes;
};

// The NAND partitions of /proc/mtd: boot loader, two environment copies, kernel, root, data.
const Partition s_partitions[] = {{0, 1024}, {1, 64}, {2, 64}, {3, 4096}, {4, 114688}, {5, 131072}};

constexpr int kMtdBlockMajor = 31;
constexpr size_t kSectorBytes = 512;

}  // namespace

std::string partitionsText(bool flashPresent)
{
    std::string text = "major minor  #blocks  name\n\n";
    // The header stays even without flash, so a reader finds a well-formed but empty table.
    if (!flashPresent) return text;
    for (const Partition& p : s_partitions) {
        char line[64];
        std::snprintf(line, sizeof line, "%4d  %7d %10d mtdblock%d\n", kMtdBlockMajor, p.minor, p.kilobytes, p.minor);
        text += line;
    }
    return text;
}

std::string batteryText(int supply)
{
    char text[128];
    std::snprintf(text, sizeof text, "supply_power=%d\ncapacity=87\nvoltage_now=4012\nstatus=%s\n", supply,
                  supply == 2 ? "Charging" : "Discharging");
    return text;
}

int UsbDisk::onOpen(int fd, int)
{
    if (!m_present) {
        errno = ENOENT;
        return -1;
    }
    m_positions[fd] = 0;
    return 0;
}

void UsbDisk::onClose(int fd) { m_positions.erase(fd); }

ssize_t UsbDisk::read(int fd, void* buf, size_t len)
{
    uint64_t& position = m_positions[fd];
    // The inner min keeps the subtraction from wrapping after a seek past the end; the read then
    // returns 0, end of file. At position 8388000 of 8388608, a request for 4096 bytes gets 608.
    size_t n = static_cast<size_t>(std::min<uint64_t>(len, kBytes - std::min(position, kBytes)));
    auto* bytes = static_cast<unsigned char*>(buf);
    std::memset(bytes, 0, n);
    // The partition table's signature, at the end of the first sector.
    for (uint64_t at : {kSectorBytes - 2, kSectorBytes - 1})
        if (at >= position && at < position + n) bytes[at - position] = at == kSectorBytes - 2 ? 0x55 : 0xAA;
    position += n;
    return static_cast<ssize_t>(n);
}

off_t UsbDisk::lseek(int fd, off_t offset, int whence)
{
    uint64_t& position = m_positions[fd];
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(position)
                                                                      : static_cast<int64_t>(kBytes);
    // The choice above takes an unknown whence for SEEK_END, so it has to be refused here. Seeking
    // past the end is allowed.
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    position = static_cast<uint64_t>(base + offset);
    return static_cast<off_t>(position);
}

int Vibrator::onOpen(int, int)
{
    if (m_present) return 0;
    errno = ENOENT;
    return -1;
}

ssize_t Vibrator::read(int, void* buf, size_t len)
{
    if (len < 2) return 0;
    std::memcpy(buf, "0\n", 2);
    return 2;
}

ssize_t Vibrator::write(int, const void* buf, size_t len)
{
    // The copy adds the NUL that atoi needs and the caller's buffer may lack. Text without a
    // number counts as a run of 0 ms.
    const std::string text(static_cast<const char*>(buf), len);
    const int ms = std::atoi(text.c_str());
    ++m_runs;
    std::printf("[board] the vibrator runs for %d ms\n", ms);
    return static_cast<ssize_t>(len);
}

ssize_t Keyboard::write(int fd, const void* buf, size_t len)
{
    ssize_t written = FakeEvdev::write(fd, buf, len);
    if (written < 0) return written;
    const unsigned old = m_leds;
    // The base class has just appended this write, even when it keeps no history, so back() is the
    // one to decode.
    for (const fake::EvdevRecord& record : writes().back().records) {
        if (record.type != EV_LED || record.code > LED_SCROLLL) continue;
        if (record.value)
            m_leds |= 1u << record.code;
        else
            m_leds &= ~(1u << record.code);
    }
    // The first accepted write is reported even if it changes no LED; later ones need a change.
    if (m_leds != old || !m_told) {
        std::printf("[board] keyboard LEDs: Num Lock %s, Caps Lock %s, Scroll Lock %s\n", led(LED_NUML) ? "on" : "off",
                    led(LED_CAPSL) ? "on" : "off", led(LED_SCROLLL) ? "on" : "off");
        m_told = true;
    }
    return written;
}

}  // namespace simboard
