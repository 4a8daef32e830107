/*
 * Forwards the cursor calls to the Screen of the GuiRT instance and keeps no state of its own.
 */
#include "lumo/cursor.h"

#include "lumo/guirt.h"
#include "lumo/image.h"
#include "lumo/screen.h"

#include <memory>

namespace {
// Looked up on each call, so the GuiRT instance must exist before the cursor is used.
Screen& screen() { return GuiRT::instance()->screen(); }
}  // namespace

int Cursor::create(const char* path, Color colorKey)
{
    std::unique_ptr<Bitmap> picture(ImageMan::load(path));
    if (!picture) return -1;
    // The screen takes ownership here, whereas a picture given to changeCursorBmp stays the
    // caller's.
    screen().takeCursorPicture(std::move(picture), colorKey);
    return 0;
}

void Cursor::setPos(int x, int y) { screen().setCursorPos(x, y); }

void Cursor::moveTo(int x, int y) { setPos(x, y); }

void Cursor::setVisible(bool visible) { screen().setCursorVisible(visible); }

void Cursor::changeCursorBmp(const Bitmap* picture, Color colorKey) { screen().setCursorPicture(picture, colorKey); }
