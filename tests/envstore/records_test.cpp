// Record operations on a block in memory.
#include "env_fixtures.h"
#include "stdout_capture.h"

#include "envstore/envblock.h"
#include "envstore/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using envtest::Vars;

// Runs the record operations directly on one block in memory and compares the bytes they leave
// behind. A test fills m_block through load or loadData, hands b() to an operation and then looks
// at its result, its output and the block. The global mtd_sector decides where the data starts:
// 0x11 puts it at offset 5, after CRC and flag, and 3 at offset 4. SetUp sets it anew for each
// test, so a value left by another test cannot shift the offsets.
class Records : public ::testing::Test {
protected:
    void SetUp() override { mtd_sector = 0x11; }

    // The filler is what follows the records; a value other than NUL shows whether an operation
    // writes its own terminator or merely finds zeros there.
    void load(const Vars& vars, char filler = '\0') { m_block = envtest::block(vars, envtest::Layout::Redundant, 1, false, filler); }
    void loadData(const std::string& data) { m_block = envtest::blockFromData(data, envtest::Layout::Redundant, 1); }
    // The pointer leads into the string's own storage, so it must be fetched again after load or
    // loadData has replaced the block.
    unsigned char* b() { return reinterpret_cast<unsigned char*>(m_block.data()); }

    // The data area up to and including the terminating empty record.
    std::string usedData()
    {
        int used = calculate_uboot_var_overall_length(b());
        if (used < 0) return "<no end>";
        // The used length includes the NUL of the last record but not the empty record after it,
        // hence the + 1: "a=1\0bb=2\0\0" has length 9 and gives 10 bytes. An empty environment has
        // length 1 and is given as two NULs without reading the block.
        return used == 1 ? std::string(2, '\0') : m_block.substr(5, static_cast<size_t>(used) + 1);
    }

    std::string m_block;
    envtest::ScopedProfile m_profile{env_bootenv_profile()};
};

struct WriteCase {
    const char* title;
    Vars before;
    const char* name;
    std::optional<std::string> value;  // none: delete
    // 0 means changed and -1 refused or not found; 2, for a record that does not fit, has its own
    // test below.
    int result;
    Vars after;
};

TEST_F(Records, WriteTable)
{
    // Replacing removes the old record and appends the new one, which is why "b" ends up behind
    // "c". In the rows with -1 the records must come out unchanged.
    const WriteCase cases[] = {
        {"replace moves to the end", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "b", "22", 0, {{"a", "1"}, {"c", "3"}, {"b", "22"}}},
        {"append after the last record", {{"a", "1"}}, "b", "2", 0, {{"a", "1"}, {"b", "2"}}},
        {"append into an empty environment", {}, "a", "1", 0, {{"a", "1"}}},
        {"delete the first record", {{"a", "1"}, {"b", "2"}}, "a", std::nullopt, 0, {{"b", "2"}}},
        {"delete the last record", {{"a", "1"}, {"b", "2"}}, "b", std::nullopt, 0, {{"a", "1"}}},
        {"delete the only record", {{"a", "1"}}, "a", std::nullopt, 0, {}},
        {"append after a three-byte record", {{"x", "1"}}, "long_name", "value", 0, {{"x", "1"}, {"long_name", "value"}}},
        {"empty value", {{"a", "1"}}, "e", "", 0, {{"a", "1"}, {"e", ""}}},
        {"value with '=' and blanks", {}, "args", "console=ttyS0 root=/dev/mtdblock3", 0,
         {{"args", "console=ttyS0 root=/dev/mtdblock3"}}},
        {"names are case-sensitive", {{"Path", "1"}}, "path", "2", 0, {{"Path", "1"}, {"path", "2"}}},
        {"a prefix is another name", {{"ab", "1"}}, "a", "2", 0, {{"ab", "1"}, {"a", "2"}}},
        {"delete an absent name", {{"a", "1"}}, "b", std::nullopt, -1, {{"a", "1"}}},
        {"null name", {{"a", "1"}}, nullptr, "1", -1, {{"a", "1"}}},
        {"empty name", {{"a", "1"}}, "", "1", -1, {{"a", "1"}}},
        {"name with '='", {{"a", "1"}}, "a=b", "1", -1, {{"a", "1"}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.title);
        load(c.before, 'F');
        // CRC and flag must stay as they are: a change of records leaves the old CRC in the block,
        // so it has to be computed anew before the block is stored.
        std::string header = m_block.substr(0, 5);
        testsupport::StdoutCapture captured;
        EXPECT_EQ(env_write_para_byte(c.name, c.value ? c.value->c_str() : nullptr, b()), c.result);
        captured.finish();
        EXPECT_EQ(usedData(), envtest::records(c.after));
        EXPECT_EQ(m_block.substr(0, 5), header);
    }
}

TEST_F(Records, RemovedBytesBecomeFillerAndTheRestStays)
{
    // The used data is "first=1\0b=2\0\0", 13 bytes. Deleting the first 8 moves the remaining 5 to
    // the front, and bytes 5 to 12 keep what they held before.
    load({{"first", "1"}, {"b", "2"}}, 'F');
    ASSERT_EQ(env_write_para_byte("first", nullptr, b()), 0);
    // "b=2\0\0" moved to the start; the old bytes stay behind the new end.
    EXPECT_EQ(m_block.substr(5, 14), std::string("b=2\0\0", 5) + std::string("=1\0b=2\0\0", 8) + "F");
}

TEST_F(Records, RecordMustFitTheBlock)
{
    // The used data ends 20 bytes before the block's end: room for "n=", 16 bytes and two NULs.
    std::string data = "big=" + std::string(ENV_BLOCK_SIZE - 5 - 20 - 5, 'x');
    // One NUL ends the record and the other is the empty record that closes the list. A new record
    // starts on that second NUL, so it counts among the 20 free bytes.
    data += std::string(1, '\0') + '\0';
    loadData(data);
    std::string before = m_block;
    testsupport::StdoutCapture captured;
    // "n=" with 17 characters and two NULs makes 2 + 17 + 2 = 21 bytes, one too many; with 16 it
    // fills the block to its last byte.
    EXPECT_EQ(env_write_para_byte("n", std::string(17, 'v').c_str(), b()), 2);
    EXPECT_EQ(captured.finish(),
              "variable n doesn't fit into the environment block: 21 bytes needed, 20 free\n");
    // The refusal must come before any change, or the caller would be left with a damaged block.
    EXPECT_EQ(m_block, before);

    EXPECT_EQ(env_write_para_byte("n", std::string(16, 'v').c_str(), b()), 0);
    EXPECT_EQ(m_block.substr(ENV_BLOCK_SIZE - 20), "n=" + std::string(16, 'v') + std::string(2, '\0'));
}

TEST_F(Records, StructureScans)
{
    // Positions count from the start of the block: "a=1" lies at 5 to 8 with its NUL, and "bb=2"
    // starts at 9. Its '=' is at 11, so env_find_para_pos gives 12, the first byte of the value.
    loadData(std::string("a=1\0bb=2\0\0", 10));
    EXPECT_EQ(calculate_uboot_var_overall_length(b()), 9);
    EXPECT_EQ(env_find_next_pos(5, b()), 9);
    EXPECT_EQ(env_find_para_pos(9, b()), 12);
    EXPECT_EQ(env_cmp_name(9, b(), "bb"), 0);
    EXPECT_EQ(env_cmp_name(9, b(), "b"), -1);

    load({});
    EXPECT_EQ(calculate_uboot_var_overall_length(b()), 1);

    // No NUL or '=' before the last byte: nothing is found, and no record ends inside the block.
    m_block.assign(ENV_BLOCK_SIZE, 'x');
    m_block[ENV_BLOCK_SIZE - 1] = '\0';
    EXPECT_EQ(env_find_next_pos(5, b()), 0);
    EXPECT_EQ(env_find_para_pos(5, b()), 0);
    EXPECT_EQ(calculate_uboot_var_overall_length(b()), -1);
    EXPECT_EQ(new_env_buf(b(), "a", "1"), -1);
    // Now the first record has an end at 100, but still no empty record closes the list, so the
    // erase must refuse.
    m_block[100] = '\0';
    EXPECT_EQ(erase_env_buf(5, 100, b()), -1);
}

TEST_F(Records, ReadTable)
{
    load({{"a", "1"}, {"args", "x=y=z"}, {"e", ""}, {"Name", "upper"}, {"six", "123456"}});
    struct Case {
        const char* name;
        // Capacity on the way in. Afterwards sizeAfter holds the length of the value, also when
        // the buffer was too small, so a caller learns how much is needed; for an unknown name it
        // stays unchanged.
        uint32_t size;
        int result;
        uint32_t sizeAfter;
        std::string buffer;  // the 8 bytes of the buffer afterwards (filled with '#' before)
        std::string output;
    };
    const Case cases[] = {
        {"a", 8, 0, 1, "1#######", ""},
        {"args", 8, 0, 5, "x=y=z###", ""},
        {"e", 8, 0, 0, "########", ""},
        {"six", 6, 0, 6, "123456##", ""},  // exactly the buffer's size: no NUL added
        {"six", 5, -1, 6, "########", "variable length 6 is great than buffer size 5\n"},
        {"name", 8, -1, 8, "########", "name not found...\n"},
        {"ar", 8, -1, 8, "########", "ar not found...\n"},
        {"", 8, -1, 8, "########", " not found...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[8];
        // The '#' bytes reveal any write beyond the value, a terminating NUL included, and any
        // write at all after a failure.
        std::memset(buffer, '#', sizeof buffer);
        uint32_t size = c.size;
        testsupport::StdoutCapture captured;
        EXPECT_EQ(env_read_para(c.name, buffer, b(), &size), c.result);
        EXPECT_EQ(captured.finish(), c.output);
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(std::string(buffer, sizeof buffer), c.buffer);
    }
    uint32_t size = 8;
    char buffer[8];
    EXPECT_EQ(env_read_para(nullptr, buffer, b(), &size), -1);
}

TEST_F(Records, EnvironmentWithoutRecords)
{
    // The filler is NUL here, so the whole data area has no '=' and an additional message appears
    // before the usual one.
    load({});
    char buffer[8];
    uint32_t size = sizeof buffer;
    testsupport::StdoutCapture captured;
    EXPECT_EQ(env_read_para("a", buffer, b(), &size), -1);
    EXPECT_EQ(captured.finish(), "can't search '=' character in flash\na not found...\n");

    // A '=' in the filler is no record either.
    load({}, '=');
    testsupport::StdoutCapture capturedAgain;
    EXPECT_EQ(env_read_para("a", buffer, b(), &size), -1);
    EXPECT_EQ(capturedAgain.finish(), "a not found...\n");
}

TEST_F(Records, RecordsWithoutEqualsNeverMatch)
{
    // The record without '=' is passed over, not taken as the end of the list, so "a" behind it is
    // still found. Deleting "a" leaves it in place: 7 characters, its NUL and the closing NUL make
    // the 9 bytes compared below.
    loadData(std::string("novalue\0a=1\0\0", 14));
    char buffer[8] = {};
    uint32_t size = sizeof buffer;
    EXPECT_EQ(env_read_para("novalue", buffer, b(), &size), -1);
    size = sizeof buffer;
    EXPECT_EQ(env_read_para("a", buffer, b(), &size), 0);
    EXPECT_EQ(std::string(buffer, size), "1");
    EXPECT_EQ(env_write_para_byte("a", nullptr, b()), 0);
    EXPECT_EQ(usedData(), std::string("novalue\0\0", 9));
}

TEST_F(Records, SingleLayoutStartsAtByteFour)
{
    // Must be set before the operations and agree with the layout of the block. "a=1" then lies at
    // 4 to 7, "b=2" at 8 to 11, and the closing NUL at 12.
    mtd_sector = 3;
    m_block = envtest::block({{"a", "1"}}, envtest::Layout::Single);
    ASSERT_EQ(env_write_para_byte("b", "2", b()), 0);
    EXPECT_EQ(m_block.substr(4, 9), std::string("a=1\0b=2\0\0", 9));
}

}  // namespace
