// The device root. Every absolute path of the system that names a device, a driver file or a
// system file resolves under the directory that KIOSKER_ROOT names (unset or empty: "/"), so that
// the programs run against a simulated board or a test's temporary tree as they run on the device.
// Paths relative to the working directory stay as they are.
#pragma once

#include <string>

namespace devroot {

// "/dev/fb0" -> "$KIOSKER_ROOT/dev/fb0"; a relative path is returned unchanged.
std::string path(const char* systemPath);

// Quotes a word for the system shell: 'it'\''s' style, safe for any bytes.
std::string shellQuote(const std::string& word);

// A shell command keeps its text; every blank-separated word that starts with '/', or with a
// redirection ('<', '>', '>>', '2>') followed by '/', is taken as a system path, resolved under the
// device root and shell-quoted. Tools named without a path come from PATH.
// "rm /tmp/autorun_msg.dat" -> "rm '/root-dir/tmp/autorun_msg.dat'";
// "lsmod >/lsmod.txt" -> "lsmod >'/root-dir/lsmod.txt'".
std::string command(const std::string& text);

}  // namespace devroot
