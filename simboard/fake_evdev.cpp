/*
 * Imitates Linux input event devices in memory. The touch, lift and key calls build records and
 * hand them to send, which first updates the kept state and then appends the encoded bytes to the
 * queue of each open descriptor, where read drains them. The ioctl side answers capabilities from
 * the description and current keys, axes and slots from the kept state, so a program can recover
 * after an overflow has discarded its queue. EvdevNodes pairs such a device with a file under the
 * root's dev/input.
 */
#include "fake_evdev.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/input.h>

namespace fake {

namespace {

constexpr size_t kRecordSize = sizeof(struct input_event);
constexpr int kTouchWidth = 10;

// Copies the bytes out because the caller's buffer may not be aligned for an input_event; the time
// stamp is dropped.
EvdevRecord recordOf(const uint8_t* bytes)
{
    struct input_event ev;
    std::memcpy(&ev, bytes, sizeof ev);
    return EvdevRecord{ev.type, ev.code, ev.value};
}

// The bytes the kernel answers for the bits of event type `type`: its codes' bit map, in longs.
size_t bitmapBytes(int type)
{
    int maxCode;
    switch (type) {
    case 0: maxCode = EV_MAX; break;
    case EV_KEY: maxCode = KEY_MAX; break;
    case EV_REL: maxCode = REL_MAX; break;
    case EV_ABS: maxCode = ABS_MAX; break;
    case EV_LED: maxCode = LED_MAX; break;
    // A type without a case here still gets one long, which ioctl fills with zeros.
    default: maxCode = 0; break;
    }
    // Rounds up to whole longs: KEY_MAX is 767, so with 64-bit longs the key map takes 767 / 64 +
    // 1 = 12 longs, 96 bytes.
    const size_t bitsPerLong = 8 * sizeof(long);
    return (maxCode / bitsPerLong + 1) * sizeof(long);
}

}  // namespace

std::string evdevBytes(const std::vector<EvdevRecord>& records)
{
    std::string bytes;
    for (const EvdevRecord& record : records) {
        struct input_event ev;
        // Zeroes the time stamp too, so equal records give equal bytes.
        std::memset(&ev, 0, sizeof ev);
        ev.type = record.type;
        ev.code = record.code;
        ev.value = record.value;
        bytes.append(reinterpret_cast<const char*>(&ev), sizeof ev);
    }
    return bytes;
}

FakeEvdev::Description FakeEvdev::keyboardDescription(const std::string& name)
{
    Description d{name, {EV_KEY, EV_MSC, EV_LED, EV_REP}, {}, {}, {}, {LED_NUML, LED_CAPSL, LED_SCROLLL}};
    // Declares the whole run of codes, gaps in the key names included, so that a program takes the
    // device for a full keyboard.
    for (int code = KEY_ESC; code <= KEY_MICMUTE; ++code) d.keys.push_back(code);
    return d;
}

std::shared_ptr<FakeEvdev> FakeEvdev::keyboard(const std::string& name)
{
    return std::make_shared<FakeEvdev>(keyboardDescription(name));
}

std::shared_ptr<FakeEvdev> FakeEvdev::mouse(const std::string& name)
{
    return std::make_shared<FakeEvdev>(
        Description{name, {EV_KEY, EV_REL}, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {REL_X, REL_Y, REL_WHEEL}, {}, {}});
}

std::shared_ptr<FakeEvdev> FakeEvdev::touchScreen(const std::string& name)
{
    return touchScreen(TouchReports::TypeA, name);
}

std::shared_ptr<FakeEvdev> FakeEvdev::touchScreen(TouchReports reports, const std::string& name)
{
    // The axes and keys declared for each kind must match what touch() and lift() send for it.
    // Type A has neither BTN_TOUCH nor slots.
    switch (reports) {
    case TouchReports::TypeB:
        return std::make_shared<FakeEvdev>(Description{name,
                                                       {EV_KEY, EV_ABS},
                                                       {BTN_TOUCH},
                                                       {},
                                                       {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_MT_POSITION_X,
                                                        ABS_MT_POSITION_Y},
                                                       {},
                                                       reports});
    case TouchReports::SingleTouch:
        return std::make_shared<FakeEvdev>(
            Description{name, {EV_KEY, EV_ABS}, {BTN_TOUCH}, {}, {ABS_X, ABS_Y, ABS_PRESSURE}, {}, reports});
    case TouchReports::TypeA:
        break;
    }
    return std::make_shared<FakeEvdev>(
        Description{name, {EV_ABS}, {}, {}, {ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}, {}, reports});
}

std::shared_ptr<FakeEvdev> FakeEvdev::tablet(const std::string& name)
{
    return std::make_shared<FakeEvdev>(Description{
        name, {EV_KEY, EV_ABS}, {BTN_TOUCH}, {}, {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}, {}});
}

void FakeEvdev::keepState(const EvdevRecord& record)
{
    if (record.type == EV_KEY) {
        // Removing the code before adding it keeps it in the list once, even when a press is
        // repeated.
        m_keysDown.erase(std::remove(m_keysDown.begin(), m_keysDown.end(), record.code), m_keysDown.end());
        if (record.value != 0) m_keysDown.push_back(record.code);
    } else if (record.type == EV_ABS && record.code == ABS_MT_SLOT) {
        // Later multi-touch values go to this slot until another is selected. ABS_MT_SLOT lies
        // just below the range tested next, so without its own branch it would be stored as a
        // plain axis.
        m_slot = record.value;
    } else if (record.type == EV_ABS && record.code >= ABS_MT_TOUCH_MAJOR && record.code <= ABS_MT_TOOL_Y) {
        // Values for a slot outside 0 to kSlots - 1 are dropped, which keeps the index inside the
        // array.
        if (m_slot >= 0 && m_slot < kSlots) m_slotValues[m_slot][record.code] = record.value;
    } else if (record.type == EV_ABS) {
        m_absValues[record.code] = record.value;
    }
}

// Replaces whatever is unread with a single SYN_DROPPED, as the kernel does when a reader falls
// behind. The kept state is untouched, so the queries still tell the reader what is held down.
void FakeEvdev::overflow()
{
    const std::string dropped = evdevBytes({{EV_SYN, SYN_DROPPED, 0}});
    for (auto& [fd, queue] : m_queues) {
        queue = dropped;
        setReadable(fd, true);
    }
}

void FakeEvdev::send(const std::vector<EvdevRecord>& records)
{
    // State is kept even when no descriptor is open, so a program that opens the device later can
    // still query a held key.
    for (const EvdevRecord& record : records) keepState(record);
    sendBytes(evdevBytes(records));
}

// Queues raw bytes without touching the kept state; events that queries should reflect have to go
// through send(). A descriptor opened afterwards does not get these bytes.
void FakeEvdev::sendBytes(const std::string& bytes)
{
    for (auto& [fd, queue] : m_queues) {
        queue += bytes;
        setReadable(fd, true);
    }
}

void FakeEvdev::touch(int x, int y)
{
    // Has to be read before m_touching is set, since it tells a new contact from a move.
    const bool first = !m_touching;
    m_touching = true;
    std::vector<EvdevRecord> report;
    switch (m_description.reports) {
    case TouchReports::TypeA:
        send({{EV_ABS, ABS_MT_TOUCH_MAJOR, kTouchWidth},
              {EV_ABS, ABS_MT_POSITION_X, x},
              {EV_ABS, ABS_MT_POSITION_Y, y},
              {EV_SYN, SYN_MT_REPORT, 0},
              {EV_SYN, SYN_REPORT, 0}});
        return;
    case TouchReports::TypeB:
        // Only a new contact selects the slot and takes a fresh tracking ID; moves keep the ID. A
        // type-B touch at (10, 20) thus sends 8 records, and a following move to (12, 20) sends 5.
        if (first) report = {{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_TRACKING_ID, m_nextTrackingId++}};
        report.insert(report.end(), {{EV_ABS, ABS_MT_POSITION_X, x}, {EV_ABS, ABS_MT_POSITION_Y, y}});
        if (first) report.push_back({EV_KEY, BTN_TOUCH, 1});
        report.insert(report.end(), {{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}, {EV_SYN, SYN_REPORT, 0}});
        break;
    case TouchReports::SingleTouch:
        if (first) report.push_back({EV_KEY, BTN_TOUCH, 1});
        report.insert(report.end(), {{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}, {EV_ABS, ABS_PRESSURE, 200}, {EV_SYN, SYN_REPORT, 0}});
        break;
    }
    send(report);
}

void FakeEvdev::lift()
{
    m_touching = false;
    switch (m_description.reports) {
    case TouchReports::TypeA:
        // Type A has no release event, so a contact of width 0 stands for the lifted finger.
        send({{EV_ABS, ABS_MT_TOUCH_MAJOR, 0}, {EV_SYN, SYN_MT_REPORT, 0}, {EV_SYN, SYN_REPORT, 0}});
        break;
    case TouchReports::TypeB:
        // Tracking ID -1 ends the contact in slot 0, and keepState stores it there for slot
        // queries.
        send({{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}});
        break;
    case TouchReports::SingleTouch:
        send({{EV_KEY, BTN_TOUCH, 0}, {EV_ABS, ABS_PRESSURE, 0}, {EV_SYN, SYN_REPORT, 0}});
        break;
    }
}

void FakeEvdev::key(int code, int value)
{
    send({{EV_KEY, static_cast<uint16_t>(code), value}, {EV_SYN, SYN_REPORT, 0}});
}

size_t FakeEvdev::pending(int fd) const
{
    // Counts bytes, not records; a descriptor that is not open has 0.
    auto it = m_queues.find(fd);
    return it == m_queues.end() ? 0 : it->second.size();
}

int FakeEvdev::onOpen(int fd, int flags)
{
    if (m_refuseOpen) {
        // The refusal value doubles as the errno that the program sees.
        errno = m_refuseOpen;
        return -1;
    }
    if (keepsHistory()) m_openFlags.push_back(flags);
    // Creating the empty queue is what enrolls the descriptor for later events; onClose removes it
    // again.
    m_queues[fd];
    return 0;
}

void FakeEvdev::onClose(int fd) { m_queues.erase(fd); }

ssize_t FakeEvdev::read(int fd, void* buf, size_t len)
{
    if (len < kRecordSize) {
        errno = EINVAL;
        return -1;
    }
    std::string& queue = m_queues[fd];
    // An empty queue gives EAGAIN whatever the open flags were; this read does not block.
    if (queue.empty()) {
        setReadable(fd, false);
        errno = EAGAIN;
        return -1;
    }
    // Rounds the request down to whole records: with 24-byte records, a buffer of 100 bytes gets
    // at most 96.
    size_t count = std::min(len - len % kRecordSize, queue.size());
    std::memcpy(buf, queue.data(), count);
    queue.erase(0, count);
    // Without this, poll would go on reporting input on a drained queue.
    if (queue.empty()) setReadable(fd, false);
    return static_cast<ssize_t>(count);
}

ssize_t FakeEvdev::write(int, const void* buf, size_t len)
{
    if (len < kRecordSize) {
        errno = EINVAL;
        return -1;
    }
    Write write{len, {}};
    const auto* bytes = static_cast<const uint8_t*>(buf);
    // A trailing partial record is ignored and left out of the returned count, though the stored
    // Write keeps the full length. With 24-byte records, 60 bytes give 2 records and return 48.
    size_t whole = len - len % kRecordSize;
    for (size_t at = 0; at < whole; at += kRecordSize) write.records.push_back(recordOf(bytes + at));
    // Without history the latest write is still kept, and Keyboard::write relies on finding it.
    if (!keepsHistory()) m_writes.clear();
    m_writes.push_back(write);
    return static_cast<ssize_t>(whole);
}

int FakeEvdev::answerBits(const std::vector<int>& codes, void* arg, size_t size)
{
    std::vector<uint8_t> bits(size, 0);
    // Code c sets bit c % 8 of byte c / 8: BTN_TOUCH, 330, is bit 2 of byte 41. Codes beyond the
    // caller's buffer are left out.
    for (int code : codes)
        if (static_cast<size_t>(code / 8) < size) bits[code / 8] |= static_cast<uint8_t>(1u << (code % 8));
    std::memcpy(arg, bits.data(), size);
    return static_cast<int>(size);
}

int FakeEvdev::ioctl(int, unsigned long request, void* arg)
{
    // Requests that set something, such as a grab, carry the write direction and so end here with
    // ENOTTY.
    if (m_refuseQueries || _IOC_TYPE(request) != 'E' || _IOC_DIR(request) != _IOC_READ) {
        errno = ENOTTY;
        return -1;
    }
    const size_t size = _IOC_SIZE(request);
    // The buffer size is part of the request code, so requests are matched by number alone; the 0
    // sizes below are placeholders.
    const unsigned nr = _IOC_NR(request);
    if (nr == _IOC_NR(EVIOCGKEY(0)) || nr == _IOC_NR(EVIOCGMTSLOTS(0)) || (nr >= _IOC_NR(EVIOCGABS(0)) && nr <= _IOC_NR(EVIOCGABS(ABS_MAX))))
        return stateQuery(nr, size, arg);
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        // Counts the terminating NUL; a shorter buffer gets a cut name without one.
        size_t count = std::min(size, m_description.name.size() + 1);
        std::memcpy(arg, m_description.name.c_str(), count);
        return static_cast<int>(count);
    }
    const unsigned firstBits = _IOC_NR(EVIOCGBIT(0, 0));
    if (nr < firstBits || nr > firstBits + EV_MAX) {
        errno = ENOTTY;
        return -1;
    }
    const int type = static_cast<int>(nr - firstBits);
    const size_t answered = std::min(size, bitmapBytes(type));
    switch (type) {
    case 0: {
        std::vector<int> types = m_description.types;
        // The descriptions leave EV_SYN out, so it is added for the query of event types.
        types.push_back(EV_SYN);
        return answerBits(types, arg, answered);
    }
    case EV_KEY: return answerBits(m_description.keys, arg, answered);
    case EV_REL: return answerBits(m_description.rels, arg, answered);
    case EV_ABS: return answerBits(m_description.abs, arg, answered);
    case EV_LED: return answerBits(m_description.leds, arg, answered);
    default: return answerBits({}, arg, answered);
    }
}

int FakeEvdev::stateQuery(unsigned nr, size_t size, void* arg) const
{
    if (nr == _IOC_NR(EVIOCGKEY(0))) return answerBits(m_keysDown, arg, std::min(size, bitmapBytes(EV_KEY)));
    if (nr == _IOC_NR(EVIOCGMTSLOTS(0))) {
        // A code, then one value a slot, as many as the caller's buffer holds.
        auto* words = static_cast<int32_t*>(arg);
        // The caller puts the axis code in the first word, and the answers go in the words after
        // it. A 44-byte buffer has 11 words, so room for 10 slots, capped at kSlots.
        const int axis = words[0];
        const size_t slots = std::min<size_t>(size / sizeof(int32_t) - 1, kSlots);
        for (size_t i = 0; i < slots; ++i) {
            auto it = m_slotValues[i].find(axis);
            // A slot that has had no contact reports tracking ID -1, meaning unused, because 0
            // would be a valid ID.
            words[1 + i] = it != m_slotValues[i].end() ? it->second : axis == ABS_MT_TRACKING_ID ? -1 : 0;
        }
        return 0;
    }
    const int axis = static_cast<int>(nr - _IOC_NR(EVIOCGABS(0)));
    // Only `value` is ever filled in; range, fuzz and resolution stay 0.
    input_absinfo info{};
    if (axis == ABS_MT_SLOT) {
        info.value = m_slot;
    } else if (auto it = m_absValues.find(axis); it != m_absValues.end()) {
        info.value = it->second;
    }
    std::memcpy(arg, &info, std::min(size, sizeof info));
    return 0;
}

EvdevNodes::EvdevNodes(FakeKernel& kernel, std::string root) : m_kernel(kernel), m_dir(std::move(root) + "/dev/input")
{
    // An existing directory is accepted; a real failure throws.
    std::filesystem::create_directories(m_dir);
}

std::string EvdevNodes::plug(const std::string& name, std::shared_ptr<FakeDevice> device)
{
    std::string node = path(name);
    // Creates an empty file, so that a listing of the directory shows the node, before the kernel
    // is given the device for that path.
    std::ofstream(node).flush();
    m_kernel.add(node, std::move(device));
    return node;
}

void EvdevNodes::unplug(const std::string& name)
{
    std::string node = path(name);
    m_kernel.unplug(node);
    // Passing an error code keeps a node file that cannot be removed from throwing.
    std::error_code ignored;
    std::filesystem::remove(node, ignored);
}

}  // namespace fake
