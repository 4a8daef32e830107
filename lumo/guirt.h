// The GUI runtime: the display, the screen, the windows and the message loop. One per process,
// constructed first and destroyed last; reached with GuiRT::instance().
//
// Environment: KIOSKER_DISPLAY chooses the display (see display.h); KIOSKER_SNAPSHOT names a PNG
// file that receives the screen on SIGUSR1 and when the runtime ends.
//
// SIGTERM (init at power-off) and SIGINT end the loop, so that the display is given back: a killed
// program would leave the text console in graphics mode.
#pragma once

#include "lumo/display/backend.h"
#include "lumo/msgloop.h"

#include <memory>
#include <string>

class Desktop;
class Screen;

class GuiRT {
public:
    GuiRT();
    ~GuiRT();
    GuiRT(const GuiRT&) = delete;
    GuiRT& operator=(const GuiRT&) = delete;

    static GuiRT* instance();
    // Opens the display that KIOSKER_DISPLAY names and brings up the screen. 0, or -1 when the
    // display cannot be opened (the reason is printed): nothing runs on a screen nobody sees.
    int init();
    // The same on a display the caller opened (tests, benchmarks). -1 for none.
    int init(std::unique_ptr<DisplayBackend> display);
    bool isUp() const { return m_screen != nullptr; }

    // Queues a key message for the focused window: flags 0 down, 1 up.
    int deliverKeyEvent(int key, unsigned flags);

    MsgLoop& msgLoop() { return m_loop; }
    Screen& screen() { return *m_screen; }
    Desktop& desktop() { return *m_desktop; }

    // Writes the snapshot that SIGUSR1 asked for, if it did; true when one was written.
    bool takeRequestedSnapshot();
    // The signal that asked the program to end since the last call (printed), or 0.
    int takeEndSignal();

private:
    MsgLoop m_loop;
    std::unique_ptr<Screen> m_screen;
    std::unique_ptr<Desktop> m_desktop;
    std::string m_snapshotPath;
};
