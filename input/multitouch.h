// A second touch reader of its own record format: 8 bytes a point, little-endian pressure, x, y and a
// word not used. Points pass a filter, and a pressure above the threshold counts as pressed. Nothing
// in the program opens one; it is there for touch drivers that speak this format.
#pragma once

#include "lumo/mouse.h"
#include "lumo/msgloop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kTsRecordSize = 8;

// The points of the whole records in `length` bytes; a trailing part of a record is dropped.
void decodeTsRecords(const uint8_t* bytes, size_t length, std::vector<MousePoint>& out);

class MultiTouchScreen : public Mouse {
public:
    // True drops the point.
    using FilterFunc = bool (*)(MousePoint& point);

    MultiTouchScreen() = default;
    // Closes the device; after the runtime has gone there is no loop left to leave.
    ~MultiTouchScreen() override;
    MultiTouchScreen(const MultiTouchScreen&) = delete;
    MultiTouchScreen& operator=(const MultiTouchScreen&) = delete;

    // The process's one touch screen of this kind.
    static MultiTouchScreen* getTs();

    // Opens the node `path` (a system path, under the device root) read-only and watches it; a node
    // opened before is closed first. 0, or -1 with "Cannot open <path>, error = <reason>.".
    int open(const char* path) override;
    void close();
    // Installs `func` (null: none) and returns the one it replaces.
    FilterFunc filter(FilterFunc func);
    // Drops a point that the filter rejects, else adds it, pressed when its pressure is above the
    // threshold.
    void deliverMousePoint(MousePoint& point);
    int fd() const { return m_fd; }

private:
    class TsReadHandler : public EventHandler {
    public:
        explicit TsReadHandler(MultiTouchScreen& ts) : m_ts(ts) {}
        // Reads what is there, a bounded number of times, so a device that never runs dry cannot
        // hold the loop; a device that vanished is closed.
        int onRead(int fd) override;
        void onHangup(int fd, short revents) override;

    private:
        MultiTouchScreen& m_ts;
    };

    FilterFunc m_filterFunc = nullptr;
    int m_pressureThreshold = 200;
    int m_fd = -1;
    TsReadHandler m_handler{*this};
};
