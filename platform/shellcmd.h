// Shell commands of the device tests. A command keeps its text; its system paths (also behind a
// redirection) resolve under the device root (devroot::command), tools named without a path come
// from PATH.
//
// Every command has a time limit: the program runs on one thread, and a command that never ends
// (a DHCP client that retries for ever, a tool that hangs on its device) would hold the screen for
// good. A command still running at its limit is ended with its whole process group (SIGTERM, then
// SIGKILL a second later), and "[Shell] "<text>" did not end within N ms: ended" is printed.
#pragma once

#include <cstddef>
#include <string>

namespace shellcmd {

// What run() gives for a command that was ended at its limit.
constexpr int TIMED_OUT = -2;

// Limits, in milliseconds: a command that does its work at once, and the DHCP client and the WiFi
// scan, which wait for answers from outside.
constexpr int kQuickMs = 10000;
constexpr int kDhcpMs = 15000;
constexpr int kScanMs = 20000;

// Runs `text` through the system shell and waits for its end, at most `limitMs`; the status as
// system() gives it, -1 when the shell cannot be started, TIMED_OUT.
int run(const char* text, int limitMs);

// Runs `text` through the system shell and reads what it writes, up to `limit` bytes, into
// `output`; with `withErrors` its standard error joins its standard output. The status as run()
// gives it.
int capture(const char* text, size_t limit, std::string& output, bool withErrors, int limitMs);

}  // namespace shellcmd
