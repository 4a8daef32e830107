#include "shell/qorcursor.h"

#include "input/listeners.h"
#include "lumo/cursor.h"
#include "lumo/display.h"
#include "lumo/guirt.h"
#include "lumo/image.h"
#include "lumo/screen.h"

#include <memory>

namespace {

constexpr Color kPointerKey = 0xf33a;
constexpr Color kBusyKey = 0x7119;
constexpr char kBusyPath[] = "res/cursor_busy.bmp";
constexpr char kPointerPath[] = "res/cursor_pointer.bmp";
constexpr char kPointerBusyPath[] = "res/cursor_pointer_busy.bmp";

// A picture that cannot be loaded stays null and is shown as no picture.
std::unique_ptr<Bitmap> s_busy;
std::unique_ptr<Bitmap> s_pointer;
std::unique_ptr<Bitmap> s_pointerBusy;
cursor_status s_status = CURSOR_NORMAL;
bool s_pointerMode = false;

void moveToCentre() { Cursor::moveTo(Display::getParam(Display::WIDTH) / 2, Display::getParam(Display::HEIGHT) / 2); }

// A rescan of the input devices hides the cursor (touch mode), and shows the arrow when it finds a
// relative pointer device.
class FollowsPointerDevices : public InputListener {
public:
    void scanStarted() override
    {
        QorCursor::setType(false);
        QorCursor::setStatus(CURSOR_NORMAL);
    }
    void pointerDeviceFound() override
    {
        QorCursor::setType(true);
        QorCursor::setStatus(CURSOR_NORMAL);
    }
};

FollowsPointerDevices s_followsDevices;

}  // namespace

int QorCursor::init()
{
    term();
    addInputListener(&s_followsDevices);
    s_busy.reset(ImageMan::load(kBusyPath));
    s_pointer.reset(ImageMan::load(kPointerPath));
    s_pointerBusy.reset(ImageMan::load(kPointerBusyPath));
    if (Cursor::create(kBusyPath, kBusyKey) == 0) moveToCentre();
    refreshBmp(s_status, s_pointerMode);
    setStatus(s_status);
    return 0;
}

int QorCursor::term()
{
    removeInputListener(&s_followsDevices);
    // The screen must not keep showing a picture that goes away.
    GuiRT* rt = GuiRT::instance();
    if (rt && rt->isUp()) {
        const Bitmap* shown = rt->screen().cursorPicture();
        if (shown && (shown == s_busy.get() || shown == s_pointer.get() || shown == s_pointerBusy.get()))
            Cursor::changeCursorBmp(nullptr, 0);
    }
    s_busy.reset();
    s_pointer.reset();
    s_pointerBusy.reset();
    return 0;
}

int QorCursor::setType(bool pointerMode)
{
    s_pointerMode = pointerMode;
    refreshBmp(s_status, pointerMode);
    if (!pointerMode) moveToCentre();
    return 0;
}

int QorCursor::setStatus(cursor_status status)
{
    // Compares with the old status, so s_status may only be updated afterwards.
    if (status != s_status) refreshBmp(status, s_pointerMode);
    Cursor::setVisible(s_pointerMode || status == CURSOR_BUSY);
    s_status = status;
    return 0;
}

void QorCursor::refreshBmp(cursor_status status, bool pointerMode)
{
    const bool busy = status == CURSOR_BUSY;
    // With neither pointer mode nor a busy status the last picture stays in place; setStatus hides
    // the cursor in that case.
    if (pointerMode)
        Cursor::changeCursorBmp(busy ? s_pointerBusy.get() : s_pointer.get(), kPointerKey);
    else if (busy)
        Cursor::changeCursorBmp(s_busy.get(), kBusyKey);
}
