// The flash driver's environment requests, the back-end choice, the chip identifier and GPIO.
#include "env_fixtures.h"
#include "fake_flash_env.h"
#include "stdout_capture.h"

#include "envstore/kernelstore.h"
#include "envstore/socinfo.h"
#include "envstore/syspara.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test starts under the kiosker profile, with a driver at dev/mtd/mtd0, the node bootenv
// uses. Tests may switch profiles directly with env_use_profile, because m_profile's destructor
// puts kiosker's back whichever one is in use by then.
class KernelStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root.addFramebufferStandIn();
        m_kernel.add(m_root.dir().file("dev/mtd/mtd0"), m_driver);
    }

    // bootenv on a chip of a kernel-store family.
    void useBootenvOnDriverChip()
    {
        // Works on a copy of the bootenv profile, so the added family lasts only while this copy
        // is in use. The chip matches because 0x4b450100 >> 16 is 0x4b45.
        EnvProfile profile = env_bootenv_profile();
        profile.kernelStoreFamilies = {0x4b45};
        env_use_profile(profile);
        m_kernel.add(m_root.dir().file("dev/fb0"), std::make_shared<envtest::ChipIdFramebuffer>(0x4b450100));
    }

    envtest::DeviceRoot m_root{2};
    envtest::ScopedProfile m_profile{env_kiosker_profile()};
    fake::FakeKernel m_kernel;
    std::shared_ptr<fake::FakeFlashEnv> m_driver = std::make_shared<fake::FakeFlashEnv>();
};

TEST(ChipFamilies, UpperSixteenBitsAndNeverZero)
{
    EXPECT_TRUE(chip_in_families(0x4b450100, {0x1234, 0x4b45}));
    // Here the family number sits in the lower half; the upper half is 0, so it does not match.
    EXPECT_FALSE(chip_in_families(0x00004b45, {0x4b45}));
    EXPECT_FALSE(chip_in_families(0x4b450100, {}));
    // Identifier 0 means that no chip was read, so it matches nothing even when family 0 is
    // listed. 0x0000ffff below also has upper half 0 but is a real identifier, and matches.
    EXPECT_FALSE(chip_in_families(0, {0x0000}));
    EXPECT_TRUE(chip_in_families(0x0000ffff, {0x0000}));
}

TEST_F(KernelStore, BootenvOnADriverChipSetsGetsAndDeletes)
{
    useBootenvOnDriverChip();
    EXPECT_EQ(kel_setsyspara("camera_chip", "ccir656"), 0);
    // A set is a single request to the driver, with no read ahead of it.
    ASSERT_EQ(m_driver->requests().size(), 1u);
    const auto& set = m_driver->requests()[0];
    EXPECT_EQ(set.number, 0x81984d81u);
    EXPECT_STREQ(set.record.name, "camera_chip");
    EXPECT_NE(set.record.valuePresent, 0u);
    EXPECT_STREQ(set.record.value, "ccir656");

    char buffer[50];
    // The filler shows how far the get writes: byte 20 must still be '#' afterwards.
    std::memset(buffer, '#', sizeof buffer);
    // The size goes in as the buffer's capacity and comes back as the value's length: 20 in, 7 out
    // for "ccir656".
    uint32_t size = 20;
    EXPECT_EQ(kel_getsyspara("camera_chip", buffer, &size), 0);
    EXPECT_EQ(m_driver->requests().back().number, 0x81984d80u);
    EXPECT_EQ(m_driver->requests().back().record.length, 20u);
    EXPECT_EQ(size, 7u);
    // The caller's size in bytes of the driver's field, NUL and all; nothing past it.
    EXPECT_EQ(std::string(buffer, 21), std::string("ccir656") + std::string(13, '\0') + "#");

    // A null value deletes the variable; the driver is told by a cleared valuePresent.
    EXPECT_EQ(kel_setsyspara("camera_chip", nullptr), 0);
    EXPECT_EQ(m_driver->requests().back().record.valuePresent, 0u);
    EXPECT_TRUE(m_driver->vars.empty());
    // The partitions were never touched.
    EXPECT_EQ(m_root.readCopy(1), "");
}

TEST_F(KernelStore, BootenvReportsFailuresOnStandardError)
{
    useBootenvOnDriverChip();
    char buffer[8];
    uint32_t size = sizeof buffer;
    testsupport::StdoutCapture capturedErr(STDERR_FILENO);
    EXPECT_EQ(kel_getsyspara("absent", buffer, &size), -1);
    m_driver->refuse(EPERM);
    EXPECT_EQ(kel_setsyspara("a", "1"), -1);
    // With the node gone the open itself fails, so the refusal set above no longer matters and the
    // message names the open instead of the request.
    m_kernel.unplug(m_root.dir().file("dev/mtd/mtd0"));
    EXPECT_EQ(kel_setsyspara("a", "1"), -1);
    EXPECT_EQ(capturedErr.finish(),
              "MEMGETENV: No such file or directory\nMEMSETENV: Operation not permitted\n"
              "open flash: No such file or directory\n");
}

TEST_F(KernelStore, TextsThatDoNotFitTheRecordAreRefusedBeforeTheDriver)
{
    useBootenvOnDriverChip();
    // One byte over the limit of 199; substr(1) at the end makes exactly 199, which must be
    // accepted as both name and value.
    std::string longText(200, 'n');
    char buffer[8];
    uint32_t size = sizeof buffer;
    testsupport::StdoutCapture capturedErr(STDERR_FILENO);
    EXPECT_EQ(kel_setsyspara(longText.c_str(), "1"), -1);
    EXPECT_EQ(kel_setsyspara("a", longText.c_str()), -1);
    EXPECT_EQ(kel_getsyspara(longText.c_str(), buffer, &size), -1);
    EXPECT_EQ(capturedErr.finish(),
              "environment variable name or value longer than 199 bytes\n"
              "environment variable name or value longer than 199 bytes\n"
              "environment variable name or value longer than 199 bytes\n");
    EXPECT_TRUE(m_driver->requests().empty());
    EXPECT_EQ(kel_setsyspara(longText.substr(1).c_str(), longText.substr(1).c_str()), 0);
}

// kiosker always asks its own node with its own numbers, even with an unreadable chip, and says nothing.
TEST_F(KernelStore, KioskerVariant)
{
    std::remove(m_root.dir().file("dev/fb0").c_str());
    auto driver = std::make_shared<fake::FakeFlashEnv>();
    driver->vars["camera_up"] = "w 0x10 0x1";
    // kiosker's node is dev/mtd0, not the dev/mtd/mtd0 where m_driver listens, so a request to the
    // wrong node shows up in m_driver's log.
    m_kernel.add(m_root.dir().file("dev/mtd0"), driver);

    char buffer[50] = {};
    uint32_t size = sizeof buffer;
    testsupport::StdoutCapture captured;
    testsupport::StdoutCapture capturedErr(STDERR_FILENO);
    EXPECT_EQ(kel_getsyspara("camera_up", buffer, &size), 0);
    EXPECT_STREQ(buffer, "w 0x10 0x1");
    EXPECT_EQ(size, 10u);

    // The successful get left 10 here, so the capacity has to be set again before the next call.
    size = sizeof buffer;
    EXPECT_EQ(kel_getsyspara("camera_chip", buffer, &size), -1);
    // A failed get still clears the result: an empty text and size 0, not the earlier value.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(kel_setsyspara("camera_chip", "ccir656"), 0);
    EXPECT_EQ(driver->requests().back().number, 0x81984d15u);
    m_kernel.unplug(m_root.dir().file("dev/mtd0"));
    EXPECT_EQ(kel_setsyspara("camera_chip", "x"), -1);
    EXPECT_EQ(capturedErr.finish(), "");
    EXPECT_EQ(captured.finish(), "");
    EXPECT_TRUE(m_driver->requests().empty());
}

// bootenv on any other chip, an unreadable one included, uses the partitions.
TEST_F(KernelStore, OtherChipsUseThePartitions)
{
    useBootenvOnDriverChip();
    // Takes the place of the matching chip at the same path. Its upper half, 0x1234, is in no
    // listed family.
    m_kernel.add(m_root.dir().file("dev/fb0"), std::make_shared<envtest::ChipIdFramebuffer>(0x12340000));
    m_root.writeCopy(1, envtest::block({{"a", "1"}}));
    char buffer[8];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(kel_getsyspara("a", buffer, &size), 0);
    // This identifier would match family 0x4b45, but the driver refuses the request, so the choice
    // must fall on the partitions again.
    m_kernel.add(m_root.dir().file("dev/fb0"), std::make_shared<envtest::ChipIdFramebuffer>(0x4b450000, true));
    size = sizeof buffer;
    EXPECT_EQ(kel_getsyspara("a", buffer, &size), 0);
    EXPECT_TRUE(m_driver->requests().empty());
}

TEST_F(KernelStore, ChipIdentifierThroughEitherFramebufferNode)
{
    env_use_profile(env_bootenv_profile());
    // Starting from 7 makes it visible that a failed call sets both results to 0.
    uint32_t id = 7;
    uint32_t second = 7;
    std::remove(m_root.dir().file("dev/fb0").c_str());
    testsupport::StdoutCapture captured;
    EXPECT_EQ(kel_getsocinfo(&id, &second), -1);
    // The 2 is errno ENOENT, printed as a number.
    EXPECT_EQ(captured.finish(), "kel_getsocinfo error, can't open fb0: 2");
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(second, 0u);

    m_kernel.add(m_root.dir().file("dev/graphics/fb0"), std::make_shared<envtest::ChipIdFramebuffer>(0x4b450100));
    EXPECT_EQ(kel_getsocinfo(&id, &second), 0);
    EXPECT_EQ(id, 0x4b450100u);

    // With both nodes present dev/fb0 is the one asked. Its refusal does not lead to a try at
    // dev/graphics/fb0, which would have answered 0x4b450100, and the call still returns 0.
    auto first = std::make_shared<envtest::ChipIdFramebuffer>(0x11110000, true);
    m_kernel.add(m_root.dir().file("dev/fb0"), first);
    EXPECT_EQ(kel_getsocinfo(&id, &second), 0);
    EXPECT_EQ(id, 0u);  // the driver refused: no identifier, no family
    EXPECT_EQ(first->requests(), 1);

    env_use_profile(env_kiosker_profile());
    m_kernel.unplug(m_root.dir().file("dev/fb0"));
    m_kernel.unplug(m_root.dir().file("dev/graphics/fb0"));
    // Under kiosker the same failure returns -1 but prints nothing.
    testsupport::StdoutCapture capturedAgain;
    EXPECT_EQ(kel_getsocinfo(&id, &second), -1);
    EXPECT_EQ(capturedAgain.finish(), "");
}

// Logs each request number and adds one to the caller's record, which proves that the driver gets
// the caller's own memory. The result it returns can be set by the test.
class FakeGpio : public fake::FakeDevice {
public:
    int ioctl(int, unsigned long request, void* arg) override
    {
        m_requests.push_back(request);
        *static_cast<uint32_t*>(arg) += 1;
        return m_result;
    }
    std::vector<unsigned long> m_requests;
    int m_result = 0;
};

TEST_F(KernelStore, GpioCallsPassTheRecordToTheDriver)
{
    env_use_profile(env_bootenv_profile());
    testsupport::StdoutCapture captured;
    // A null record gives -22 (EINVAL) and no output; the text captured below comes from the
    // missing node alone, which gives -19 (ENODEV).
    EXPECT_EQ(kel_gpioset(nullptr), -22);
    uint32_t record = 5;
    EXPECT_EQ(kel_gpioget(&record), -19);
    EXPECT_EQ(m_kernel.openCount(), 0);
    EXPECT_EQ(captured.finish(), "open /dev/kelgpio failed : No such file or directory");

    auto gpio = std::make_shared<FakeGpio>();
    m_kernel.add(m_root.dir().file("dev/kelgpio"), gpio);
    EXPECT_EQ(kel_gpioconfig(&record), 0);
    EXPECT_EQ(kel_gpioset(&record), 0);
    EXPECT_EQ(kel_gpioget(&record), 0);
    // Three calls, each adding one: 5 + 3 = 8.
    EXPECT_EQ(record, 8u);
    EXPECT_EQ(gpio->m_requests, (std::vector<unsigned long>{0x40043601, 0x40043602, 0xc0043603}));
    gpio->m_result = -5;
    testsupport::StdoutCapture capturedAgain;
    // The driver's negative result reaches the caller unchanged.
    EXPECT_EQ(kel_gpioget(&record), -5);
    EXPECT_EQ(capturedAgain.finish(), "io error : gpio device node");
    // The node is closed after failed requests as well as after successful ones.
    EXPECT_EQ(m_kernel.openCount(), 0);
}

}  // namespace
