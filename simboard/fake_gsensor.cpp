#include "fake_gsensor.h"

#include <algorithm>
#include <cstring>

namespace fake {

namespace {

// A command is a whole write; the driver looks at its start, as a sysfs-style parser does.
bool startsWith(const char* bytes, size_t len, const char* command)
{
    size_t n = std::strlen(command);
    return len >= n && std::memcmp(bytes, command, n) == 0;
}

}  // namespace

std::string FakeGsensor::answer() const
{
    if (m_selfTesting) return m_working ? "test_pass=1\n" : "test_fail=1\n";
    return "x=12 y=-8 z=1016\n";  // lying flat on the bench
}

int FakeGsensor::onOpen(int fd, int)
{
    m_offsets[fd] = 0;
    return 0;
}

void FakeGsensor::onClose(int fd) { m_offsets.erase(fd); }

ssize_t FakeGsensor::read(int fd, void* buf, size_t len)
{
    const std::string text = answer();
    size_t& offset = m_offsets[fd];
    size_t n = std::min(len, text.size() - std::min(offset, text.size()));
    std::memcpy(buf, text.data() + offset, n);
    offset += n;
    return static_cast<ssize_t>(n);
}

ssize_t FakeGsensor::write(int, const void* buf, size_t len)
{
    const char* bytes = static_cast<const char*>(buf);
    if (startsWith(bytes, len, "sensor_testend=1")) {
        m_selfTesting = false;
    } else if (startsWith(bytes, len, "sensor_test=1")) {
        m_selfTesting = true;
        ++m_selfTests;
    }
    return static_cast<ssize_t>(len);
}

}  // namespace fake
