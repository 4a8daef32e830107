/*
 * Keeps the calibration state of the touch driver: CAL_START switches to raw coordinates, CAL_DONE
 * stores the passed record and switches back. RAWDATA leaves that state alone and copies out the
 * last raw point. reported() applies the same state to a touch.
 */
#include "fake_ts.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace fake {

std::vector<FakeTouchDriver::Record> FakeTouchDriver::records(unsigned long request) const
{
    std::vector<Record> found;
    for (const Request& r : m_requests)
        if (r.request == request) found.push_back(r.record);
    return found;
}

void FakeTouchDriver::reported(int rawX, int rawY, int* x, int* y) const
{
    const Record& r = m_record;
    // A zero divisor would crash the mapping, so such a record passes points through. Otherwise
    // A1=2, B1=0, C1=10 and delta 2 map rawX 100 to (200 + 10) / 2 = 105; 64-bit products keep
    // large factors from overflowing.
    if (m_rawMode || r[CAL_DELTA] == 0) {
        *x = rawX;
        *y = rawY;
        return;
    }
    *x = static_cast<int>((int64_t{r[CAL_A1]} * rawX + int64_t{r[CAL_B1]} * rawY + r[CAL_C1]) / r[CAL_DELTA]);
    *y = static_cast<int>((int64_t{r[CAL_A2]} * rawX + int64_t{r[CAL_B2]} * rawY + r[CAL_C2]) / r[CAL_DELTA]);
}

int FakeTouchDriver::onOpen(int, int flags)
{
    if (m_openError != 0) {
        errno = m_openError;
        return -1;
    }
    if (keepsHistory()) m_openFlags.push_back(flags);
    return 0;
}

int FakeTouchDriver::ioctl(int, unsigned long request, void* arg)
{
    // Unknown requests stop here, before seven ints are read from `arg`.
    if (request != CAL_START && request != CAL_DONE && request != RAWDATA) {
        errno = ENOTTY;
        return -1;
    }
    Record passed;
    std::memcpy(passed.data(), arg, sizeof passed);
    if (keepsHistory()) m_requests.push_back(Request{request, passed});
    if (auto refused = m_refused.find(request); refused != m_refused.end() && refused->second != 0) {
        errno = refused->second;
        return -1;
    }
    if (request == CAL_START) {
        m_rawMode = true;
    } else if (request == CAL_DONE) {
        m_record = passed;
        m_rawMode = false;
    } else {
        const Record raw = {m_rawX, m_rawY, 0, 0, 0, 0, 0};
        std::memcpy(arg, raw.data(), sizeof raw);
    }
    return 0;
}

}  // namespace fake
