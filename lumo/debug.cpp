/*
 * Formats short diagnostic lines in a fixed buffer on the stack and sends them out with write(2),
 * both for the debug log and for the report of a fatal signal. The signal handler runs the
 * registered cleanup first, then prints the signal's name and the call stack, and raises the
 * signal again. The cleanup pointer is the one piece of state shared between normal code and the
 * handler.
 */
#include "lumo/debug.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <execinfo.h>
#include <initializer_list>
#include <unistd.h>
#include <unwind.h>

namespace {

class LineBuffer {
public:
    void put(char c)
    {
        // Characters beyond the 512th are dropped, a closing newline among them.
        if (m_length < sizeof m_text) m_text[m_length++] = c;
    }
    void put(const char* s)
    {
        while (*s) put(*s++);
    }
    void number(unsigned long long value, unsigned base, bool negative)
    {
        // 24 digits are enough: a 64-bit value takes at most 20 in base 10 and 16 in base 16. They
        // come out lowest first and are put in reverse; the do loop makes 0 print as one digit.
        char digits[24];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value);
        if (negative) put('-');
        while (count) put(digits[--count]);
    }
    void writeOut(int fd) const
    {
        size_t done = 0;
        while (done < m_length) {
            // write() may take part of the line or be interrupted by a signal, so it is repeated
            // from where it stopped. Other errors give the line up.
            ssize_t n = write(fd, m_text + done, m_length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

private:
    char m_text[512];
    size_t m_length = 0;
};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// Volatile because a signal handler may read it between two steps of the normal code.
void (*volatile s_emergencyCleanup)() = nullptr;

// The return addresses of the calls that led here, through the unwinder the program links (the C
// library's backtrace() would load a shared copy of it first, at every start).
struct Frames {
    void* addresses[48];
    int count = 0;
};

_Unwind_Reason_Code takeFrame(_Unwind_Context* context, void* data)
{
    Frames& frames = *static_cast<Frames*>(data);
    // The unwinder calls this once per frame; a full array ends the walk, so deeper stacks lose
    // their outermost calls.
    if (frames.count == static_cast<int>(sizeof frames.addresses / sizeof frames.addresses[0])) return _URC_END_OF_STACK;
    frames.addresses[frames.count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

void onFatalSignal(int signal)
{
    // Done before the printing, so that it has happened even if walking a damaged stack faults
    // again.
    run_emergency_cleanup();
    LineBuffer line;
    line.put("*** fatal signal ");
    line.put(signalName(signal));
    line.put("\n");
    line.writeOut(STDERR_FILENO);
    Frames frames;
    _Unwind_Backtrace(takeFrame, &frames);
    backtrace_symbols_fd(frames.addresses, frames.count, STDERR_FILENO);
    // The handler was reset on entry: die of the same signal, as without it.
    raise(signal);
}

}  // namespace

void do_log_debug(const char* format, ...)
{
    // write() may change errno, and a caller that logs between a failed call and its check must
    // still find its own value.
    int saved = errno;
    LineBuffer line;
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p; ++p) {
        // A lone % at the end of the format is printed as it is.
        if (*p != '%' || !p[1]) {
            line.put(*p);
            continue;
        }
        switch (*++p) {
        case 'd':
        case 'i': {
            // Widened before the sign is dropped, since the lowest int has no positive counterpart
            // in an int.
            long long value = va_arg(args, int);
            line.number(value < 0 ? -value : value, 10, value < 0);
            break;
        }
        case 'u':
            line.number(va_arg(args, unsigned), 10, false);
            break;
        case 'x':
            line.number(va_arg(args, unsigned), 16, false);
            break;
        case 'p':
            line.put("0x");
            line.number(reinterpret_cast<uintptr_t>(va_arg(args, void*)), 16, false);
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            line.put(s ? s : "(null)");
            break;
        }
        case 'c':
            line.put(static_cast<char>(va_arg(args, int)));
            break;
        default:
            line.put(*p);
            break;
        }
    }
    va_end(args);
    line.writeOut(STDOUT_FILENO);
    errno = saved;
}

void set_emergency_cleanup(void (*cleanup)()) { s_emergencyCleanup = cleanup; }

void run_emergency_cleanup()
{
    void (*cleanup)() = s_emergencyCleanup;
    // Cleared before the call: if the cleanup itself faults with a different signal, the handler
    // for that one finds null and does not start it again.
    s_emergencyCleanup = nullptr;
    if (cleanup) cleanup();
}

void install_sigchk()
{
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // The default action is back as soon as a handler starts, so the raise() at its end kills the
    // process instead of calling the handler again.
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}
