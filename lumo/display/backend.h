// Display backends: where the screen's pixels go, and the program's table from which
// KIOSKER_DISPLAY chooses. Each backend is a build target of its own (lumo/display/CMakeLists.txt)
// that joins a program's table only when that table names it, so that a desktop backend's
// dependency never reaches the device's program.
#pragma once

#include "lumo/bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Writes `area` of `frame`, the whole screen in RGB565 (width() x height()), to the display.
    virtual void flush(const Bitmap& frame, const Rect& area) = 0;
    // The changed areas of a step are all written: a backend that presents whole frames (a window
    // on a desktop) does it here, once per step.
    virtual void endFrame() = 0;
};

// What a display that is also an input device (a window on a desktop) hands on: the pointer in
// screen coordinates with its button, keys as Linux key codes (<linux/input-event-codes.h>), and the
// window being closed. The simulated board installs one that feeds its simulated input devices, so
// that the program's own input layer reads them as it reads the device's; without one, input is
// dropped and closing the window ends the program with status 0.
class DisplayInputHandler {
public:
    virtual ~DisplayInputHandler() = default;
    virtual void onPointer(int x, int y, bool buttonDown) = 0;
    virtual void onKey(int linuxKeyCode, bool down) = 0;
    virtual void onClose() = 0;
};

// The handler in use (null: none), for backends that take input.
DisplayInputHandler* displayInputHandler();
// Installs `handler` (null: none) and returns the one it replaces.
DisplayInputHandler* setDisplayInputHandler(DisplayInputHandler* handler);

// One kind of display: its name in KIOSKER_DISPLAY ("name" or "name:options") and how to open it.
// `options` is the text after the colon, empty when there is none. Null, with a reason in `error`,
// when it cannot be opened.
struct DisplayBackendType {
    const char* name;
    std::unique_ptr<DisplayBackend> (*open)(const std::string& options, std::string& error);
};

// The largest screen any backend accepts, in pixels (a frame of 32 MiB), and in either side.
constexpr int64_t kMaxScreenPixels = int64_t(4096) * 4096;
constexpr int64_t kMaxScreenSide = 8192;

// The backends of this program, the default first (lumo/display/table.cpp).
const std::vector<const DisplayBackendType*>& displayBackends();
