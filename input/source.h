// An input source: the shape every input device of kiosker takes.
//
//   descriptor --readRecords--> InputRecord[] --decodeInput--> InputAction[] --InputSink--> the layer
//   (reader.h: whole records,     (decoder.h: pure, with each     (LayerSink: keys to the key
//    64 a read, EINTR, EAGAIN,      device's state and the         translator, points to
//    ENODEV and end of file)        pointer's, across reads)       Mouse::addPoint)
//
// InputSource is the one handler of any number of device descriptors on the message loop: the
// descriptor that the loop passes tells which device is ready, and each device keeps its own
// decoding state (its touch protocol, its contact, the keys it holds). Devices that share a pointer
// (a touch screen and mice) share its PointerState and its sink. After the kernel's buffer of a
// device overflowed (SYN_DROPPED), the device's state is read back (readDeviceState) so that no
// press or release is lost. A device that vanishes (ENODEV, end of file, or poll's hang-up without
// input) is handed to deviceGone(), whose owner unregisters and closes it, so the loop never spins
// on it. The device table (input/evdev.h) builds on this.
#pragma once

#include "input/decoder.h"
#include "input/reader.h"
#include "lumo/msgloop.h"

#include <map>

class Mouse;

// Where decoded input goes.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void onKey(const KeyInput& key) = 0;
    virtual void onPoint(const PointInput& point) = 0;
};

// The sink into the layer. A key goes to the key translator (which delivers virtual keys with
// GuiRT::deliverKeyEvent); a point goes to Mouse::addPoint on `pointer`, cut to 16 bits, and a
// mouse's point moves the cursor there.
class LayerSink : public InputSink {
public:
    using KeyTranslator = void (*)(const KeyInput& key);

    LayerSink(Mouse& pointer, KeyTranslator translator) : m_pointer(pointer), m_translator(translator) {}
    void onKey(const KeyInput& key) override { m_translator(key); }
    void onPoint(const PointInput& point) override;

private:
    Mouse& m_pointer;
    KeyTranslator m_translator;
};

// What an evdev device holds now, as the kernel's state queries give it (EVIOCGKEY, EVIOCGABS,
// EVIOCGMTSLOTS); a query that fails leaves its part empty.
DeviceSnapshot readDeviceState(int fd, TouchProtocol touch);

class InputSource : public EventHandler {
public:
    InputSource(InputSink& sink, PointerState& pointer) : m_sink(sink), m_pointer(pointer) {}
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // `fd` is decoded from now on as a device of this kind, from a fresh state; a descriptor never
    // added is decoded as a device without a touch screen.
    void addDevice(int fd, TouchProtocol touch);
    // Forgets `fd`'s state (its descriptor closes).
    void removeDevice(int fd);

    // One read of `fd`: its records decoded and handed to the sink in order. Nothing there (EAGAIN)
    // or another error loses only this read; a vanished device goes to deviceGone().
    int onRead(int fd) override;
    void onHangup(int fd, short revents) override;

protected:
    // `fd`'s device is gone: stop watching it (the loop may have let go already) and close it.
    virtual void deviceGone(int fd) = 0;

private:
    InputSink& m_sink;
    PointerState& m_pointer;
    std::map<int, DeviceState> m_devices;
    std::vector<InputRecord> m_records;
    std::vector<InputAction> m_actions;
};
