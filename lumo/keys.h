// Virtual key codes: the values that GuiRT::deliverKeyEvent takes and onKeydown receives.
// Printable ASCII characters are their own codes; 9 is tab.
#pragma once

enum VirtualKey : int {
    VK_Select = 1,
    VK_Menu = 2,
    VK_Home = 3,
    VK_Back = 8,
    VK_Escape = 27,
    VK_Right = 28,
    VK_Left = 29,
    VK_Up = 30,
    VK_Down = 31,
    VK_Power = 129,
    VK_Sleep = 130,
    VK_VolUp = 132,
    VK_VolDown = 133,
    VK_Previous = 134,
    VK_Next = 135,
    VK_Mute = 136,
    VK_PlayPause = 138,
    VK_Stop = 139,
    VK_PrtScr = 140,
};

// Flags of deliverKeyEvent. (Not KEY_DOWN and KEY_UP: <linux/input.h> names keys so.)
enum KeyFlags : unsigned {
    KEYFLAG_DOWN = 0,
    KEYFLAG_UP = 1,
};
