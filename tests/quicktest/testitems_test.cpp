// The list of a quick test run: "config.ini" [function] read through the table of test classes,
// the demonstration items, and the numbers the configuration holds.
#include "recording_log.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "charset/utf8fromgbk.h"
#include "lumo/inifile.h"
#include "quicktest/config.h"
#include "quicktest/testitems.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using testsupport::ScopedCwd;
using testsupport::StdoutCapture;
using testsupport::TempDir;

namespace {

// A test class that exists only here, to drive the table.
class TableItem : public TestItem {
public:
    // Passing true makes isAutoRun() give true, unlike the demonstration items, which give false.
    explicit TableItem(const char* name) : TestItem(name, true) {}
    int execute(Log*) override { return TEST_PASSED; }
};

TestItem* makeTableItem(const char* name) { return new TableItem(name); }

// The row order matters: the expected lists follow it, not the order of the keys in the
// configuration. test_d stands after the row with the null maker, so a reader of the table that
// stopped there would lose "D".
const TestClassRow s_scriptedTable[] = {
    {"test_a", "A", makeTableItem},
    {"test_b", "B", makeTableItem},
    {"test_c", "C", makeTableItem},
    {"test_later", "L", nullptr},  // a class not built yet
    {"test_d", "D", makeTableItem},
};

// Each test works in a temporary directory of its own, because initTestItems looks for
// "config.ini" in the working directory.
class TestItemsTest : public ::testing::Test {
protected:
    // The demonstration items take their outcomes from a counter shared by the whole process.
    // Without this reset the outcomes would depend on which tests ran before.
    void SetUp() override { demoTestItem::resetCounter(); }
    void TearDown() override { clear(); }

    // The names of the list that initTestItems builds from `config` (none: no "config.ini").
    std::vector<std::string> build(const char* config, TestClassTable table)
    {
        // A test may build many times in a loop, so each build starts from an empty list and no
        // items of the last case are left in it.
        clear();
        // Null only leaves the file unwritten. A "config.ini" from an earlier build in the same
        // test would still be there, so the case without a file needs a test of its own.
        if (config) dir.write("config.ini", config);
        initTestItems(*list, table);
        std::vector<std::string> names;
        for (int i = 0; i < list->size(); ++i) names.push_back(list->item(i).getName());
        return names;
    }
    void clear() { list = std::make_unique<TestList>(); }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> all;
        for (int i = 0; i < list->size(); ++i) all.push_back(list->key(i));
        return all;
    }

    TempDir dir;
    // Must be declared after dir: its initializer reads dir.path(), and the reverse order of
    // destruction ends it before the directory object goes.
    ScopedCwd cwd{dir.path()};
    std::unique_ptr<TestList> list = std::make_unique<TestList>();
};

// "test2" stands here twice, so a name does not identify an item; the keys do.
const std::vector<std::string> kDemoNames = {"test1", "test2", "test2", "test3", "test4"};

std::vector<std::string> demoThen(std::vector<std::string> rest)
{
    std::vector<std::string> names = kDemoNames;
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
}

}  // namespace

TEST_F(TestItemsTest, FunctionKeysEnableTheTablesRowsInTheTablesOrder)
{
    // The three "after an enabled key" cases check that the value read for one row does not carry
    // over to the next: test_a=1 with an empty test_b must give A alone.
    struct Case {
        const char* what;
        const char* config;
        std::vector<std::string> added;
    } cases[] = {
        {"no [function]", "[autorun]\nrunall=1\n", {}},
        {"an empty [function]", "[function]\n[autorun]\ntest_a=1\n", {}},
        {"keys in any order", "[function]\ntest_d=1\ntest_a=1\n", {"A", "D"}},
        {"0 after an enabled key", "[function]\ntest_a=1\ntest_b=0\n", {"A"}},
        {"empty after an enabled key", "[function]\ntest_a=1\ntest_b=\n", {"A"}},
        {"missing after an enabled key", "[function]\ntest_a=1\ntest_c=1\n", {"A", "C"}},
        {"not a number", "[function]\ntest_a=abc\ntest_b=yes\n", {}},
        {"any non-zero number", "[function]\ntest_a=-1\ntest_b=2\ntest_c=7x\n", {"A", "B", "C"}},
        // Only the first 9 characters count: 000000000 and 123456789.
        {"over-long values", "[function]\ntest_a=0000000001\ntest_b=1234567890123\n", {"B"}},
        {"a row without a class", "[function]\ntest_later=1\ntest_d=1\n", {"D"}},
        {"keys of other sections", "[autorun]\ntest_a=1\n[function]\ntest_b=1\n", {"B"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build(c.config, {s_scriptedTable, std::size(s_scriptedTable)}), demoThen(c.added)) << c.what;

    // Each item carries its key for the results record: the demonstration items by their place.
    build("[function]\ntest_d=1\ntest_b=1\n", {s_scriptedTable, std::size(s_scriptedTable)});
    // The configuration names test_d first, yet test_b comes first here, as in the table. The two
    // items named "test2" get different keys, demo2 and demo3.
    EXPECT_EQ(keys(), (std::vector<std::string>{"demo1", "demo2", "demo3", "demo4", "demo5", "test_b", "test_d"}));
}

// A device's run leaves the demonstration items out (one of them always fails); only a 0 does.
TEST_F(TestItemsTest, DemoItemsZeroLeavesTheDemonstrationItemsOut)
{
    const TestClassTable table{s_scriptedTable, std::size(s_scriptedTable)};
    // An empty value counts as not set and keeps the items, although readConfigNumber gives 0 for
    // it too. "no" is a value, and it parses to 0, so it leaves them out.
    struct Case {
        const char* autorun;
        bool demos;
    } cases[] = {
        {"demo_items=0\n", false}, {"demo_items=00\n", false}, {"demo_items=1\n", true},
        {"demo_items=\n", true},   {"runall=1\n", true},       {"demo_items=no\n", false},
    };
    for (const Case& c : cases) {
        // test_b stays enabled in every case, so leaving the demonstration items out is seen as
        // exactly "B" and not as an empty list.
        const std::string config = std::string("[autorun]\n") + c.autorun + "[function]\ntest_b=1\n";
        EXPECT_EQ(build(config.c_str(), table), c.demos ? demoThen({"B"}) : std::vector<std::string>{"B"}) << c.autorun;
    }
    // The key belongs to [autorun] alone.
    EXPECT_EQ(build("[function]\ndemo_items=0\ntest_b=1\n", table), demoThen({"B"}));
}

TEST_F(TestItemsTest, WithoutConfigIniTheListStaysEmptyAndSaysSo)
{
    // The capture must begin before the build, which prints the message. Without the file even the
    // demonstration items are missing.
    StdoutCapture out;
    EXPECT_TRUE(build(nullptr, {s_scriptedTable, std::size(s_scriptedTable)}).empty());
    EXPECT_EQ(out.finish(), "[Error] open config.ini fails.\n");
}

TEST_F(TestItemsTest, TheDemonstrationItemsPassFailAskPassFail)
{
    // The program's own table is used with nothing enabled, so only the five demonstration items
    // remain. A longer list must stop the test here, as the loop below indexes outcomes by the
    // list's size.
    ASSERT_EQ(build("[function]\n", testClassTable()), kDemoNames);
    const int outcomes[] = {TEST_PASSED, TEST_FAILED, TEST_ASK, TEST_PASSED, TEST_FAILED};
    for (int i = 0; i < list->size(); ++i) {
        RecordingLog log;
        TestItem& item = list->item(i);
        EXPECT_FALSE(item.isAutoRun());
        EXPECT_EQ(item.execute(&log), outcomes[i]) << i;
        std::string name = item.getName();
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Test: " + name, "Test: waiting " + name, "Test: waiting0 ...." + name}));
    }
    // The counter runs on over the process: a second list starts where the first ended.
    RecordingLog log;
    // Pass, fail, ask comes round again after three items. Five are used up, so this sixth one
    // asks, though it has the name of the first, which passed.
    EXPECT_EQ(demoTestItem("test1").execute(&log), TEST_ASK);
}

TEST_F(TestItemsTest, TheProgramsTableNamesEveryTestInTheOrderOfTheRun)
{
    struct Row {
        const char* key;
        const char* name;
    } expected[] = {
        {"test_mouse", "鼠标"},       {"test_nandflash", "内部储存"}, {"test_USBDisk", "U盘测试"},
        {"test_wifi", "无线"},        {"test_calts", "触摸屏校准"},   {"test_ethernet", "以太网"},
        {"test_camera", "照相机"},    {"test_lcd", "LCD屏"},          {"test_audio", "音频"},
        {"test_motor", "震动"},       {"test_sensor", "G-传感器"},    {"test_charge", "充电状态"},
        {"test_keypress", "按键"},
    };
    TestClassTable table = testClassTable();
    // Fatal on a mismatch, because the loop runs to table.count and would read past the end of
    // expected if the table had more rows.
    ASSERT_EQ(table.count, std::size(expected));
    for (size_t i = 0; i < table.count; ++i) {
        EXPECT_STREQ(table.rows[i].key, expected[i].key);
        // The table holds its names in GBK and the expected ones are UTF-8, so they are converted
        // before the comparison.
        EXPECT_STREQ(Utf8FromGbk(table.rows[i].name).c_str(), expected[i].name);
    }
}

TEST_F(TestItemsTest, ConfigNumbersAreTheFirstNineCharactersParsedAsDecimal)
{
    // The cut at nine characters counts a minus sign: "-000000001" becomes "-00000000", which is
    // 0. Nine digits give at most 999999999, which fits a 32-bit int.
    dir.write("config.ini",
              "[autorun]\n"
              "one=1\nzero=0\nnegative=-3\nempty=\nword=abc\ntrailing=12abc\nspaced=  7\n"
              "long=1234567890\nleadingzeros=0000000001\nlongnegative=-000000001\nnine=999999999999\n");
    IniFile ini;
    ASSERT_EQ(ini.open(QUICKTEST_CONFIG_FILE), 0);
    struct Case {
        const char* key;
        int number;
    } cases[] = {{"one", 1},       {"zero", 0},           {"negative", -3},     {"empty", 0},
                 {"word", 0},      {"trailing", 12},      {"spaced", 7},        {"long", 123456789},
                 {"leadingzeros", 0}, {"longnegative", 0}, {"nine", 999999999}, {"absent", 0}};
    for (const Case& c : cases) EXPECT_EQ(readConfigNumber(ini, "autorun", c.key), c.number) << c.key;
    // "one" is 1 in [autorun], but the lookup keeps to the section asked for, so here it is as
    // absent as an unknown key.
    EXPECT_EQ(readConfigNumber(ini, "function", "one"), 0);
}

TEST(TestItem, KeepsItsGbkNameInUtf8AndStartsUntested)
{
    TableItem item("\xC4\xDA\xB2\xBF\xB4\xA2\xB4\xE6");  // 内部储存
    EXPECT_STREQ(item.getName(), "内部储存");
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_FALSE(item.getTested());
    EXPECT_TRUE(item.isAutoRun());
    item.setResult(RESULT_FAIL);
    item.setTested(true);
    EXPECT_EQ(item.getResult(), RESULT_FAIL);
    EXPECT_TRUE(item.getTested());

    // The statement runs in a child process, so the failed check ends only that one. The pattern
    // is a regular expression matched against its standard error, hence the escaped parentheses.
    EXPECT_DEATH(TableItem(""), "testfun/log: TestItem: check \"name && strlen\\(name\\)\"");
}
