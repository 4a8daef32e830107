// The results record through the quick test window: the lines of a whole run, the item keys of the
// program's list, the last log lines of an item, results only for runs that started, the power-off
// on storage before "poweroff" runs, and a record that cannot be kept leaving the run going.
#include "quicktest_fixture.h"
#include "record_lines.h"
#include "text_count.h"

#include "quicktest/recordcopy.h"
#include "quicktest/testitems.h"
#include "widgets/qoredit.h"

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using quicktest::ItemScript;
using testsupport::countOf;

namespace {

const std::vector<int> kPass{TEST_PASSED};
const std::vector<int> kFail{TEST_FAILED};
const std::vector<int> kAsk{TEST_ASK};

const char* const kRecorded = "[report]\npath=results.jsonl\n";

std::string q(const std::string& text) { return "\"" + text + "\""; }

std::string runLine(const std::string& device, const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string listed;
    for (const auto& [key, name] : items)
        listed += (listed.empty() ? "" : ",") + std::string("{\"key\":") + q(key) + ",\"name\":" + q(name) + "}";
    return "{\"event\":\"run\",\"run\":\"R\",\"version\":\"" KIOSKER_VERSION "\",\"device\":" + q(device) +
           ",\"time\":\"T\",\"items\":[" + listed + "]}";
}

struct Result {
    std::string key;
    std::string name;
    bool passed;
    int attempt;
    bool byOperator;
    std::vector<std::string> log;  // as JSON has them, quotes left out
};

std::string resultLine(const Result& r)
{
    std::string log;
    for (const std::string& line : r.log) log += (log.empty() ? "" : ",") + q(line);
    return "{\"event\":\"result\",\"run\":\"R\",\"key\":" + q(r.key) + ",\"name\":" + q(r.name) +
           ",\"result\":" + q(r.passed ? "passed" : "failed") + ",\"attempt\":" + std::to_string(r.attempt) +
           ",\"operator\":" + (r.byOperator ? "true" : "false") + ",\"started\":\"T\",\"ended\":\"T\",\"log\":[" +
           log + "]}";
}

std::string verdictLine(bool passed)
{
    return std::string("{\"event\":\"verdict\",\"run\":\"R\",\"verdict\":") + q(passed ? "passed" : "failed") +
           ",\"time\":\"T\"}";
}

const std::string kPowerOffLine = "{\"event\":\"poweroff\",\"run\":\"R\",\"time\":\"T\"}";

// An item that writes many lines, the last one in GBK with a tab and quotes.
class WordyItem : public TestItem {
public:
    WordyItem() : TestItem("W", false) {}
    int execute(Log* log) override
    {
        for (int i = 0; i < 12; ++i) log->Message("line %d", i);
        log->Message("%s", quicktest::gbk("成功\t\"好\"").c_str());
        return TEST_PASSED;
    }
};

// The real kernel, but the results file's writes and flushes fail as a test says.
class FailingStorage : public sysio::RealKernel {
public:
    FailingStorage() : m_previous(sysio::setKernel(this)) {}
    ~FailingStorage() override { sysio::setKernel(m_previous); }

    int open(const char* path, int flags, mode_t mode) override
    {
        const int fd = RealKernel::open(path, flags, mode);
        if (fd >= 0 && std::string(path) == "results.jsonl") m_fd = fd;
        return fd;
    }
    ssize_t write(int fd, const void* buf, size_t len) override
    {
        if (fd != m_fd || ++writes != failingWrite) return RealKernel::write(fd, buf, len);
        if (writeError == 0) return RealKernel::write(fd, buf, len / 2);
        errno = writeError;
        return -1;
    }
    int fsync(int fd) override
    {
        if (fd != m_fd || ++syncs != failingSync) return RealKernel::fsync(fd);
        errno = EIO;
        return -1;
    }

    int failingWrite = 0;  // the write (from 1) that fails
    int writeError = 0;    // its errno; 0: it writes half of the line
    int failingSync = 0;   // the flush (from 1) that fails with EIO
    int writes = 0;
    int syncs = 0;

private:
    sysio::Kernel* m_previous;
    int m_fd = -1;
};

class ResultsRecord : public quicktest::QuickTestFixture {
protected:
    // The lines of the record, times as "T" and the run id as "R"; every line of one run has the
    // same id.
    std::vector<std::string> records(const std::string& file = "results.jsonl")
    {
        const std::string text = work.read(file);
        std::istringstream lines(text);
        std::string runId;
        for (std::string line; std::getline(lines, line);) {
            const std::string field = "\"run\":\"";
            const size_t at = line.find(field);
            if (at == std::string::npos) continue;
            const std::string id = line.substr(at + field.size(), 16);
            if (line.rfind("{\"event\":\"run\"", 0) == 0) runId = id;
            EXPECT_EQ(id, runId) << line;
        }
        return testsupport::recordLines(text);
    }

    // The device's root, so that the identity is never read from the machine's own /sys.
    testsupport::DeviceRoot root;
};

}  // namespace

// Every kind of line in the order of the run: results by the test and by the operator, a failure and
// its re-test, the verdict when it shows, and the power-off on storage before "poweroff" runs.
TEST_F(ResultsRecord, AWholeRunWritesItsStartEachResultTheVerdictAndThePowerOff)
{
    root.write("sys/class/net/eth0/address", "02:4b:00:00:00:07\n");
    tools.add("poweroff", "cp results.jsonl at-poweroff.jsonl");
    start({{"A", kPass}, {"B", {TEST_FAILED, TEST_PASSED}}, {"C", kAsk}},
          (std::string("[autorun]\nrunall=0\n") + kRecorded).c_str());
    const std::string started = runLine("02:4b:00:00:00:07", {{"item1", "A"}, {"item2", "B"}, {"item3", "C"}});
    // The start goes to storage just after the first picture, before any item runs.
    advance(1);
    EXPECT_EQ(records(), std::vector<std::string>{started});
    EXPECT_EQ(printed, "");

    advance(100);
    ASSERT_EQ(boxText(), "B失败,是否要重新测试？");
    answer(true);
    advance(100);
    ASSERT_EQ(boxText(), "C: 请确定此功能是否OK?");
    answer(true);
    ASSERT_EQ(boxText(), "全部测试通过！");
    key(VK_Select);
    tapPowerOff();

    const std::vector<std::string> expected{
        started,
        resultLine({"item1", "A", true, 1, false, {"run 0"}}),
        resultLine({"item2", "B", false, 1, false, {"run 1"}}),
        resultLine({"item2", "B", true, 2, false, {"run 1"}}),
        resultLine({"item3", "C", true, 1, true, {"run 2"}}),
        verdictLine(true),
        kPowerOffLine,
    };
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(records("at-poweroff.jsonl"), expected);
    EXPECT_EQ(printed, "auto run 1 \nauto run 2 \nauto run 2 \nauto run 3 \n") << "recording prints nothing";
}

// The run's first line waits for the first picture; an operator who acts before it is written (a
// row tapped, "关机") still finds it first in the record, before the line of what he did; a key
// chooses nothing yet, and the line comes with the next step.
TEST_F(ResultsRecord, AnOperatorWhoActsBeforeTheFirstLineFindsItFirst)
{
    root.write("sys/class/net/eth0/address", "02:4b:00:00:00:07\n");
    const std::string started = runLine("02:4b:00:00:00:07", {{"item1", "A"}});
    const std::string passedA = resultLine({"item1", "A", true, 1, false, {"run 0"}});
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> lines;
    } cases[] = {
        {"a row tapped", [&] { tapRow(0); }, {started, passedA, verdictLine(true)}},
        {"the select key, which chooses nothing yet", [&] { key(VK_Select); }, {}},
        {"关机", [&] { tapPowerOff(); }, {started, kPowerOffLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(work.file("results.jsonl").c_str());
        restart({{"A", kPass}}, (std::string("[autorun]\nrunall=0\n") + kRecorded).c_str());
        EXPECT_EQ(records(), std::vector<std::string>{}) << "before the first picture's step";
        c.act();
        EXPECT_EQ(records(), c.lines);
        advance(1);
        EXPECT_EQ(records().at(0), started);
    }
}

// With "runall" every failure shows the verdict again; the record has it once, and again only when it
// changes.
TEST_F(ResultsRecord, TheVerdictIsRecordedWhenItChangesAndTheOperatorsNoIsAFailure)
{
    start({{"X", kFail}, {"Y", kAsk}, {"Z", kFail}}, (std::string("[autorun]\nrunall=1\n") + kRecorded).c_str());
    advance(100);
    answer(false);
    advance(50);
    const std::vector<std::string> expected{
        runLine("unknown", {{"item1", "X"}, {"item2", "Y"}, {"item3", "Z"}}),
        resultLine({"item1", "X", false, 1, false, {"run 0"}}),
        verdictLine(false),
        resultLine({"item2", "Y", false, 1, true, {"run 1"}}),
        resultLine({"item3", "Z", false, 1, false, {"run 2"}}),
    };
    EXPECT_EQ(records(), expected);
}

TEST_F(ResultsRecord, TheProgramsItemsAreKnownByTheirKeysAndTheDemonstrationItemsByTheirPlace)
{
    demoTestItem::resetCounter();
    work.write("config.ini", std::string("[function]\ntest_wifi=1\ntest_nandflash=1\n") + kRecorded);
    open();
    advance(1);
    EXPECT_EQ(records(), std::vector<std::string>{runLine(
                             "unknown", {{"demo1", "test1"},
                                         {"demo2", "test2"},
                                         {"demo3", "test2"},
                                         {"demo4", "test3"},
                                         {"demo5", "test4"},
                                         {"test_nandflash", "内部储存"},
                                         {"test_wifi", "无线"}})});
}

// The record keeps an item's last ten lines in UTF-8; the screen still gets every line as it was.
TEST_F(ResultsRecord, AResultCarriesTheLastLinesOfItsItemAsTheScreenShowsThem)
{
    work.write("config.ini", kRecorded);
    open([](TestList& list) { list.add(new WordyItem); });
    advance(50);
    std::vector<std::string> log;
    for (int i = 3; i < 12; ++i) log.push_back("line " + std::to_string(i));
    log.push_back("成功\\t\\\"好\\\"");
    ASSERT_EQ(records().size(), 3u);
    EXPECT_EQ(records()[1], resultLine({"item1", "W", true, 1, false, log}));
    std::string screen;
    for (int i = 0; i < 12; ++i) screen += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(wnd->logEdit().getText(), screen + "成功\t\"好\"\n");
}

// A test that goes on by itself has its result when it reports its end; an end without a result, a
// stray end and a question closed without an answer record nothing, and the next run of the item
// counts as its second.
TEST_F(ResultsRecord, OnlyARunThatStartedGetsAResultAndOnlyOne)
{
    start({{"P", {TEST_PENDING}}, {"Q", kAsk}}, (std::string("[autorun]\nrunall=0\n") + kRecorded).c_str());
    advance(50);
    postFinished();  // P has set no result
    advance(50);
    ASSERT_EQ(boxText(), "Q: 请确定此功能是否OK?");
    key(VK_Escape);
    ASSERT_EQ(records().size(), 1u);

    tapRow(1);
    answer(true);
    tapRow(0);
    items[0]->setResult(RESULT_PASS);
    postFinished();
    postFinished();
    const std::vector<std::string> expected{
        runLine("unknown", {{"item1", "P"}, {"item2", "Q"}}),
        resultLine({"item2", "Q", true, 2, true, {"run 1"}}),
        resultLine({"item1", "P", true, 2, false, {"run 0"}}),
        verdictLine(true),
    };
    EXPECT_EQ(records(), expected);
}

// A record that cannot be kept is reported once, and the run goes on as without it: every item runs,
// the verdict shows. A write that the kernel interrupted before it wrote anything is made again.
TEST_F(ResultsRecord, AFileThatCannotBeOpenedOrWrittenIsReportedOnceAndTheRunGoesOn)
{
    const char* const kGoesOn = "; the quick test goes on without its record\n";
    struct Case {
        const char* what;
        const char* path;
        int failingWrite, writeError, failingSync;
        std::string message;
        size_t lines;  // whole lines left in the file
    } cases[] = {
        {"no such directory", "missing/results.jsonl", 0, 0, 0,
         std::string("[Report] cannot open missing/results.jsonl: No such file or directory") + kGoesOn, 0},
        {"a directory", ".", 0, 0, 0, std::string("[Report] cannot open .: Is a directory") + kGoesOn, 0},
        {"a symbolic link", "link.jsonl", 0, 0, 0,
         std::string("[Report] cannot open link.jsonl: it is a symbolic link") + kGoesOn, 0},
        {"a FIFO", "fifo.jsonl", 0, 0, 0, std::string("[Report] cannot open fifo.jsonl: not a regular file") + kGoesOn, 0},
        {"storage full", "results.jsonl", 2, ENOSPC, 0,
         std::string("[Report] cannot write results.jsonl: No space left on device") + kGoesOn, 1},
        {"half a line written", "results.jsonl", 2, 0, 0,
         std::string("[Report] cannot write results.jsonl: No space left on device") + kGoesOn, 1},
        {"the flush fails", "results.jsonl", 0, 0, 3,
         std::string("[Report] cannot write results.jsonl: Input/output error") + kGoesOn, 3},
        {"interrupted", "results.jsonl", 2, EINTR, 0, "", 5},
    };
    // Planted where the record goes: it must not be followed to where the link points, nor read from.
    ASSERT_EQ(symlink(work.file("elsewhere.jsonl").c_str(), work.file("link.jsonl").c_str()), 0);
    ASSERT_EQ(mkfifo(work.file("fifo.jsonl").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(work.file("results.jsonl").c_str());
        FailingStorage storage;
        storage.failingWrite = c.failingWrite;
        storage.writeError = c.writeError;
        storage.failingSync = c.failingSync;
        restart({{"A", kPass}, {"B", kPass}, {"C", kPass}},
                (std::string("[autorun]\nrunall=1\n[report]\npath=") + c.path + "\n").c_str());
        advance(150);
        EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(verdict(), "全部测试通过！");
        // The message once, where the failure came, and otherwise what the run prints anyway.
        std::string others = printed;
        if (const size_t at = others.find(c.message); !c.message.empty() && at != std::string::npos)
            others.erase(at, c.message.size());
        EXPECT_EQ(others, "auto run 1 \nauto run 2 \nauto run 3 \n") << printed;
        // Nothing more is tried after a failure.
        if (!c.message.empty() && (c.failingWrite || c.failingSync)) {
            EXPECT_EQ(storage.writes, std::max(c.failingWrite, c.failingSync));
        }
        size_t whole = 0;
        for (const std::string& line : records()) whole += line.front() == '{' && line.back() == '}';
        EXPECT_EQ(whole, c.lines);
        while (QuickTestBox* left = box()) left->destroy();
        wnd->destroy();
        wnd = nullptr;
        gui.settle();
    }
    EXPECT_EQ(work.read("elsewhere.jsonl"), "");
}

// A line that a power cut (or a full disk) left unfinished at the end of the file is ended before the
// next run appends, so that only that line is lost.
TEST_F(ResultsRecord, ALineLeftUnfinishedIsEndedBeforeTheNextRunAppends)
{
    work.write("results.jsonl", "{\"event\":\"run\",\"run\":\"0123456789abcdef\"}\n{\"event\":\"res");
    start({{"A", kPass}}, kRecorded);
    advance(50);
    const std::vector<std::string> expected{
        "{\"event\":\"run\",\"run\":\"R\"}",
        "{\"event\":\"res",
        runLine("unknown", {{"item1", "A"}}),
        resultLine({"item1", "A", true, 1, false, {"run 0"}}),
        verdictLine(true),
    };
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(work.read("results.jsonl").back(), '\n');
}

// Each end of the run (a verdict shown, the power-off) copies the lines that the copy lacks: at
// the power-off, before "poweroff" runs, the copy holds the run's lines once each, as the record does.
TEST_F(ResultsRecord, EachEndOfARunCopiesItsNewLinesOffTheDevice)
{
    root.write("sys/class/net/eth0/address", "02:4b:00:00:00:07\n");
    std::filesystem::create_directories(root.file("media/usb"));
    const std::string copyName = "media/usb/02-4b-00-00-00-07.jsonl";
    tools.add("poweroff", "cp " + root.file(copyName) + " at-poweroff.jsonl");
    start({{"A", kPass}, {"B", {TEST_FAILED, TEST_PASSED}}},
          "[autorun]\nrunall=1\n[report]\npath=results.jsonl\ncopy_dir=/media/usb\n");
    advance(100);
    // B failed: the failure verdict ended the run for now.
    const std::string atFailure = work.read("results.jsonl");
    EXPECT_EQ(records().back(), verdictLine(false));
    EXPECT_EQ(root.read(copyName), atFailure);

    tapRow(1);  // the re-test passes: a verdict again
    advance(50);
    EXPECT_EQ(records().back(), verdictLine(true));
    EXPECT_EQ(root.read(copyName), work.read("results.jsonl"));
    key(VK_Select);
    tapPowerOff();
    EXPECT_EQ(records().back(), kPowerOffLine);
    EXPECT_EQ(work.read("at-poweroff.jsonl"), work.read("results.jsonl"));
    EXPECT_EQ(printed.find("[Report]"), std::string::npos) << printed;
}

// A copy directory that is missing is reported once a run, on the screen's log and standard output;
// the lines wait for the run's next end, the device's own record is whole and "poweroff" runs.
TEST_F(ResultsRecord, ACopyDirectoryThatIsMissingIsReportedOnceAndTheLinesWaitForTheNextEnd)
{
    const std::string message = "[Report] cannot copy the record to usb/unknown.jsonl: No such file or directory";
    for (const bool mountedBeforePowerOff : {false, true}) {
        SCOPED_TRACE(mountedBeforePowerOff ? "mounted before the power-off" : "never mounted");
        std::filesystem::remove_all(work.file("usb"));
        std::remove(work.file("results.jsonl").c_str());
        tools.clearCalls();
        restart({{"X", kFail}, {"Y", kPass}, {"Z", kFail}},
                "[autorun]\nrunall=1\n[report]\npath=results.jsonl\ncopy_dir=usb\n");
        advance(150);
        ASSERT_EQ(verdict(), "测试失败!");
        EXPECT_EQ(countOf(printed, message + "; its lines stay on the device\n"), 1u) << printed;
        EXPECT_EQ(countOf(wnd->logEdit().getText(), message + "\n"), 1u) << wnd->logEdit().getText();
        if (mountedBeforePowerOff) std::filesystem::create_directories(work.file("usb"));
        key(VK_Select);
        tapPowerOff();
        EXPECT_EQ(tools.calls(), "poweroff \n");
        EXPECT_EQ(records().size(), 6u);  // run, X, verdict, Y, Z, power-off
        EXPECT_EQ(countOf(printed, message), 1u) << printed;
        if (mountedBeforePowerOff) {
            EXPECT_EQ(work.read("usb/unknown.jsonl"), work.read("results.jsonl"));
        } else {
            EXPECT_FALSE(std::filesystem::exists(work.file("usb")));
        }
        while (QuickTestBox* left = box()) left->destroy();
        wnd->destroy();
        wnd = nullptr;
        gui.settle();
    }
}

TEST(RecordCopyName, IsTheDeviceWithOnlyLettersAndDigitsKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"02:4b:00:00:00:07", "02-4b-00-00-00-07.jsonl"},
        {"unknown", "unknown.jsonl"},
        {"../../etc/passwd", "------etc-passwd.jsonl"},  // never a path of its own
        {"a b\tc\xe4\xb8\xad", "a-b-c---.jsonl"},
    };
    for (const auto& [device, name] : cases) EXPECT_EQ(copyFileName(device), name) << device;
}
