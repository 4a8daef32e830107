// The control channel's lines as a script writes them: what each one asks of the board, and the
// reason a line that is no command is refused.
#include "simboard/board_commands.h"

#include <gtest/gtest.h>

#include <linux/input.h>

using simboard::Command;
using simboard::keyCode;
using simboard::parseCommand;

namespace {

// Runs parseCommand over two tables, one of accepted lines and one of refused lines, and then
// checks keyCode by itself. A Parsed row holds a line and the value expected in each field of the
// Command made from it. Fields that a command does not use are expected at zero, Stroke or empty
// text, so a value stored in the wrong field fails the row. A refused line must leave an error
// that holds both a usage text and the line itself.
struct Parsed {
    const char* line;
    Command::Kind kind;
    int x, y, ms, code;
    Command::Press press;
    const char* text;
};

TEST(BoardCommands, LinesAreParsedIntoCommands)
{
    // A tap without a third number lasts kDefaultTapMs, while an explicit 0 stays 0. Key codes may
    // be given as numbers (115 is KEY_VOLUMEUP) and numbers may be hexadecimal (0x10 is 16). Echo
    // drops the blanks before its text, and empty or # lines succeed as Nothing.
    const Parsed cases[] = {
        {"touch 50 430", Command::Touch, 50, 430, 0, 0, Command::Stroke, ""},
        {"  lift  ", Command::Lift, 0, 0, 0, 0, Command::Stroke, ""},
        {"tap 347 288", Command::Tap, 347, 288, simboard::kDefaultTapMs, 0, Command::Stroke, ""},
        {"tap 1 2 0", Command::Tap, 1, 2, 0, 0, Command::Stroke, ""},
        {"key KEY_MENU", Command::Key, 0, 0, 0, KEY_MENU, Command::Stroke, ""},
        {"key KEY_BACK down", Command::Key, 0, 0, 0, KEY_BACK, Command::Down, ""},
        {"key 115 up", Command::Key, 0, 0, 0, KEY_VOLUMEUP, Command::Up, ""},
        {"key BTN_LEFT", Command::Key, 0, 0, 0, BTN_LEFT, Command::Stroke, ""},
        {"plug mouse", Command::PlugMouse, 0, 0, 0, 0, Command::Stroke, ""},
        {"unplug mouse", Command::UnplugMouse, 0, 0, 0, 0, Command::Stroke, ""},
        {"mouse -5 12", Command::MouseMove, -5, 12, 0, 0, Command::Stroke, ""},
        {"mouse down", Command::MouseButton, 0, 0, 0, 0, Command::Down, ""},
        {"fault nand_missing", Command::SetFault, 0, 0, 0, 0, Command::Stroke, "nand_missing"},
        {"mend all", Command::MendFault, 0, 0, 0, 0, Command::Stroke, "all"},
        {"wait 0x10", Command::Wait, 0, 0, 16, 0, Command::Stroke, ""},
        {"echo  two words here", Command::Echo, 0, 0, 0, 0, Command::Stroke, "two words here"},
        {"", Command::Nothing, 0, 0, 0, 0, Command::Stroke, ""},
        {"# tap 1 1", Command::Nothing, 0, 0, 0, 0, Command::Stroke, ""},
    };
    for (const Parsed& c : cases) {
        // A new Command for each row keeps values of the line before from passing as parsed ones.
        Command command;
        std::string error;
        // A refused line ends the test here, because the fields below would then mean nothing.
        ASSERT_TRUE(parseCommand(c.line, command, error)) << c.line << ": " << error;
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.x, c.x) << c.line;
        EXPECT_EQ(command.y, c.y) << c.line;
        EXPECT_EQ(command.ms, c.ms) << c.line;
        EXPECT_EQ(command.code, c.code) << c.line;
        EXPECT_EQ(command.press, c.press) << c.line;
        EXPECT_EQ(command.text, c.text) << c.line;
    }
}

TEST(BoardCommands, MalformedLinesAreRefusedWithTheirUsage)
{
    // The second text is a part that the error must contain. 768 is one above KEY_MAX, 99999999999
    // does not fit a 32-bit int, and a negative time is refused although mouse takes negative
    // distances.
    const std::pair<const char*, const char*> cases[] = {
        {"touch 50", "touch X Y"},
        {"touch 50 x", "touch X Y"},
        {"lift now", "lift"},
        {"tap 1 2 -3", "tap X Y [MS]"},
        {"key KEY_NOSUCH", "key NAME"},
        {"key 768", "key NAME"},
        {"key KEY_A sideways", "key NAME"},
        {"plug keyboard", "plug mouse"},
        {"mouse left", "mouse DX DY"},
        {"fault", "fault NAME"},
        {"wait -1", "wait MS"},
        {"wait 99999999999", "wait MS"},
        {"jump 1 2", "no such command"},
    };
    for (const auto& [line, usage] : cases) {
        Command command;
        std::string error;
        EXPECT_FALSE(parseCommand(line, command, error)) << line;
        EXPECT_NE(error.find(usage), std::string::npos) << line << ": " << error;
        EXPECT_NE(error.find(line), std::string::npos) << error;
    }
}

TEST(BoardCommands, KeyNamesAreTheKernels)
{
    EXPECT_EQ(keyCode("KEY_ESC"), KEY_ESC);
    EXPECT_EQ(keyCode("KEY_VOLUMEDOWN"), KEY_VOLUMEDOWN);
    EXPECT_EQ(keyCode("KEY_MICMUTE"), KEY_MICMUTE);
    EXPECT_EQ(keyCode("BTN_RIGHT"), BTN_RIGHT);
    // 0 is a valid code, so a caller has to test for -1 and not for zero.
    EXPECT_EQ(keyCode("0"), 0);
    EXPECT_EQ(keyCode("KEY_"), -1);
    EXPECT_EQ(keyCode("key_esc"), -1);
    EXPECT_EQ(keyCode("-1"), -1);
}

}  // namespace
