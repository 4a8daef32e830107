/*
 * Runs the motion sensor's self-test against a fake /proc/gsensor_config and a manual clock. A
 * plain test first fixes which answers count as a pass. The fixture then follows a whole run: a
 * start command, polls with a pause before each, and an end command, each through its own open of
 * the driver. The fake records what every granted open wrote, so the order of commands and polls
 * can be read back from it.
 */
#include "device_root.h"
#include "gui_harness.h"

#include "testfun/gsensor.h"
#include "testfun/gsensor_texts.h"

#include <fcntl.h>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;
using Pauses = std::vector<int>;

// Eleven is the length of `test_pass=1`, and the comparison stops there. That is why
// `test_pass=10` passes, while a leading blank shifts the text and fails.
TEST(SensorAnswer, OnlyTheFirstElevenCharactersCount)
{
    struct Case {
        const char* answer;
        bool passed;
    } cases[] = {
        {"test_pass=1", true},
        {"test_pass=1\n", true},
        {"test_pass=10", true},
        {"test_pass=1 x=2 y=-1 z=0", true},
        {" test_pass=1", false},
        {"test_pass=0", false},
        {"test_pass=", false},
        {"TEST_PASS=1", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sensorAnswerPassed(c.answer), c.passed) << c.answer;
}

class SensorTest : public DeviceRoot {
protected:
    // Installs the manual clock and keeps the one it replaces. `m_previousClock` is declared after
    // `clock`, so the address passed is that of a finished object.
    SensorTest() : m_previousClock(lumo::setClock(&clock)) {}
    ~SensorTest() override { lumo::setClock(m_previousClock); }

    // What the driver was told, one entry per open.
    std::vector<std::string> told() const
    {
        std::vector<std::string> written;
        for (const auto& open : sensor->opens()) written.push_back(open.written);
        return written;
    }

    testsupport::ManualClock clock;
    // `driver()` needs the device root and the fake kernel. Both belong to the base class and so
    // exist before this initialiser runs.
    std::shared_ptr<fake::FakeDriverFile> sensor = driver("/proc/gsensor_config");

private:
    Clock* m_previousClock;
};

TEST_F(SensorTest, PollsEveryTwoSecondsUntilTheDriverPassesAndAlwaysEndsTheSelfTest)
{
    // A poll writes nothing, so it shows up in `told()` as an empty string between these two
    // commands.
    const std::string start = "sensor_test=1", end = "sensor_testend=1";
    struct Case {
        std::vector<std::string> answers;  // the start write's open, the polls', the end write's
        int code;
        // One pause comes before each poll, the first included. After three polls without a pass
        // the test gives up, 6 seconds in all.
        Pauses pauses;
        std::vector<std::string> told;
    } cases[] = {
        {{"", "test_pass=1\n", ""}, TEST_PASSED, {2000}, {start, "", end}},
        {{"", "test_pass=10", ""}, TEST_PASSED, {2000}, {start, "", end}},
        {{"", "test_pass=0", "test_pass=1", ""}, TEST_PASSED, {2000, 2000}, {start, "", "", end}},
        {{"", "test_pass=0", "test_pass=0", "test_pass=1 and more", ""}, TEST_PASSED, {2000, 2000, 2000}, {start, "", "", "", end}},
        {{"", " test_pass=1"}, TEST_FAILED, {2000, 2000, 2000}, {start, "", "", "", end}},
        {{"", ""}, TEST_FAILED, {2000, 2000, 2000}, {start, "", "", "", end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers[1]);
        log.lines.clear();
        // A new fake at the same path gives each case an empty list of opens.
        sensor = driver("/proc/gsensor_config");
        sensor->setAnswers(c.answers);
        // The clock is shared by all the cases and its list keeps growing, so only the entries
        // added after this point belong to the case.
        size_t pausesBefore = clock.pauses().size();

        TestSensor item("sensor");
        EXPECT_EQ(item.execute(&log), c.code);
        EXPECT_EQ(Pauses(clock.pauses().begin() + pausesBefore, clock.pauses().end()), c.pauses);
        EXPECT_EQ(told(), c.told);
        for (const auto& open : sensor->opens()) EXPECT_EQ(open.flags & O_ACCMODE, O_RDWR);
        EXPECT_EQ(log.lines, Lines{TXT_SENSOR_START});
        EXPECT_EQ(kernel.openCount(), 0);
    }
}

TEST_F(SensorTest, ADriverThatDoesNotOpenFails)
{
    // Not started: nothing to end, no pause.
    sensor->refuseOpen(0);
    TestSensor notStarted("sensor");
    EXPECT_EQ(notStarted.execute(&log), TEST_FAILED);
    EXPECT_EQ(log.lines, (Lines{TXT_SENSOR_START, TXT_SENSOR_OPEN_FAILED}));
    EXPECT_TRUE(sensor->opens().empty());
    EXPECT_TRUE(clock.pauses().empty());

    // Started, then gone at the first poll: the polling stops, the self-test is still ended.
    log.lines.clear();
    sensor = driver("/proc/gsensor_config", "test_pass=1");
    // Opens are counted from 0: the start command gets through and the first poll is refused.
    sensor->refuseOpen(1);
    TestSensor lostAtPoll("sensor");
    EXPECT_EQ(lostAtPoll.execute(&log), TEST_FAILED);
    EXPECT_EQ(log.lines, (Lines{TXT_SENSOR_START, TXT_SENSOR_OPEN_FAILED}));
    EXPECT_EQ(clock.pauses(), Pauses{2000});
    // Refused opens count as attempts but are missing from `opens()`: start, refused poll and end
    // make 3 attempts, and `told()` has 2 entries.
    EXPECT_EQ(sensor->attempts(), 3);
    EXPECT_EQ(told(), (std::vector<std::string>{"sensor_test=1", "sensor_testend=1"}));
    EXPECT_EQ(kernel.openCount(), 0);
}
