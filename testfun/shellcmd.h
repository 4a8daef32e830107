// Shell commands of the device tests. A command keeps its text; its system paths (also behind a
// redirection) resolve under the device root (devroot::command), tools named without a path come
// from PATH.
#pragma once

#include <cstddef>
#include <string>

namespace shellcmd {

// Runs `text` through the system shell and waits for its end; the status as system() gives it.
int run(const char* text);

// Runs `text` through the system shell and reads what it writes, up to `limit` bytes, into
// `output`; with `withErrors` its standard error joins its standard output. False when the
// shell cannot be started.
bool capture(const char* text, size_t limit, std::string& output, bool withErrors = false);

}  // namespace shellcmd
