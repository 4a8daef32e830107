#include "shell/startup.h"

#include "input/evdev.h"
#include "input/qornetlink.h"
#include "lumo/debug.h"
#include "lumo/guirt.h"
#include "platform/programoptions.h"
#include "quicktest/quicktestwnd.h"
#include "shell/qorcursor.h"
#include "shell/qorguiapp.h"
#include "shell/qornotifier.h"
#include "update/updatewnd.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kUsage =
    "Usage: kiosker STARTUP_TYPE\n"
    "  6  the factory quick test\n"
    "  7  the update progress screen, driven by datagrams on /tmp/autorun_msg.dat (kiosker-msg)\n"
    "Any other startup type shows no screen. kiosker --help, kiosker --version: this text, the version.\n";

}  // namespace

int kioskerMain(int argc, char** argv)
{
    // Answered before anything of the screen or the devices is touched.
    const int optionStatus = answerProgramOptions(argc, argv, "kiosker", kUsage);
    if (optionStatus >= 0) return optionStatus;
    if (argc <= 1) {
        std::puts("ERROR: application parameter error!");
        return 0;
    }
    // A second kiosker leaves the first one's screen and channel alone.
    if (QorNotifier::channelTaken()) return 1;
    install_sigchk();
    GuiRT runtime;
    // A screen that nobody sees must not pass for a running one (a quick test on the device).
    if (runtime.init() != 0) return 1;
    QorCursor::init();
    QorGuiApp app;
    app.init("kiosker");
    // In every mode; without the channel nothing can drive the screens.
    if (QorNotifier::init() != 0) return 1;

    int startupType = std::atoi(argv[1]);
    std::printf("[--I] receive startup type=%d \n", startupType);
    if (startupType == 7) {
        UpdateWnd* updateWnd = new UpdateWnd;  // the layer's from create() on (wnd.h)
        updateWnd->create();
        updateWnd->showWindow(true);
    } else if (startupType == 6) {
        // The input devices come first: the quick test is driven with them.
        QorNetlink::init();
        initEventTouchScreen();
        // Runs until the device is switched off: nothing here ends the loop.
        QuickTestWnd* quickTestWnd = new QuickTestWnd;  // the layer's from create() on
        quickTestWnd->create();
        quickTestWnd->showWindow(true);
    }

    // 0, or 128 + the signal that ended the loop: the caller sees that the program was stopped.
    int status = app.run();
    app.term();
    if (startupType == 6) {
        closeEventTouchScreen();
        QorNetlink::term();
    }
    return status;
}
