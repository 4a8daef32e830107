// Input event devices behind the fake kernel, as evdev drivers serve them: capability and name
// queries (EVIOCGBIT, EVIOCGNAME) answered from the device's description, the records it reports
// queued for every open descriptor (each reader gets its own copy, as from the kernel), and the
// records written to it (the LEDs) kept with the length of each write. Open flags are kept, so a
// test sees close-on-exec and non-blocking opens.
//
// Ready-made devices: a keyboard with LEDs, a relative mouse, touch screens that send type-A, type-B
// (slots) or single-touch reports, and a device with position axes but no touch major (a tablet,
// not a touch screen). Like the kernel's input core, a device keeps the state its records leave
// (keys held, axes, the slots) and answers the state queries (EVIOCGKEY, EVIOCGABS, EVIOCGMTSLOTS);
// overflow() makes every reader's buffer overflow as the kernel's does (its records gone, a
// SYN_DROPPED in their place). EvdevNodes puts devices under a device root's dev/input, where a
// directory listing finds them.
//
// The simulated board drives the same devices (board.h).
#pragma once

#include "fake_kernel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// One input record; the time fields are zero, as the program never reads them.
struct EvdevRecord {
    uint16_t type;
    uint16_t code;
    int32_t value;
};

// The bytes of records in the kernel's layout (sizeof(struct input_event) each).
std::string evdevBytes(const std::vector<EvdevRecord>& records);

// How a touch screen reports its finger.
enum class TouchReports { TypeA, TypeB, SingleTouch };

class FakeEvdev : public FakeDevice {
public:
    static constexpr int kSlots = 10;

    struct Description {
        std::string name;
        std::vector<int> types;  // EV_KEY, EV_REL, ...; EV_SYN is always there
        std::vector<int> keys;
        std::vector<int> rels;
        std::vector<int> abs;
        std::vector<int> leds;
        TouchReports reports = TouchReports::TypeA;  // what touch() and lift() send
    };

    explicit FakeEvdev(Description description) : m_description(std::move(description)) {}

    static Description keyboardDescription(const std::string& name);
    static std::shared_ptr<FakeEvdev> keyboard(const std::string& name = "fake keyboard");
    static std::shared_ptr<FakeEvdev> mouse(const std::string& name = "fake mouse");
    static std::shared_ptr<FakeEvdev> touchScreen(const std::string& name = "fake touch screen");
    static std::shared_ptr<FakeEvdev> touchScreen(TouchReports reports, const std::string& name = "fake touch screen");
    static std::shared_ptr<FakeEvdev> tablet(const std::string& name = "fake tablet");

    // Queues records for every open descriptor and makes them readable.
    void send(const std::vector<EvdevRecord>& records);
    // Queues raw bytes, even a part of a record (the kernel never does; a test may).
    void sendBytes(const std::string& bytes);
    // One report of the finger at (x, y) in the screen's own protocol (type A: the position,
    // SYN_MT_REPORT, SYN_REPORT; type B: slot 0 and a new tracking id for a new touch; single touch:
    // BTN_TOUCH for a new touch and ABS_X/ABS_Y); and the lift.
    void touch(int x, int y);
    void lift();
    // Every reader's buffer overflows: what it has not read is gone, and SYN_DROPPED takes its place.
    void overflow();
    // A key press or release (value 1 or 0) with its SYN_REPORT.
    void key(int code, int value);

    // Capability queries fail (ENOTTY) from now on.
    void refuseQueries() { m_refuseQueries = true; }
    // Opens fail with `error` from now on (0: they succeed again).
    void refuseOpens(int error) { m_refuseOpen = error; }
    struct Write {
        size_t length;
        std::vector<EvdevRecord> records;
    };
    // Every write, in order (only the last one once the history is forgotten).
    const std::vector<Write>& writes() const { return m_writes; }
    // The flags of every open, in order.
    const std::vector<int>& openFlags() const { return m_openFlags; }
    int openCount() const { return static_cast<int>(m_queues.size()); }
    // Bytes that descriptor `fd` has not read yet.
    size_t pending(int fd) const;

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;
    int ioctl(int fd, unsigned long request, void* arg) override;

private:
    // The bits of `codes` into `arg`, `size` bytes at most; the bytes answered.
    static int answerBits(const std::vector<int>& codes, void* arg, size_t size);

    // What the records sent leave, as the kernel keeps it.
    void keepState(const EvdevRecord& record);
    int stateQuery(unsigned nr, size_t size, void* arg) const;

    Description m_description;
    std::vector<int> m_keysDown;
    std::map<int, int> m_absValues;
    int m_slot = 0;
    std::map<int, int> m_slotValues[kSlots];  // by axis
    bool m_touching = false;  // touch() has sent a new touch, lift() not yet
    int m_nextTrackingId = 1;
    bool m_refuseQueries = false;
    int m_refuseOpen = 0;
    std::map<int, std::string> m_queues;  // by descriptor
    std::vector<Write> m_writes;
    std::vector<int> m_openFlags;
};

// The nodes under a device root's dev/input: a placeholder file where the listing finds the
// device, and the fake driver behind its path.
class EvdevNodes {
public:
    EvdevNodes(FakeKernel& kernel, std::string root);
    // Serves dev/input/<name> (for example "event1") with `device`; returns the node's path.
    std::string plug(const std::string& name, std::shared_ptr<FakeDevice> device);
    // The device goes: its file disappears and its open descriptors fail with ENODEV.
    void unplug(const std::string& name);
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

private:
    FakeKernel& m_kernel;
    std::string m_dir;
};

}  // namespace fake
