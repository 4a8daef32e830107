// The board's control channel: one command a line, as a script or a test writes them to drive the
// board without a window. Parsing is a plain function over the text.
//
//   touch X Y          a finger on the screen at X, Y (screen pixels), or moved there
//   lift               the finger leaves the screen
//   tap X Y [MS]       touch, held MS milliseconds (150 unless given), lift
//   key NAME [down|up] a key pressed and released, or only pressed or released: a Linux key name
//                      (KEY_MENU, BTN_LEFT) or code (139)
//   plug mouse         the USB mouse is plugged in / pulled out, with the kernel's device events
//   unplug mouse
//   mouse DX DY        the plugged mouse moves
//   mouse down|up      its left button
//   fault NAME         a fault of the board (board_faults.h) is set / mended; "mend all" mends all
//   mend NAME
//   wait MS            the next command waits MS milliseconds
//   echo TEXT          prints TEXT: everything written before it has been done
//
// Blank lines and lines starting with '#' do nothing.
#pragma once

#include <string>

namespace simboard {

struct Command {
    enum Kind {
        Nothing,
        Touch,
        Lift,
        Tap,
        Key,
        PlugMouse,
        UnplugMouse,
        MouseMove,
        MouseButton,
        SetFault,
        MendFault,
        Wait,
        Echo,
    };
    Kind kind = Nothing;
    int x = 0;  // touch and tap: the point; mouse: the motion
    int y = 0;
    int ms = 0;      // tap: how long the finger stays; wait
    int code = 0;    // key
    enum Press { Stroke, Down, Up };
    Press press = Stroke;  // key, mouse button (Down or Up)
    std::string text;      // fault name, echo text
};

constexpr int kDefaultTapMs = 150;

// False, with the reason in `error`, when `line` is no command.
bool parseCommand(const std::string& line, Command& command, std::string& error);

// The code of a Linux key or button name ("KEY_MENU"), or of a number; -1 for neither.
int keyCode(const std::string& name);

}  // namespace simboard
