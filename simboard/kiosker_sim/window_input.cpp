/*
 * Passes window events on to the simulated board, translating some function keys on the way; F9 is
 * consumed here and does not reach the board as a key.
 */
#include "simboard/kiosker_sim/window_input.h"

#include "lumo/guiapp.h"

#include <linux/input.h>

int boardKeyOf(int linuxKeyCode)
{
    switch (linuxKeyCode) {
    case KEY_F5: return KEY_BACK;
    case KEY_F6: return KEY_VOLUMEDOWN;
    case KEY_F7: return KEY_VOLUMEUP;
    case KEY_F8: return KEY_MENU;
    default: return linuxKeyCode;
    }
}

void WindowInput::onPointer(int x, int y, bool buttonDown) { m_board.pointer(x, y, buttonDown); }

void WindowInput::onKey(int linuxKeyCode, bool down)
{
    if (linuxKeyCode == KEY_F9) {
        // Only the press toggles the mouse; the release would undo it.
        if (down) m_board.plugMouse(!m_board.mousePlugged());
        return;
    }
    m_board.key(boardKeyOf(linuxKeyCode), down);
}

void WindowInput::onClose()
{
    if (GuiApp* app = theGuiApp()) app->exit(0);
}
