// The register operations of the boot variable "camera_up", applied to a page of 0x55.
#include "testfun/camera_regs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr size_t kPage = 4096;
constexpr uint8_t kFill = 0x55;

struct RegCase {
    const char* text;
    std::map<size_t, uint8_t> changed;  // every byte that must differ from kFill
};

const RegCase s_cases[] = {
    {"10=aa", {{0x10, 0xAA}}},
    {"10|0f", {{0x10, 0x5F}}},
    {"10&~1", {{0x10, 0x54}}},                                 // and-not: clears bit 0
    {"10&0f", {{0x10, 0x05}}},
    {"10=1,11|80;12&~4,", {{0x10, 0x01}, {0x11, 0xD5}, {0x12, 0x51}}},  // three, any separators
    {"0x10= 0xAB 11=0XCD", {{0x10, 0xAB}, {0x11, 0xCD}}},       // 0x prefixes and blanks
    {"10=1ff", {{0x10, 0xFF}}},                                 // low 8 bits of the operand
    {"10=~0", {{0x10, 0xFF}}},
    {"10+1,11=2", {{0x11, 0x02}}},                              // an unknown operator does nothing
    {"=7", {{0x00, 0x07}}},                                     // a missing offset is 0
    {"10=", {{0x10, 0x00}}},                                    // a missing operand is 0
    {"10=1,11", {{0x10, 0x01}}},                                // cut after an offset
    {"10=1,", {{0x10, 0x01}}},
    {"", {}},
    {"50f=1", {{0x50F, 0x01}}},                                 // the window's last byte
    {"510=1,10=2", {{0x10, 0x02}}},                             // one past it: skipped, the rest applied
    {"ffffffff=1,100000010=2,10000000000000010=3", {}},          // huge offsets never wrap into the window
};

std::vector<uint8_t> apply(const char* text, size_t length, bool cut)
{
    std::vector<uint8_t> page(kPage, kFill);
    excute_reg_op(text, length, cut, page.data());
    return page;
}

TEST(CameraRegisters, OperationsOnThePage)
{
    for (const RegCase& c : s_cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> expected(kPage, kFill);
        for (const auto& [offset, value] : c.changed) expected[offset] = value;
        EXPECT_EQ(apply(c.text, std::strlen(c.text), false), expected);
    }
}

TEST(CameraRegisters, TextEndsAtItsLengthOrNul)
{
    const char text[] = "10=1,11=2\0" "12=3";
    std::vector<uint8_t> expected(kPage, kFill);
    expected[0x10] = 1;
    EXPECT_EQ(apply(text, 5, false), expected);  // "10=1,"
    expected[0x11] = 2;
    EXPECT_EQ(apply(text, sizeof text, false), expected);
}

TEST(CameraRegisters, CutTextDropsTheOperationAtItsEnd)
{
    // "11=2" may have been "11=2f": a cut text applies only operations that ended before the cut.
    std::vector<uint8_t> expected(kPage, kFill);
    expected[0x10] = 1;
    EXPECT_EQ(apply("10=1,11=2", 9, true), expected);
    EXPECT_EQ(apply("10=1,11", 7, true), expected);
    expected[0x11] = 2;
    EXPECT_EQ(apply("10=1,11=2,", 10, true), expected);
}

}  // namespace
