#include "quicktest/runrecorder.h"

#include "lumo/inifile.h"
#include "platform/devroot.h"
#include "quicktest/config.h"
#include "quicktest/jsonline.h"
#include "quicktest/testlist.h"
#include "testfun/devfile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#ifndef KIOSKER_VERSION
#error "KIOSKER_VERSION: the build gives the program's version (the top-level project's)"
#endif

namespace {

const char* const kSection = "report";
const char* const kPathKey = "path";
const char* const kCopyKey = "copy_dir";
const char* const kIdentityFile = "/sys/class/net/eth0/address";
constexpr size_t kIdentityBytes = 64;

std::string now()
{
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return utcTime(time);
}

// splitmix64's finaliser: spreads every bit of `x` over the result.
uint64_t mix(uint64_t x)
{
    // The sum wraps modulo 2^64. Adding the constant first matters for a zero input, which the
    // shifts and multiplications alone would leave at zero; makeRunId passes zero when it got no
    // random number.
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// 16 hex digits that tell this run from every other. The kernel's random numbers where it has them
// (an old kernel lacks the call); the clocks to the nanosecond and the pid always, since a device
// without a real-time clock boots to the same wall time and the same pid every time.
std::string makeRunId()
{
    uint64_t random = 0;
    // GRND_NONBLOCK makes the call fail early in the boot instead of waiting for the kernel's pool
    // to fill. A failure or a partial result counts as 0, and the clocks then carry the
    // difference.
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) random = 0;
    timespec wall{}, monotonic{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    };
    // Each source is mixed before the next is xored in, so that small differences in two of them
    // do not simply cancel out.
    const uint64_t id =
        mix(mix(mix(random) ^ nanoseconds(wall)) ^ nanoseconds(monotonic)) ^ static_cast<uint64_t>(getpid());
    // 16 digits and the terminating zero; %016 keeps leading zeros, so ids have one length.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, id);
    return text;
}

// The Ethernet address, or "unknown".
std::string deviceIdentity()
{
    char text[kIdentityBytes];
    size_t length = 0;
    if (sysio::Fd file = devfile::open(kIdentityFile, O_RDONLY); file.valid())
        length = devfile::readUpTo(file.get(), text, sizeof text);
    const std::string identity(text, length);
    const char* blanks = " \t\r\n";
    const size_t first = identity.find_first_not_of(blanks);
    // An unopened, empty or blank file ends here. Otherwise "ab:cd\n" has its first character at 0
    // and its last at 4, which gives a length of 4 + 1 - 0 = 5 and drops the line break.
    if (first == std::string::npos) return "unknown";
    return identity.substr(first, identity.find_last_not_of(blanks) + 1 - first);
}

}  // namespace

std::string utcTime(const timespec& time)
{
    tm parts{};
    gmtime_r(&time.tv_sec, &parts);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The milliseconds are cut
    // off, not rounded: 123999999 ns is printed as 123.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, time.tv_nsec / 1000000);
    return text;
}

void RunRecorder::startRun(const TestList& list, Log& screen)
{
    m_log.setScreen(&screen);
    m_startScreen = &screen;
    m_startTime = now();
    m_runId = makeRunId();
    for (int i = 0; i < list.size(); ++i) {
        ItemRecord item;
        item.key = list.key(i);
        item.name = list.item(i).getName();
        m_items.push_back(item);
    }
    m_startPending = true;
}

void RunRecorder::recordStart()
{
    if (!m_startPending) return;
    m_startPending = false;
    IniFile config;
    char path[4096] = {};
    char copyDir[4096] = {};
    if (config.open(QUICKTEST_CONFIG_FILE) != 0) return;
    config.readString(kSection, kPathKey, path, sizeof path);
    config.readString(kSection, kCopyKey, copyDir, sizeof copyDir);
    if (path[0] == '\0' && copyDir[0] == '\0') return;
    m_recording = true;
    if (path[0] != '\0') {
        // An absolute path is the device's; a relative one is the working directory's, as config.ini.
        m_path = devroot::path(path);
        if (const char* problem = openAppendFile(m_path, m_file))
            std::printf("[Report] cannot open %s: %s; the quick test goes on without its record\n", m_path.c_str(),
                        problem);
    }
    const std::string device = deviceIdentity();
    if (copyDir[0] != '\0') m_copy.start(copyDir, device, *m_startScreen);

    std::vector<std::string> listed;
    for (const ItemRecord& item : m_items)
        listed.push_back(JsonObject().text("key", item.key).text("name", item.name).str());
    write(event("run")
              .text("version", KIOSKER_VERSION)
              .text("device", device)
              .text("time", m_startTime)
              .value("items", jsonArray(listed)));
}

JsonObject RunRecorder::event(const char* name) const
{
    JsonObject line;
    line.text("event", name).text("run", m_runId);
    return line;
}

void RunRecorder::write(const JsonObject& line)
{
    recordStart();  // the run's first line before any other
    if (!m_recording) return;
    const std::string text = line.str() + "\n";
    m_copy.add(text);
    if (!m_file.fd.valid()) return;
    if (const int failure = appendWhole(m_file, text)) {
        std::printf("[Report] cannot write %s: %s; the quick test goes on without its record\n", m_path.c_str(),
                    std::strerror(failure));
        m_file.fd.reset();
    }
}

void RunRecorder::itemStarted(int index)
{
    m_log.clear();
    m_lastStarted = index;
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    ItemRecord& item = m_items[index];
    ++item.attempts;
    item.started = now();
}

void RunRecorder::itemResult(int index, int result, bool byOperator)
{
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    if (result != RESULT_PASS && result != RESULT_FAIL) return;
    const ItemRecord& item = m_items[index];
    std::vector<std::string> lines;
    // The log keeps the lines of the item that started last.
    if (index == m_lastStarted)
        for (const std::string& line : m_log.lines()) lines.push_back(jsonString(line));
    write(event("result")
              .text("key", item.key)
              .text("name", item.name)
              .text("result", result == RESULT_PASS ? "passed" : "failed")
              .number("attempt", item.attempts)
              .flag("operator", byOperator)
              .text("started", item.started)
              .text("ended", now())
              .value("log", jsonArray(lines)));
}

void RunRecorder::verdictShown(bool allPassed)
{
    // The initial -1 equals neither 0 nor 1, so the first verdict is always written. Failed,
    // failed, passed gives two lines.
    if (m_verdict == static_cast<int>(allPassed)) return;
    m_verdict = allPassed;
    write(event("verdict").text("verdict", allPassed ? "passed" : "failed").text("time", now()));
}

void RunRecorder::poweringOff()
{
    write(event("poweroff").text("time", now()));
    m_copy.copy();
}
