// The desktop window's input, handed to the simulated board: the pointer is a finger on the touch
// screen while its button is held, keys go to the board's keys and keyboard as Linux key codes
// (the program's key maps make of them what the device does), and closing the window ends the
// program with status 0. A PC keyboard lacks the board's own keys and a USB port, so some function
// keys stand in for them:
//   F5 Back, F6 Volume down, F7 Volume up, F8 Menu (the board's keys)
//   F9 plugs the USB mouse in, or pulls it out
#pragma once

#include "lumo/display/backend.h"
#include "simboard/board.h"

class WindowInput : public DisplayInputHandler {
public:
    explicit WindowInput(simboard::SimulatedBoard& board) : m_board(board) {}

    void onPointer(int x, int y, bool buttonDown) override;
    void onKey(int linuxKeyCode, bool down) override;
    void onClose() override;

private:
    simboard::SimulatedBoard& m_board;
};

// The board's key that a window key stands for, or the key itself.
int boardKeyOf(int linuxKeyCode);
