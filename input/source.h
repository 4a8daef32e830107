// An input source: the shape every input device of kiosker takes.
//
//   descriptor --readRecords--> InputRecord[] --decodeInput--> InputAction[] --InputSink--> the layer
//   (reader.h: whole records,     (decoder.h: pure, with the      (LayerSink: keys through a key map to
//    64 a read, EINTR, EAGAIN,      PointerState that outlives     GuiRT::deliverKeyEvent, points to
//    ENODEV and end of file)        one read)                      Mouse::addPoint)
//
// InputSource ties the three to one descriptor on the message loop. It owns the descriptor: a device
// that vanishes (ENODEV, end of file, or poll's hang-up without input) is unregistered and closed,
// so the loop never spins on it. Devices that share a pointer (a touch screen and mice) share one
// PointerState and one sink. Finding devices, key maps, touch filters and hot-plug build on this.
#pragma once

#include "input/decoder.h"
#include "input/reader.h"
#include "lumo/msgloop.h"

class Mouse;

// Where decoded input goes.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void onKey(const KeyInput& key) = 0;
    virtual void onPoint(const PointInput& point) = 0;
};

// The sink into the layer. A key becomes the virtual key that the key map gives (0: none, dropped)
// for GuiRT::deliverKeyEvent, flags 0 for a press or an auto-repeat and 1 for a release; a point goes
// to Mouse::addPoint on `pointer`, cut to 16 bits, and a mouse's point moves the cursor there.
class LayerSink : public InputSink {
public:
    using KeyMap = int (*)(const KeyInput& key);

    LayerSink(Mouse& pointer, KeyMap keyMap) : m_pointer(pointer), m_keyMap(keyMap) {}
    void onKey(const KeyInput& key) override;
    void onPoint(const PointInput& point) override;

private:
    Mouse& m_pointer;
    KeyMap m_keyMap;
};

class InputSource : public EventHandler {
public:
    InputSource(InputSink& sink, PointerState& pointer) : m_sink(sink), m_pointer(pointer) {}
    ~InputSource() override { close(); }
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // Takes `fd` (opened through the kernel seam, non-blocking) and watches it on the application's
    // loop. 0, or -1 (and `fd` closed) when it cannot be watched. An earlier descriptor is closed.
    int open(int fd);
    // Stops watching and closes the descriptor; nothing when there is none.
    void close();
    int fd() const { return m_fd; }

    // One read: its records decoded and handed to the sink in order.
    int onRead(int fd) override;
    void onHangup(int fd, short revents) override;

private:
    InputSink& m_sink;
    PointerState& m_pointer;
    int m_fd = -1;
    std::vector<InputRecord> m_records;
    std::vector<InputAction> m_actions;
};
