// The install as a device root takes it: `cmake --install --strip` into a temporary DESTDIR, the
// files where the start looks for them, and the run script that the init script and the systemd
// unit start: it prepares the working directory, starts the quick test again whenever it ends,
// runs the update screen once, and ends kiosker with itself.
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::Process;
using testsupport::TempDir;

namespace {

// One install for all the tests of this file.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dest = new TempDir;
        s_install = testsupport::run("/usr/bin/env", {"DESTDIR=" + s_dest->path(), CMAKE_COMMAND_PATH, "--install", KIOSKER_BUILD_DIR, "--strip"});
    }
    static void TearDownTestSuite()
    {
        delete s_dest;
        s_dest = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_install.status, 0) << s_install.output; }

    // The installed file of an absolute install path.
    static std::string at(const std::string& path) { return s_dest->path() + path; }

    // The run script with a defaults file of the test's, under a device root of the test's.
    std::unique_ptr<Process> startRunScript(const std::string& startupType, const std::string& workdir)
    {
        fs::create_directories(root.file("tmp"));
        fs::create_directories(root.file("dev/input"));
        const std::string defaults = work.write("defaults",
                                                "KIOSKER_STARTUP_TYPE=" + startupType + "\nKIOSKER_DISPLAY=headless\n"
                                                "KIOSKER_WORKDIR=" + workdir + "\n"
                                                "KIOSKER_FONT=" + at(INSTALL_DATADIR "/kiosker/fonts/wqy-microhei.ttc") + "\n"
                                                "KIOSKER_CONFIG=" + at(INSTALL_SYSCONFDIR "/kiosker/config.ini") + "\n"
                                                "KIOSKER_RESOURCES=" + at(INSTALL_DATADIR "/kiosker/res") + "\n"
                                                "KIOSKER_PROGRAM=" + at(INSTALL_BINDIR "/kiosker") + "\n");
        return std::make_unique<Process>(at(INSTALL_LIBEXECDIR "/kiosker/kiosker-run"), std::vector<std::string>{},
                                         std::map<std::string, std::string>{{"KIOSKER_DEFAULTS", defaults}, {"KIOSKER_ROOT", root.path()}});
    }
    // The pid of the one child of `parent`; 0 when there is none.
    static pid_t childOf(pid_t parent)
    {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        pid_t child = 0;
        children >> child;
        return child;
    }
    // Whether the results record at `path` comes to hold `count` runs within 20 s.
    static bool waitForRuns(const std::string& path, size_t count)
    {
        for (int tries = 0; tries < 200; ++tries) {
            std::ifstream record(path);
            size_t runs = 0;
            for (std::string line; std::getline(record, line);) runs += line.find("{\"event\":\"run\"") == 0;
            if (runs >= count) return true;
            usleep(100 * 1000);
        }
        return false;
    }
    int sendReport(const std::string& type, const std::string& text)
    {
        return testsupport::run(at(INSTALL_BINDIR "/kiosker-msg"), {type, text}, {{"KIOSKER_ROOT", root.path()}}).status;
    }

    static inline TempDir* s_dest = nullptr;
    static inline testsupport::RunResult s_install;
    TempDir root;
    TempDir work;
};

std::string describe(const std::string& path) { return testsupport::run("/usr/bin/file", {"-b", path}).output; }

}  // namespace

TEST_F(Installed, TheTreeHoldsWhatTheDeviceNeedsWithTheProgramsStripped)
{
    struct Entry {
        std::string path;
        mode_t mode;
    } entries[] = {
        {INSTALL_BINDIR "/kiosker", 0755},
        {INSTALL_BINDIR "/kiosker-msg", 0755},
        {INSTALL_SBINDIR "/bootenv", 0755},
        {INSTALL_LIBEXECDIR "/kiosker/kiosker-run", 0755},
        {INSTALL_SYSCONFDIR "/init.d/kiosker", 0755},
        {INSTALL_SYSCONFDIR "/default/kiosker", 0644},
        {INSTALL_SYSCONFDIR "/kiosker/config.ini", 0644},
        {INSTALL_DATADIR "/kiosker/res/logo.bmp", 0644},
        {INSTALL_DATADIR "/kiosker/res/cursor_pointer.bmp", 0644},
        {INSTALL_DATADIR "/kiosker/res/rec_start.wav", 0644},
        {INSTALL_DATADIR "/kiosker/fonts/wqy-microhei.ttc", 0644},
        {INSTALL_MANDIR "/man1/kiosker.1.gz", 0644},
        {INSTALL_MANDIR "/man1/kiosker-msg.1.gz", 0644},
        {INSTALL_MANDIR "/man8/bootenv.8.gz", 0644},
        {INSTALL_DOCDIR "/copyright", 0644},
        {INSTALL_DOCDIR "/licences/freetype.copyright", 0644},
        {INSTALL_DOCDIR "/licences/glibc.copyright", 0644},
        {INSTALL_PREFIX "/lib/systemd/system/kiosker.service", 0644},
    };
    for (const Entry& entry : entries) {
        struct stat info {};
        if (stat(at(entry.path).c_str(), &info) != 0) {
            ADD_FAILURE() << "not installed: " << entry.path;
            continue;
        }
        EXPECT_EQ(info.st_mode & 07777, entry.mode) << entry.path;
    }
    // Nothing of the generators, no state: the state is the working directory's, made at the start.
    for (const auto& file : fs::recursive_directory_iterator(s_dest->path())) {
        EXPECT_NE(file.path().extension(), ".py") << file.path();
        EXPECT_EQ(file.path().string().find("/var/"), std::string::npos) << file.path();
    }
    for (const char* program : {INSTALL_BINDIR "/kiosker", INSTALL_BINDIR "/kiosker-msg", INSTALL_SBINDIR "/bootenv"}) {
        const std::string what = describe(at(program));
        EXPECT_NE(what.find(", stripped"), std::string::npos) << program << ": " << what;
        if (KIOSKER_STATIC_TOOLS && std::string(program) != INSTALL_BINDIR "/kiosker") {
            EXPECT_NE(what.find("statically linked"), std::string::npos) << program << ": " << what;
        }
    }
    auto version = testsupport::run(at(INSTALL_SBINDIR "/bootenv"), {"--version"});
    EXPECT_EQ(version.output, "bootenv " KIOSKER_VERSION "\n");
}

// The quick test's only end on the line is the power-off: whenever kiosker ends, the run script
// starts it again, in the prepared working directory; stopping the script ends both.
TEST_F(Installed, TheRunScriptStartsTheQuickTestAgainWhenItEnds)
{
    const std::string workdir = work.file("state");
    auto run = startRunScript("6", workdir);
    ASSERT_TRUE(run->waitForOutput("[--I] receive startup type=6 \n")) << run->output();
    EXPECT_EQ(fs::read_symlink(workdir + "/config.ini"), at(INSTALL_SYSCONFDIR "/kiosker/config.ini"));
    EXPECT_EQ(fs::read_symlink(workdir + "/res"), at(INSTALL_DATADIR "/kiosker/res"));

    // Each start of the quick test opens a run in the working directory's results record.
    const std::string record = workdir + "/quicktest-results.jsonl";
    ASSERT_TRUE(waitForRuns(record, 1)) << run->output();
    const pid_t first = childOf(run->pid());
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(run->waitForOutput("kiosker-run: kiosker ended with status 137; the quick test starts again in 1 s\n")) << run->output();
    ASSERT_TRUE(waitForRuns(record, 2)) << run->output();
    const pid_t second = childOf(run->pid());
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);

    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_NE(kill(second, 0), 0) << "kiosker outlived its run script";
}

// The update screen ends by design: once its updater says so, and the run script with it.
TEST_F(Installed, TheRunScriptRunsTheUpdateScreenOnceAndKioskerMsgDrivesItToItsEnd)
{
    const std::string workdir = work.file("state");
    fs::create_directories(workdir);
    work.write("state/config.ini", "[Log]\nlog_path=res/logo.bmp\n");  // the working directory's own
    auto run = startRunScript("7", workdir);
    ASSERT_TRUE(run->waitForOutput("UpdateWnd::create()\n")) << run->output();
    EXPECT_FALSE(fs::is_symlink(workdir + "/config.ini"));
    EXPECT_NE(run->output().find("kiosker-run: " + workdir + "/config.ini is the working directory's own"), std::string::npos);
    for (const auto& [type, text] : std::vector<std::pair<std::string, std::string>>{{"2", "系统升级"}, {"3", "100"}, {"4", ""}})
        EXPECT_EQ(sendReport(type, text), 0);
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_EQ(run->output().find("starts again"), std::string::npos) << run->output();
}

TEST_F(Installed, AWorkingDirectoryThatCannotBeMadeStopsTheStart)
{
    work.write("file", "");
    auto run = startRunScript("6", work.file("file/state"));
    EXPECT_EQ(run->wait(), 1) << run->output();
    EXPECT_NE(run->output().find("kiosker-run: cannot use " + work.file("file/state") + " as the working directory"), std::string::npos)
        << run->output();
    EXPECT_EQ(run->output().find("[--I]"), std::string::npos);
}
