/*
 * Talks to two device drivers by ioctl, opening the node afresh for each call and letting the
 * descriptor's owner close it on return. The chip identifier comes from the framebuffer node,
 * while the three GPIO calls share one helper and differ only in the request number.
 */
#include "envstore/socinfo.h"

#include "envstore/diag.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>

// The header spells the numbers out; these checks tie them to the platform's encoding. For
// 0x80046905 that is read direction, size 4, type 0x69 ('i') and number 5.
static_assert(KEL_FB_GET_CHIP_ID == _IOR('i', 5, uint32_t));
static_assert(KEL_GPIO_CONFIG == _IOW('6', 1, uint32_t) && KEL_GPIO_SET == _IOW('6', 2, uint32_t));
static_assert(KEL_GPIO_GET == _IOWR('6', 3, uint32_t));

namespace {

int gpioRequest(unsigned long request, void* record)
{
    if (!record) return -EINVAL;
    sysio::Fd fd(sysio::open(devroot::path("/dev/kelgpio").c_str(), O_RDWR));
    if (!fd.valid()) {
        env_note("open /dev/kelgpio failed : %s", std::strerror(errno));
        return -ENODEV;
    }
    int result = sysio::ioctl(fd.get(), request, record);
    if (result != 0) env_note("io error : gpio device node");
    return result;
}

}  // namespace

int kel_getsocinfo(uint32_t* id, uint32_t* second)
{
    *id = 0;
    *second = 0;
    sysio::Fd fd(sysio::open(devroot::path("/dev/fb0").c_str(), O_RDWR));
    // The second path is tried only when the first does not open; failure is reported only after
    // both.
    if (!fd.valid()) fd.reset(sysio::open(devroot::path("/dev/graphics/fb0").c_str(), O_RDWR));
    if (!fd.valid()) {
        env_note("kel_getsocinfo error, can't open fb0: %d", errno);
        return -1;
    }
    // A refusing driver leaves the identifier 0, which belongs to no chip family.
    if (sysio::ioctl(fd.get(), KEL_FB_GET_CHIP_ID, id) != 0) *id = 0;
    return 0;
}

int kel_gpioconfig(void* record) { return gpioRequest(KEL_GPIO_CONFIG, record); }
int kel_gpioset(void* record) { return gpioRequest(KEL_GPIO_SET, record); }
int kel_gpioget(void* record) { return gpioRequest(KEL_GPIO_GET, record); }
