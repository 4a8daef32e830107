// Random blocks, valid CRC included: the record operations and the public calls stay inside the
// block and keep their promises whatever the bytes are. Meant to run under the sanitizers too.
#include "env_fixtures.h"
#include "stdout_capture.h"

#include "envstore/envblock.h"
#include "envstore/records.h"
#include "envstore/syspara.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

// Bytes from a small alphabet, so that names, '=', NULs and terminators turn up everywhere;
// sometimes a block without any NUL, sometimes records that run up to the block's end.
std::string randomData(std::mt19937& random, size_t length)
{
    static const char alphabet[] = {'a', 'b', 'c', '=', '\0', '\0', '\xff', 'x'};
    std::string data(length, '\0');
    switch (random() % 4) {
    case 0:  // dense noise
        for (char& c : data) c = alphabet[random() % sizeof alphabet];
        break;
    case 1:  // no NUL at all
        for (char& c : data) c = alphabet[random() % 4];
        break;
    default: {  // short records, then noise up to a random point
        size_t end = random() % length;
        size_t pos = 0;
        while (pos + 8 < end) {
            std::string record = std::string(1, "abc"[random() % 3]) + "=" + std::to_string(random() % 1000);
            data.replace(pos, record.size() + 1, record + std::string(1, '\0'));
            pos += record.size() + 1;
        }
        for (size_t i = end; i < length; ++i) data[i] = alphabet[random() % sizeof alphabet];
    }
    }
    return data;
}

std::string randomName(std::mt19937& random)
{
    std::string name;
    for (size_t n = 1 + random() % 3; n > 0; --n) name += "abc="[random() % 4];
    return name;
}

TEST(RecordsFuzz, OperationsStayInsideAnyBlock)
{
    envtest::ScopedProfile quiet(env_kiosker_profile());
    std::mt19937 random(20240607);
    for (int round = 0; round < 3000; ++round) {
        mtd_sector = round % 3 == 0 ? 3 : 0x12;
        // Exactly one block on the heap, so that any access beyond it is caught.
        std::unique_ptr<unsigned char[]> block(new unsigned char[ENV_BLOCK_SIZE]);
        std::string data = randomData(random, ENV_BLOCK_SIZE - env_data_start());
        std::copy(data.begin(), data.end(), block.get() + env_data_start());

        std::string name = randomName(random);
        std::string value = std::to_string(random());
        char buffer[16];
        uint32_t size = sizeof buffer;
        bool wasPresent = env_read_para(name.c_str(), buffer, block.get(), &size) == 0 || size > sizeof buffer;
        int used = calculate_uboot_var_overall_length(block.get());

        int result = env_write_para_byte(name.c_str(), random() % 4 == 0 ? nullptr : value.c_str(), block.get());
        ASSERT_TRUE(result >= -1 && result <= 2) << result;
        if (result == 0) {
            EXPECT_GE(calculate_uboot_var_overall_length(block.get()), 0);
        }
        if (result == 0 && !wasPresent && used >= 0) {
            // A new variable reads back as written.
            size = sizeof buffer;
            ASSERT_EQ(env_read_para(name.c_str(), buffer, block.get(), &size), 0) << "round " << round;
            EXPECT_EQ(std::string(buffer, size), value);
        }
    }
}

TEST(RecordsFuzz, PublicCallsOnRandomBlocksWithValidCrc)
{
    envtest::DeviceRoot root(2);
    root.addFramebufferStandIn();
    envtest::ScopedProfile quiet(env_bootenv_profile());
    std::mt19937 random(99);
    for (int round = 0; round < 60; ++round) {
        for (int copy = 1; copy <= 2; ++copy)
            root.writeCopy(copy, envtest::blockFromData(randomData(random, ENV_BLOCK_SIZE - 5), envtest::Layout::Redundant,
                                                        static_cast<int>(random() % 3)));
        std::string name = randomName(random);
        char buffer[200];
        uint32_t size = sizeof buffer;
        testsupport::StdoutCapture captured;
        int got = kel_getsyspara(name.c_str(), buffer, &size);
        int set = kel_setsyspara(name.c_str(), "fuzz");
        captured.finish();
        EXPECT_TRUE(got == 0 || got == 1);
        EXPECT_TRUE(set == 0 || set == 1);
        // A name that was absent (not merely too long to read) reads back as set; with duplicate
        // records an earlier one would still answer.
        if (set == 0 && got == 1 && size == sizeof buffer) {
            size = sizeof buffer;
            testsupport::StdoutCapture capturedAgain;
            EXPECT_EQ(kel_getsyspara(name.c_str(), buffer, &size), 0) << "round " << round;
            capturedAgain.finish();
            EXPECT_EQ(std::string(buffer, size), "fuzz");
        }
    }
}

}  // namespace
