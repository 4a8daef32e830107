// The quick test's results record, kept by the whole program on a copy of the simulated board: the
// lines of a run to its verdict, only whole lines after kills in the middle of runs, a file that
// cannot be opened reported while the run goes on, and without the section "report" no file and
// the same output.
#include "autorun_client.h"
#include "process.h"
#include "record_lines.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

using testsupport::countOf;
using testsupport::Process;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

const char* const kPassingItems = "[function]\ntest_nandflash=1\ntest_USBDisk=1\ntest_wifi=1\n[autorun]\nrunall=0\ndemo_items=0\n";
const char* const kIdentity = "02:4b:00:00:00:07";

// A copy of the board: its root and working directory, and its tools after a poweroff that only
// records that it ran.
class Board {
public:
    explicit Board(const std::string& config)
    {
        const fs::path sim = fs::path(KIOSKER_SOURCE_DIR) / "sim";
        fs::copy(sim / "root", work.file("root"), fs::copy_options::recursive);
        fs::copy(sim / "iwlist", work.file("iwlist"));
        tools.write("poweroff", "#!/bin/sh\ntouch '" + tools.file("poweroff-ran") + "'\n");
        fs::permissions(tools.file("poweroff"), fs::perms::owner_all);
        fs::copy(sim / "bin", tools.path(), fs::copy_options::recursive | fs::copy_options::skip_existing);
        work.write("root/sys/class/net/eth0/address", std::string(kIdentity) + "\n");
        work.write("config.ini", config);
    }

    std::unique_ptr<Process> start(const std::string& program)
    {
        return std::make_unique<Process>(program, std::vector<std::string>{"6"},
                                         std::map<std::string, std::string>{{"KIOSKER_ROOT", root()},
                                                                            {"KIOSKER_DISPLAY", "headless:800x480"},
                                                                            {"KIOSKER_SNAPSHOT", ""},
                                                                            {"PATH", tools.path() + ":/usr/bin:/bin"}},
                                         work.path());
    }
    std::string root() const { return work.file("root"); }

    // Every file of the working directory (the device root's included), by its relative path.
    std::set<std::string> files() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(work.path()))
            found.insert(fs::relative(entry.path(), work.path()).string());
        return found;
    }

    TempDir work;
    TempDir tools;
};

// The board's passing items have run and the idle step after them has reaped their three shell
// commands: nothing more happens.
bool waitForTheRunsEnd(Process& kiosker)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (countOf(kiosker.output(), " terminated.\n") < 3) {
        if (std::chrono::steady_clock::now() > deadline || !kiosker.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line of `path` is whole (it ends in a line break) and one JSON object, as Python reads it.
::testing::AssertionResult wholeJsonLines(const std::string& path)
{
    const char* check =
        "import json, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data.endswith(b'\\n'), 'the last line is not whole'\n"
        "for number, line in enumerate(data.decode('utf-8').split('\\n')[:-1], 1):\n"
        "    assert isinstance(json.loads(line), dict), number\n";
    testsupport::RunResult result = testsupport::run(PYTHON3_EXECUTABLE, {"-c", check, path});
    if (result.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.output << read(path);
}

}  // namespace

TEST(ResultsRecordOnTheBoard, ARunToItsVerdictGivesTheExpectedLines)
{
    Board board(std::string(kPassingItems) + "[report]\npath=/data/results.jsonl\n");
    auto kiosker = board.start(KIOSKER_BINARY);
    ASSERT_TRUE(waitForTheRunsEnd(*kiosker)) << kiosker->output();
    const std::string record = board.root() + "/data/results.jsonl";
    ASSERT_TRUE(wholeJsonLines(record));

    // The flash test logs the partitions' lines as it read them, line breaks included.
    std::string partitions;
    std::istringstream table(read(board.root() + "/proc/partitions"));
    for (std::string line; std::getline(table, line);)
        if (line.find("mtdblock") != std::string::npos)
            partitions += (partitions.empty() ? "\"" : ",\"") + line + "\\n\"";
    const std::string result = "{\"event\":\"result\",\"run\":\"R\",\"key\":";
    const std::vector<std::string> expected{
        std::string("{\"event\":\"run\",\"run\":\"R\",\"version\":\"" KIOSKER_VERSION "\",\"device\":\"") + kIdentity +
            "\",\"time\":\"T\",\"items\":[{\"key\":\"test_nandflash\",\"name\":\"内部储存\"},"
            "{\"key\":\"test_USBDisk\",\"name\":\"U盘测试\"},{\"key\":\"test_wifi\",\"name\":\"无线\"}]}",
        result + "\"test_nandflash\",\"name\":\"内部储存\",\"result\":\"passed\",\"attempt\":1,\"operator\":false,"
                 "\"started\":\"T\",\"ended\":\"T\",\"log\":[" + partitions + "]}",
        result + "\"test_USBDisk\",\"name\":\"U盘测试\",\"result\":\"passed\",\"attempt\":1,\"operator\":false,"
                 "\"started\":\"T\",\"ended\":\"T\",\"log\":[]}",
        result + "\"test_wifi\",\"name\":\"无线\",\"result\":\"passed\",\"attempt\":1,\"operator\":false,"
                 "\"started\":\"T\",\"ended\":\"T\",\"log\":[\"请等待...\",\"Wifi 成功\"]}",
        "{\"event\":\"verdict\",\"run\":\"R\",\"verdict\":\"passed\",\"time\":\"T\"}",
    };
    EXPECT_EQ(testsupport::recordLines(read(record)), expected);
    EXPECT_EQ(kiosker->output().find("[Report]"), std::string::npos) << kiosker->output();
    kiosker->signal(SIGKILL);
}

// Killed at any point, a run leaves whole lines only; the next run appends after them.
TEST(ResultsRecordOnTheBoard, RunsKilledInTheMiddleLeaveOnlyWholeLines)
{
    Board board(std::string(kPassingItems) + "[report]\npath=/data/results.jsonl\n");
    const char* moments[] = {"auto run 1 \n", "auto run 2 \n", "auto run 3 \n", "find cell\n"};
    for (const char* moment : moments) {
        auto kiosker = board.start(KIOSKER_BINARY);
        ASSERT_TRUE(kiosker->waitForOutput(moment)) << kiosker->output();
        kiosker->signal(SIGKILL);
        EXPECT_EQ(kiosker->wait(), 128 + SIGKILL);
    }
    const std::string record = board.root() + "/data/results.jsonl";
    ASSERT_TRUE(wholeJsonLines(record));
    EXPECT_EQ(countOf(read(record), "\"event\":\"run\""), std::size(moments));
}

// The first picture comes before the run's first line; a run ended in order before the line was
// written (a signal in the loop's first step) still leaves it.
TEST(ResultsRecordOnTheBoard, ARunEndedByASignalAtItsStartStillHasItsFirstLine)
{
    Board board(std::string(kPassingItems) + "[report]\npath=/data/results.jsonl\n");
    auto kiosker = board.start(KIOSKER_BINARY);
    ASSERT_TRUE(kiosker->waitForOutput("[--I] receive startup type=6 \n")) << kiosker->output();
    kiosker->signal(SIGTERM);
    EXPECT_EQ(kiosker->wait(), 128 + SIGTERM) << kiosker->output();
    const std::string record = board.root() + "/data/results.jsonl";
    ASSERT_TRUE(wholeJsonLines(record));
    const std::string text = read(record);
    EXPECT_EQ(countOf(text, "\n"), 1u) << text;
    EXPECT_EQ(text.rfind("{\"event\":\"run\",", 0), 0u) << text;
}

TEST(ResultsRecordOnTheBoard, AFileThatCannotBeOpenedIsReportedOnceAndTheRunGoesOn)
{
    Board board(std::string(kPassingItems) + "[report]\npath=/no/such/folder/results.jsonl\n");
    auto kiosker = board.start(KIOSKER_BINARY);
    ASSERT_TRUE(waitForTheRunsEnd(*kiosker)) << kiosker->output();
    const std::string message = "[Report] cannot open " + board.root() +
                                "/no/such/folder/results.jsonl: No such file or directory; the quick test goes on "
                                "without its record\n";
    EXPECT_EQ(countOf(kiosker->output(), message), 1u) << kiosker->output();
    EXPECT_NE(kiosker->output().find("auto run 3 \n"), std::string::npos);
    EXPECT_NE(kiosker->output().find("find cell\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(board.root() + "/no"));
    kiosker->signal(SIGKILL);
}

// The same run on two boards, one of them with a record: the same output, and no file but the record.
TEST(ResultsRecordOnTheBoard, WithoutTheSectionNoFileIsWrittenAndTheOutputIsTheSame)
{
    Board plain(kPassingItems);
    Board recorded(std::string(kPassingItems) + "[report]\npath=results.jsonl\n");
    std::string outputs[2];
    Board* boards[] = {&plain, &recorded};
    for (int i = 0; i < 2; ++i) {
        auto kiosker = boards[i]->start(KIOSKER_BINARY);
        ASSERT_TRUE(waitForTheRunsEnd(*kiosker)) << kiosker->output();
        // The shell commands' pids differ from run to run.
        outputs[i] = kiosker->output();
        for (int digits = 7; digits > 0; --digits)
            outputs[i] = testsupport::replaceShape(outputs[i], "process " + std::string(digits, '9'), "process N");
        kiosker->signal(SIGKILL);
        kiosker->wait();
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    std::set<std::string> expected = plain.files();
    expected.erase("config.ini");
    std::set<std::string> found = recorded.files();
    found.erase("config.ini");
    expected.insert("results.jsonl");
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(wholeJsonLines(recorded.work.file("results.jsonl")));
}
