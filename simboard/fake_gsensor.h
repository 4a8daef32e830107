// The G-sensor driver's file ("/proc/gsensor_config") behind the fake kernel, answering as the
// driver does: "sensor_test=1" written starts the self-test, whose verdict every read then gives
// ("test_pass=1" from a good sensor, "test_fail=1" from a bad one) until "sensor_testend=1" ends
// it; between self-tests a read gives the acceleration in milli-g. Each open reads from the start.
#pragma once

#include "fake_kernel.h"

#include <map>
#include <string>

namespace fake {

class FakeGsensor : public FakeDevice {
public:
    // A sensor whose self-test fails from now on (false), or passes again (true).
    void setWorking(bool working) { m_working = working; }
    bool selfTesting() const { return m_selfTesting; }
    // Self-tests started so far.
    int selfTests() const { return m_selfTests; }

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    ssize_t read(int fd, void* buf, size_t len) override;
    ssize_t write(int fd, const void* buf, size_t len) override;

private:
    std::string answer() const;

    bool m_working = true;
    bool m_selfTesting = false;
    int m_selfTests = 0;
    std::map<int, size_t> m_offsets;  // by descriptor
};

}  // namespace fake
