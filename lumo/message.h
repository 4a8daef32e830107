// The layer's message record and its message ids.
#pragma once

#include <cstdint>

class WndBase;

struct LUMOMessage {
    // Null: the layer chooses the window (keys: the focused one; pointer: the one under the point).
    WndBase* target = nullptr;
    int id = 0;
    int param1 = 0;
    int param2 = 0;
    char* text = nullptr;
    // The last word; posted notifications carry their sender here.
    intptr_t data = 0;
};

enum MessageId : int {
    MSG_KEYDOWN = 4,       // param1 key, param2 flags
    MSG_KEYUP = 5,         // param1 key, param2 flags
    MSG_CHAR = 9,          // param1 character
    MSG_COMMAND = 0xF,     // param1 command id, delivered to onCommand
    MSG_POINTER = 0x11,    // param1 x | y << 16 in screen coordinates, param2 a MouseKind
    MSG_AUTORUN = 0x2003,  // reports of the autorun channel and of finished tests
    MSG_NOTIFY = 0x1001,   // the layer's own: a posted notification (param1 code, param2 param, data sender)
};

// Kinds of pointer events, as onMouseEvent receives them.
enum MouseKind : unsigned {
    MOUSE_RELEASE = 1,
    MOUSE_PRESS = 2,
    MOUSE_MOVE = 0x10,
};

// Takes a message's text (null when it has none): the caller then owns it and frees it, and the
// layer, which frees what no handler took once the message is dispatched, leaves it alone.
inline char* takeMessageText(LUMOMessage& msg)
{
    char* text = msg.text;
    msg.text = nullptr;
    return text;
}

// The notification a window sends its parent when it is clicked.
constexpr int NOTIFY_CLICKED = 0x20;

inline int packPoint(int x, int y) { return static_cast<int>((x & 0xffff) | (static_cast<uint32_t>(y & 0xffff) << 16)); }
inline int pointX(int packed) { return static_cast<int16_t>(packed & 0xffff); }
inline int pointY(int packed) { return static_cast<int16_t>((static_cast<uint32_t>(packed) >> 16) & 0xffff); }
