// Diagnostics that must work anywhere, signal handlers included.
#pragma once

// Writes a printf-style line to standard output with one write(2), without the C library's
// buffers: safe in a signal handler. Understands %d %i %u %x %p %s %c and %%, without widths.
void do_log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs handlers for the fatal signals (segmentation and bus faults, illegal instructions,
// arithmetic errors, aborts) that print the signal and a backtrace and run the emergency cleanup
// before the process dies as it would have; and ignores SIGPIPE, so that a vanished peer is an
// error result, not an end.
void install_sigchk();

// What must be undone even when the program cannot end in order (the text console given back):
// one cleanup, set by whoever holds such a thing (null: none), run at most once by the fatal-signal
// handlers before the process dies and by run_emergency_cleanup. It must be async-signal-safe.
void set_emergency_cleanup(void (*cleanup)());
void run_emergency_cleanup();
