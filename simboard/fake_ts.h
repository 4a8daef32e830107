// The touch driver's calibration node ("/dev/ts_lumo") behind the fake kernel: it answers the three
// calibration requests (raw mode, the record, the last raw touch), logs each request with the record
// it carried, serves the raw point of the last touch, and can refuse the open or a request.
//
// The requests encode a size of one int but carry a record of seven: the driver copies the whole
// 28-byte record in (CAL_START, CAL_DONE) and out (RAWDATA), as the real driver does.
//
// The simulated board puts it behind its kernel too, under its touch panel (touch_panel.h).
#pragma once

#include "fake_kernel.h"

#include "calibration/touchdev.h"

#include <array>
#include <map>
#include <vector>

namespace fake {

class FakeTouchDriver : public FakeDevice {
public:
    using Record = std::array<int, CAL_RECORD_INTS>;
    static constexpr Record kIdentity = {1, 0, 0, 0, 1, 0, 1};

    struct Request {
        unsigned long request;
        Record record;  // as the program passed it
    };

    // The raw point that RAWDATA reports until the next touch.
    void setRawTouch(int x, int y)
    {
        m_rawX = x;
        m_rawY = y;
    }
    // Opens fail with `error` (0: they succeed again).
    void refuseOpen(int error) { m_openError = error; }
    // `request` fails with `error` (0: it is answered again).
    void refuse(unsigned long request, int error) { m_refused[request] = error; }

    // Every request, answered or refused, in order.
    const std::vector<Request>& requests() const { return m_requests; }
    // The requests of one kind, in order.
    std::vector<Record> records(unsigned long request) const;
    // The record the driver maps touches with: the last CAL_DONE's (the identity before any).
    const Record& record() const { return m_record; }
    // Between CAL_START and the next CAL_DONE.
    bool rawMode() const { return m_rawMode; }
    // Where the driver's input device reports a touch whose raw point is (rawX, rawY): there in raw
    // mode, else mapped with the record.
    void reported(int rawX, int rawY, int* x, int* y) const;
    // The flags of every open that succeeded.
    const std::vector<int>& openFlags() const { return m_openFlags; }

    int onOpen(int fd, int flags) override;
    int ioctl(int fd, unsigned long request, void* arg) override;

private:
    int m_rawX = 0;
    int m_rawY = 0;
    int m_openError = 0;
    std::map<unsigned long, int> m_refused;
    std::vector<Request> m_requests;
    Record m_record = kIdentity;
    bool m_rawMode = false;
    std::vector<int> m_openFlags;
};

}  // namespace fake
