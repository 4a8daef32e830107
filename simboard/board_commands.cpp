/*
 * Turns a line of text into a Command value and a key name into its code; running the command is
 * the caller's work. parseCommand splits the line at white space, chooses the kind by the first
 * word and checks the arguments through number(), press() and keyCode(). When it returns false,
 * `command` may already be partly filled, so use it only after true. Nothing is kept from one call
 * to the next.
 */
#include "simboard/board_commands.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

namespace simboard {

namespace {

struct KeyName {
    const char* name;
    int code;
};

// Every key and button of <linux/input-event-codes.h>, ordered by name.
const KeyName s_keyNames[] = {
#include "key_names.inc"
};

constexpr int kMaxKeyCode = 0x2ff;  // KEY_MAX

// Base 0 lets strtol take decimal, hexadecimal and octal: "139" and "0x8b" both give 139, "010"
// gives 8. The empty word needs its own check, since strtol would end at its terminator and look
// like a good 0. The range check also refuses strtol's overflow results and keeps the cast to int
// exact; `value` changes only on success.
bool number(const std::string& word, int& value)
{
    if (word.empty()) return false;
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 0);
    if (*end != '\0' || parsed < -100000 || parsed > 100000) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool press(const std::string& word, Command::Press& value)
{
    if (word == "down") value = Command::Down;
    else if (word == "up") value = Command::Up;
    else return false;
    return true;
}

}  // namespace

int keyCode(const std::string& name)
{
    int code;
    // A word that reads as a number is not looked up as a name: "139" gives 139, "-5" and "0x300"
    // give -1.
    if (number(name, code)) return code >= 0 && code <= kMaxKeyCode ? code : -1;
    // The binary search relies on the table being in the byte order of std::string's comparison;
    // an entry out of place could be missed.
    auto found = std::lower_bound(std::begin(s_keyNames), std::end(s_keyNames), name,
                                  [](const KeyName& entry, const std::string& wanted) { return entry.name < wanted; });
    return found != std::end(s_keyNames) && name == found->name ? found->code : -1;
}

bool parseCommand(const std::string& line, Command& command, std::string& error)
{
    std::istringstream in(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    command = Command{};
    // Blank lines and comments succeed with the kind Nothing set by the reset above.
    if (words.empty() || words[0][0] == '#') return true;
    const std::string& verb = words[0];
    const size_t args = words.size() - 1;
    auto fail = [&](const char* usage) {
        error = "\"" + line + "\": " + usage;
        return false;
    };

    if (verb == "touch") {
        command.kind = Command::Touch;
        if (args != 2 || !number(words[1], command.x) || !number(words[2], command.y)) return fail("touch X Y");
    } else if (verb == "lift") {
        command.kind = Command::Lift;
        if (args != 0) return fail("lift");
    } else if (verb == "tap") {
        command.kind = Command::Tap;
        command.ms = kDefaultTapMs;
        if ((args != 2 && args != 3) || !number(words[1], command.x) || !number(words[2], command.y) ||
            (args == 3 && (!number(words[3], command.ms) || command.ms < 0)))
            return fail("tap X Y [MS]");
    } else if (verb == "key") {
        command.kind = Command::Key;
        // The count is tested first, so words[1] exists when keyCode() reads it. Without a second
        // argument `press` stays Stroke.
        if (args < 1 || args > 2 || (command.code = keyCode(words[1])) < 0 ||
            (args == 2 && !press(words[2], command.press)))
            return fail("key NAME [down|up], NAME a Linux key name (KEY_MENU) or code");
    } else if (verb == "plug" || verb == "unplug") {
        command.kind = verb == "plug" ? Command::PlugMouse : Command::UnplugMouse;
        if (args != 1 || words[1] != "mouse") return fail("plug mouse, unplug mouse");
    } else if (verb == "mouse") {
        if (args == 1 && press(words[1], command.press)) {
            command.kind = Command::MouseButton;
        } else {
            command.kind = Command::MouseMove;
            if (args != 2 || !number(words[1], command.x) || !number(words[2], command.y))
                return fail("mouse DX DY, mouse down, mouse up");
        }
    } else if (verb == "fault" || verb == "mend") {
        command.kind = verb == "fault" ? Command::SetFault : Command::MendFault;
        if (args != 1) return fail("fault NAME, mend NAME, mend all");
        // The name is not checked here, so an unknown fault or "all" parses well and is left to
        // whoever runs the command.
        command.text = words[1];
    } else if (verb == "wait") {
        command.kind = Command::Wait;
        if (args != 1 || !number(words[1], command.ms) || command.ms < 0) return fail("wait MS");
    } else if (verb == "echo") {
        command.kind = Command::Echo;
        // The text comes from the line, not from the split words, so blanks inside it survive:
        // "echo a  b" gives "a  b".
        size_t start = line.find("echo") + 4;
        start = line.find_first_not_of(" \t", start);
        command.text = start == std::string::npos ? "" : line.substr(start);
    } else {
        return fail("no such command; there are touch, lift, tap, key, plug, unplug, mouse, fault, mend, wait, echo");
    }
    return true;
}

}  // namespace simboard
