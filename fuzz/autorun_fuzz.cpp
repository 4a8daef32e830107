// Autorun datagrams, as the socket hands them over: any bytes, at most one datagram's worth.
#include "scratch.h"

#include "shell/qornotifier.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An oversized input is cut rather than dropped, so its first bytes still get parsed.
    if (size > kMaxAutorunDatagram) size = kMaxAutorunDatagram;
    std::unique_ptr<char[]> copy = fuzzsupport::heapCopy(data, size);
    const char* datagram = copy.get();

    AutorunReport report;
    int result = parseAutorunDatagram(datagram, size, report);
    FUZZ_EXPECT(result == AUTORUN_PARSED || result == AUTORUN_NO_SEPARATOR || result == AUTORUN_TYPE_TOO_LONG);
    // A parsed report may carry no text. When it does, the text points into the datagram itself,
    // so `copy` has to outlive `report`.
    if (result == AUTORUN_PARSED && report.text) {
        FUZZ_EXPECT(report.text > datagram && report.text + report.textLength <= datagram + size);
        FUZZ_EXPECT(std::memchr(report.text, '\0', report.textLength) == nullptr);
    }
    if (result == AUTORUN_PARSED) {
        LUMOMessage msg;
        // The message holds its own allocation, released with free; its strlen can equal
        // textLength only because the text has no NUL inside.
        if (makeAutorunMessage(report, nullptr, msg) == 0 && msg.text) {
            FUZZ_EXPECT(std::strlen(msg.text) == report.textLength);
            std::free(msg.text);
        }
    }
    return 0;
}
