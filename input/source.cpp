#include "input/source.h"

#include "lumo/cursor.h"
#include "lumo/mouse.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <cstdint>

void LayerSink::onPoint(const PointInput& point)
{
    MousePoint p;
    p.x = static_cast<int16_t>(point.x);
    p.y = static_cast<int16_t>(point.y);
    p.pressure = static_cast<int16_t>(point.pressure);
    m_pointer.addPoint(p, point.down);
    if (point.fromMouse) Cursor::moveTo(p.x, p.y);
}

namespace {

// The bits of `bytes` that are set, as codes.
std::vector<int> setBits(const uint8_t* bytes, size_t count)
{
    std::vector<int> codes;
    for (size_t i = 0; i < count * 8; ++i)
        if (bytes[i / 8] >> (i % 8) & 1) codes.push_back(static_cast<int>(i));
    return codes;
}

int absValue(int fd, int axis)
{
    input_absinfo info{};
    return sysio::ioctl(fd, EVIOCGABS(axis), &info) == 0 ? info.value : kNoPosition;
}

// The value of `axis` in every slot followed, or false.
bool slotValues(int fd, int axis, int32_t (&values)[kTouchSlots])
{
    struct {
        uint32_t code;
        int32_t values[kTouchSlots];
    } request{static_cast<uint32_t>(axis), {}};
    if (sysio::ioctl(fd, EVIOCGMTSLOTS(sizeof request), &request) != 0) return false;
    std::copy(std::begin(request.values), std::end(request.values), std::begin(values));
    return true;
}

}  // namespace

DeviceSnapshot readDeviceState(int fd, TouchProtocol touch)
{
    DeviceSnapshot snapshot;
    uint8_t keys[KEY_MAX / 8 + 1] = {};
    if (sysio::ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0) snapshot.keysDown = setBits(keys, sizeof keys);
    if (touch == TouchProtocol::SingleTouch) {
        snapshot.touching = keys[BTN_TOUCH / 8] >> (BTN_TOUCH % 8) & 1;
        snapshot.x = absValue(fd, ABS_X);
        snapshot.y = absValue(fd, ABS_Y);
    } else if (touch == TouchProtocol::MultiTouchB) {
        int32_t ids[kTouchSlots], xs[kTouchSlots], ys[kTouchSlots];
        if (slotValues(fd, ABS_MT_TRACKING_ID, ids) && slotValues(fd, ABS_MT_POSITION_X, xs) &&
            slotValues(fd, ABS_MT_POSITION_Y, ys))
            for (int i = 0; i < kTouchSlots; ++i) snapshot.slots[static_cast<size_t>(i)] = TouchSlot{ids[i], xs[i], ys[i]};
    }
    return snapshot;
}

void InputSource::addDevice(int fd, TouchProtocol touch)
{
    DeviceState fresh;
    fresh.touch = touch;
    m_devices[fd] = fresh;
}

void InputSource::removeDevice(int fd) { m_devices.erase(fd); }

int InputSource::onRead(int fd)
{
    switch (readRecords(fd, m_records)) {
    case ReadStatus::RECORDS:
        break;
    case ReadStatus::GONE:
        deviceGone(fd);
        return 0;
    default:
        return 0;
    }
    m_actions.clear();
    DeviceState& device = m_devices[fd];
    for (size_t done = 0; done < m_records.size();) {
        done += decodeInput(m_records.data() + done, m_records.size() - done, device, m_pointer, m_actions);
        if (!device.resyncNeeded) continue;
        std::printf("[Linux Event] fd = %d: the kernel dropped records; the device's state is read back\n", fd);
        resyncInput(readDeviceState(fd, device.touch), device, m_pointer, m_actions);
    }
    for (const InputAction& action : m_actions) {
        if (action.kind == InputAction::KEY)
            m_sink.onKey(action.key);
        else
            m_sink.onPoint(action.point);
    }
    return 0;
}

void InputSource::onHangup(int fd, short) { deviceGone(fd); }
