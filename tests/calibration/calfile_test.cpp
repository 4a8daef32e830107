// The stored calibration: "calibration.dat" written and loaded whole or not at all, and handed to the
// driver at start-up unless it is missing, the identity or unusable.
#include "stdout_capture.h"
#include "touch_driver_fixture.h"

#include "calibration/calfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

using Record = fake::FakeTouchDriver::Record;

namespace {

// The record's bytes as they lie in memory, which is exactly what the file holds: no header and no
// text conversion.
std::string bytesOf(const Record& record) { return std::string(reinterpret_cast<const char*>(record.data()), sizeof record); }

// A disk that fills up after `room` bytes.
class FullDisk : public fake::FakeDevice {
public:
    explicit FullDisk(size_t room) : m_room(room) {}
    // Takes what still fits and reports that count, so with room for 10 bytes a longer first write
    // returns 10 and the next one returns -1 with ENOSPC.
    ssize_t write(int, const void*, size_t len) override
    {
        if (m_room == 0) {
            errno = ENOSPC;
            return -1;
        }
        size_t n = std::min(len, m_room);
        m_room -= n;
        return static_cast<ssize_t>(n);
    }

private:
    size_t m_room;
};

class StoredCalibration : public ::testing::Test {
protected:
    struct Outcome {
        int result;
        std::string printed;
    };

    Outcome calibrateFromFile()
    {
        testsupport::StdoutCapture out;
        int result = touchScreenCalibrate();
        return {result, out.finish()};
    }

    TouchDriverNode node;
    testsupport::TempDir work;
    // Declared after `work` because it is built from its path, and so destroyed before it. The
    // relative name calibration.dat then resolves inside the temporary directory.
    testsupport::ScopedCwd cwd{work.path()};
};

// Distinct values of both signs, so a swapped, dropped or truncated field makes a comparison fail.
const Record kFitted = {-21845, 12, 5461234, 7, 17476, -98765, 87381};

}  // namespace

TEST_F(StoredCalibration, AWrittenRecordGoesToTheDriverAtStartUp)
{
    Record record = kFitted;
    ASSERT_EQ(writeConfigFile(reinterpret_cast<char*>(record.data()), sizeof record), 0);
    EXPECT_EQ(work.read(CALIBRATION_FILE), bytesOf(kFitted));

    Outcome outcome = calibrateFromFile();
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.printed, "[--I] CAL_DONE......\n");
    EXPECT_EQ(node.driver->records(CAL_DONE), std::vector<Record>{kFitted});

    // The driver refuses it.
    node.driver->refuse(CAL_DONE, EINVAL);
    // The same valid file now gives 0: the result depends on the driver taking the record, not
    // just on loading it.
    EXPECT_EQ(calibrateFromFile().result, 0);
}

TEST_F(StoredCalibration, NoFileIsTheFirstCalibration)
{
    Outcome outcome = calibrateFromFile();
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.printed, "First calibrated! \n");
    // Without a file the driver gets no request at all, not even one carrying a default record.
    EXPECT_TRUE(node.driver->requests().empty());
}

TEST_F(StoredCalibration, AnIdentityOrUnusableFileLeavesTheDriverUncalibrated)
{
    // Differs from the good record in the delta alone, so nothing else can be the reason it is
    // turned down.
    Record zeroDelta = kFitted;
    zeroDelta[CAL_DELTA] = 0;
    const std::string whole = bytesOf(kFitted);
    struct Case {
        const char* what;
        std::string content;
        const char* printed;
    } cases[] = {
        {"identity", bytesOf(fake::FakeTouchDriver::kIdentity), "uncalibrated.. \n"},
        {"zero delta", bytesOf(zeroDelta), "uncalibrated.. \n"},
        {"empty", "", "[loadConfigFile] calibration.dat is not one record \nuncalibrated.. \n"},
        {"short", whole.substr(0, 24), "[loadConfigFile] calibration.dat is not one record \nuncalibrated.. \n"},
        {"long", whole + "more", "[loadConfigFile] calibration.dat is not one record \nuncalibrated.. \n"},
    };
    // The first two contents load without complaint and are rejected for their values. The other
    // three have the wrong size, so the loader's message comes before the same final line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        work.write(CALIBRATION_FILE, c.content);
        Outcome outcome = calibrateFromFile();
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.printed, c.printed);
    }
    // The cases share one driver, so this single check after the loop covers all five.
    EXPECT_TRUE(node.driver->requests().empty());
}

TEST_F(StoredCalibration, ARefusedLoadLeavesTheBufferAsItWas)
{
    work.write(CALIBRATION_FILE, bytesOf(kFitted).substr(0, 27));
    Record buffer = fake::FakeTouchDriver::kIdentity;
    testsupport::StdoutCapture out;
    EXPECT_EQ(loadConfigFile(reinterpret_cast<char*>(buffer.data()), sizeof buffer), -1);
    // The identity must survive intact: a loader that read straight into the caller's buffer
    // before checking the size would leave 27 foreign bytes here.
    EXPECT_EQ(buffer, fake::FakeTouchDriver::kIdentity);

    work.write(CALIBRATION_FILE, bytesOf(kFitted));
    EXPECT_EQ(loadConfigFile(reinterpret_cast<char*>(buffer.data()), sizeof buffer), 0);
    EXPECT_EQ(buffer, kFitted);
}

TEST_F(StoredCalibration, FilesThatCannotBeOpenedOrWrittenFail)
{
    Record record = kFitted;
    testsupport::StdoutCapture out;
    // No file to load; a directory in the file's place cannot be written.
    EXPECT_EQ(loadConfigFile(reinterpret_cast<char*>(record.data()), sizeof record), -1);
    // Asserted, because without the directory the write below would simply create the file and
    // succeed.
    ASSERT_EQ(mkdir(CALIBRATION_FILE, 0755), 0);
    EXPECT_EQ(writeConfigFile(reinterpret_cast<char*>(record.data()), sizeof record), -1);
    // Frees the name before the fake device takes it over.
    rmdir(CALIBRATION_FILE);

    // The disk fills up after 10 bytes: a short write is a failure.
    node.kernel.add(CALIBRATION_FILE, std::make_shared<FullDisk>(10));
    EXPECT_EQ(writeConfigFile(reinterpret_cast<char*>(record.data()), sizeof record), -1);
    // One line per failed call, in call order, with a failed open told apart from a failed write.
    EXPECT_EQ(out.finish(),
              "[loadConfigFile] open calibration.dat fail \n"
              "[writeConfigFile] open calibration.dat fail \n"
              "[writeConfigFile] write calibration.dat fail \n");
}
