// The board's own small drivers, and the texts of its driver files: what the board is beyond the
// drivers that the tests share.
#pragma once

#include "fake_evdev.h"
#include "fake_kernel.h"

#include <cstdint>
#include <map>
#include <string>

namespace simboard {

// "/proc/partitions" of the board: its NAND flash partitions as mtdblock lines, or none when the
// flash did not come up.
std::string partitionsText(bool flashPresent);
// "/proc/batt_config": the supply (0 none, 1 the battery, 2 the charger) and the battery's state.
std::string batteryText(int supply);

// A USB mass-storage disk ("/dev/sda"): 8 MiB of an empty partition table, read-only; when pulled
// out, opens fail with ENOENT.
class UsbDisk : public fake::FakeDevice {
public:
    static constexpr uint64_t kBytes = 8 << 20;
    void setPresent(bool present) { m_present = present; }

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    off_t lseek(int fd, off_t offset, int whence) override;

private:
    bool m_present = true;
    std::map<int, uint64_t> m_positions;
};

// The vibration motor's switch ("/sys/class/timed_output/vibrator/enable"): a number written runs the
// motor that many milliseconds, which the board tells on standard output; a read gives the time
// left, 0. A motor that is not there does not open (ENOENT).
class Vibrator : public fake::FakeDevice {
public:
    void setPresent(bool present) { m_present = present; }
    int runs() const { return m_runs; }

    int onOpen(int fd, int flags) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;

private:
    bool m_present = true;
    int m_runs = 0;
};

// The USB keyboard: a keyboard with LEDs that tells on standard output how its LEDs change.
class Keyboard : public fake::FakeEvdev {
public:
    Keyboard() : FakeEvdev(keyboardDescription("USB Keyboard")) {}
    // LED_NUML, LED_CAPSL, LED_SCROLLL as the program last set them.
    bool led(int code) const { return m_leds & (1u << code); }
    ssize_t write(int fd, const void* buf, size_t len) override;

private:
    unsigned m_leds = 0;
    bool m_told = false;
};

}  // namespace simboard
