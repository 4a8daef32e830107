// The bootenv program as the device runs it: exact texts, exit statuses and what reaches the flash.
#include "env_fixtures.h"
#include "process.h"
#include "envstore/envblock.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
    // The exit status; -1 when a signal ended the program, 127 when it could not be started.
    int status;
    std::string out;
    std::string err;
};

struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;
};

// Each test gets a device root of its own, since GoogleTest builds a new fixture object per test:
// what one test stores cannot show up in another. Comparing copies() before and after a run shows
// whether the flash changed.
class Bootenv : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without it the chip message would come before the values, as
        // WithoutFramebufferTheChipIsUnknown shows, and the exact texts would not match.
        m_root.addFramebufferStandIn();
        // Both copies hold the same variables; the flag makes copy 1 the active one, so the tests
        // that need another environment replace that copy.
        m_root.writeCopy(1, envtest::block(s_vars, envtest::Layout::Redundant, 1));
        m_root.writeCopy(2, envtest::block(s_vars, envtest::Layout::Redundant, 0));
    }

    // Runs bootenv (invoked as "bootenv") with `args` in the device root.
    ProgramRun run(const std::vector<std::string>& args)
    {
        std::string outPath = m_output.file("out");
        std::string errPath = m_output.file("err");
        pid_t pid = fork();
        if (pid == 0) {
            // The output goes to files because the parent reads only after waitpid: a long text
            // could fill a pipe and block the child.
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv = {const_cast<char*>("bootenv")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(BOOTENV_BINARY, argv.data());
            // Reached only when execv fails; _exit skips the exit handlers and stream buffers that
            // the child inherited from the test process.
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, m_output.read("out"), m_output.read("err")};
    }

    // Runs each case in turn: exit status, standard output, nothing on standard error.
    void expectRuns(const std::vector<CliCase>& cases)
    {
        // The cases share one store and run in order, so a later one sees what an earlier one set
        // or deleted.
        for (const CliCase& c : cases) {
            std::string line;
            for (const std::string& a : c.args) line += " [" + a + "]";
            SCOPED_TRACE("bootenv" + line);
            ProgramRun r = run(c.args);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
        }
    }

    std::string copies() const { return m_root.readCopy(1) + m_root.readCopy(2); }

    static inline const envtest::Vars s_vars = {{"bootdelay", "3"}, {"six", "123456"}, {"baudrate", "115200"}};
    envtest::DeviceRoot m_root{2};
    testsupport::TempDir m_output;
};

const char s_usage[] =
    "get enviroment variable: bootenv kel_get 'variable_name'\n"
    "set enviroment variable: bootenv kel_set 'variable_name' 'variable_value'\n"
    "enviroment variable name can't be NULL \n";


TEST_F(Bootenv, UsageLeavesTheStoreAlone)
{
    std::remove(m_root.dir().file("proc/mtd").c_str());
    expectRuns({{{}, 0, s_usage}, {{"kel_get"}, 0, s_usage}, {{"kel_set"}, 0, s_usage}});
}

// The options are answered before the store is looked at: without /proc/mtd any look would say so.
TEST_F(Bootenv, OptionsAreAnsweredWithoutTheStore)
{
    std::remove(m_root.dir().file("proc/mtd").c_str());
    ProgramRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "bootenv " KIOSKER_VERSION "\n");
    ProgramRun help = run({"--help", "kel_get", "bootdelay"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: bootenv kel_get NAME", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // The first word decides: "--" is refused even with a command behind it, and "--help=1" is not
    // taken for --help. The status is 2, where a failed command gives 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--verbose"}, {"--", "kel_get", "x"}, {"--help=1"}}) {
        ProgramRun unknown = run(args);
        EXPECT_EQ(unknown.status, 2) << args[0];
        EXPECT_EQ(unknown.out, "") << args[0];
        EXPECT_EQ(unknown.err, "bootenv: unknown option \"" + args[0] + "\"\n" + help.out) << args[0];
    }
}

// The command word is matched without regard to case, the variable name exactly: "KEL_GET" works,
// "Bootdelay" is not found. The length counts the value's bytes, 6 for "123456". A wrong command
// word is refused before the name is printed.
TEST_F(Bootenv, Get)
{
    const std::string bootdelay = "varname = bootdelay \nvarval = 3 \nvariable length = 1 \n";
    expectRuns({
        {{"kel_get", "bootdelay"}, 0, bootdelay},
        {{"KEL_GET", "bootdelay"}, 0, bootdelay},
        {{"Kel_Get_ioctl", "bootdelay"}, 0, bootdelay},
        {{"kel_get", "six"}, 0, "varname = six \nvarval = 123456 \nvariable length = 6 \n"},
        {{"kel_get", "absent"}, 1, "varname = absent \nabsent not found...\ninput paremeter not found!\n"},
        {{"kel_get", "Bootdelay"}, 1, "varname = Bootdelay \nBootdelay not found...\ninput paremeter not found!\n"},
        {{"kel_ge", "bootdelay"}, 1, "please set paremeter kel_set or kel_get or kel_get_ioctl\n"},
        {{"get", "bootdelay", "x"}, 1, "please set paremeter kel_set or kel_get or kel_get_ioctl\n"},
    });
}

// Each case builds on the ones before. Value words are joined with one blank: "hello big world" is
// 5 + 1 + 3 + 1 + 5 = 15 bytes. An empty argument stores an empty value, while no value argument
// at all deletes the variable; deleting it again fails.
TEST_F(Bootenv, SetJoinsWordsStoresEmptyAndDeletes)
{
    expectRuns({
        {{"kel_set", "greeting", "hello", "big", "world"}, 0, "varname = greeting \nvarval = hello big world \n"},
        {{"kel_get", "greeting"}, 0, "varname = greeting \nvarval = hello big world \nvariable length = 15 \n"},
        {{"KEL_SET", "empty", ""}, 0, "varname = empty \nvarval =  \n"},
        {{"kel_get", "empty"}, 0, "varname = empty \nvarval =  \nvariable length = 0 \n"},
        {{"kel_set", "empty"}, 0, "varname = empty \n"},
        {{"kel_get", "empty"}, 1, "varname = empty \nempty not found...\ninput paremeter not found!\n"},
        {{"kel_set", "empty"}, 1, "varname = empty \ninput\tparemeter\terror!\n"},
        {{"kel_get", "bootdelay"}, 0, "varname = bootdelay \nvarval = 3 \nvariable length = 1 \n"},
    });
}

TEST_F(Bootenv, ArgumentsAreBytes)
{
    // The value words as joined, with a double blank inside one of them and a 0xff byte that is
    // not valid UTF-8. execv passes them without a shell, so "$(x)" and ";" stay plain text.
    const std::string value = "it's \"quoted\" two  blanks \xe4\xbd\xa0\xe5\xa5\xbd \xff $(x) ;";
    expectRuns({
        {{"kel_set", "na'me\"", "it's", "\"quoted\"", "two  blanks", "\xe4\xbd\xa0\xe5\xa5\xbd", "\xff", "$(x)", ";"}, 0,
         "varname = na'me\" \nvarval = " + value + " \n"},
        {{"kel_get", "na'me\""}, 0,
         "varname = na'me\" \nvarval = " + value + " \nvariable length = " + std::to_string(value.size()) + " \n"},
    });
    // Looks for the raw record on the flash; its closing NUL is added as a string of one character
    // because a NUL in a literal would end it.
    EXPECT_NE(copies().find("na'me\"=" + value + std::string(1, '\0')), std::string::npos);
}

// A 200-byte buffer takes 199 bytes and the closing NUL. The limit holds for the joined value, so
// 100 + 1 blank + 99 = 200 is refused though each word would fit. An overlong name is refused
// before "varname" is printed, an overlong value after it.
TEST_F(Bootenv, TextsBeyondTheBuffersAreRefusedAndNothingIsWritten)
{
    const std::string name199(199, 'n');
    const std::string value199(199, 'v');
    expectRuns({
        {{"kel_set", name199, value199}, 0, "varname = " + name199 + " \nvarval = " + value199 + " \n"},
        {{"kel_get", name199}, 0, "varname = " + name199 + " \nvarval = " + value199 + " \nvariable length = 199 \n"},
    });
    const std::string before = copies();
    // "a=b" fits the buffers and is refused later, by the name check: in a stored "name=value"
    // record the first '=' ends the name.
    expectRuns({
        {{"kel_set", name199 + "n", "1"}, 1, "variable name is too long for the 200-byte buffer\n"},
        {{"kel_get", name199 + "n"}, 1, "variable name is too long for the 200-byte buffer\n"},
        {{"kel_set", "v", value199 + "v"}, 1, "varname = v \nvariable value is too long for the 200-byte buffer\n"},
        {{"kel_set", "v", std::string(100, 'a'), std::string(99, 'b')}, 1,
         "varname = v \nvariable value is too long for the 200-byte buffer\n"},
        {{"kel_set", "a=b", "1"}, 1, "varname = a=b \nvarval = 1 \ninvalid variable name 'a=b': empty or with '='\ninput\tparemeter\terror!\n"},
    });
    EXPECT_EQ(copies(), before);
}

TEST_F(Bootenv, StoredValuesTooLongToPrint)
{
    // Written straight to the flash, since kel_set refuses values this long. 200 bytes pass the
    // size check but leave no room for a closing NUL; 201 fail the size check itself, whose
    // message counts in hexadecimal: c9 is 201, c8 is 200.
    m_root.writeCopy(1, envtest::block({{"v200", std::string(200, 'v')}, {"v201", std::string(201, 'w')}}));
    expectRuns({
        {{"kel_get", "v200"}, 1, "varname = v200 \nvariable value is too long for the 200-byte buffer\n"},
        {{"kel_get", "v201"}, 1, "varname = v201 \nvariable length c9 is great than buffer size c8\ninput paremeter not found!\n"},
    });
}

TEST_F(Bootenv, FullBlockRefusesTheRecord)
{
    // "fill=...\0" leaves 9 bytes: room for "a=1\0" and a new end, then 5 bytes, short of "b=12".
    m_root.writeCopy(1, envtest::block({{"fill", std::string(ENV_BLOCK_SIZE - 11 - 9, 'x')}}));
    // The 11 bytes taken off the fill value's length are the 5 before the data area, the 5 of
    // "fill=" and its NUL.
    expectRuns({{{"kel_set", "a", "1"}, 0, "varname = a \nvarval = 1 \n"}});
    const std::string before = copies();
    // "b=12" needs 4 bytes, its NUL and the empty record that ends the environment, 6 in all; the
    // 5 free ones include the place of the present end.
    expectRuns({{{"kel_set", "b", "12"}, 1,
                  "varname = b \nvarval = 12 \nvariable b doesn't fit into the environment block: 6 bytes needed, 5 free\n"
                  "input\tparemeter\terror!\n"},
                 {{"kel_get", "a"}, 0, "varname = a \nvarval = 1 \nvariable length = 1 \n"}});
    EXPECT_EQ(copies(), before);
}

TEST_F(Bootenv, StoreFailures)
{
    m_root.writeMtd("dev:    size   erasesize  name\n");
    expectRuns({{{"kel_get", "bootdelay"}, 1,
                  "varname = bootdelay \nsearch mtd partition to end of file /proc/mtd"
                  "can't\tfind uboot enviroment\tvariable partition,\tflag is\t0\ninput paremeter not found!\n"}});
    m_root.writeMtd(envtest::mtdTable(2));
    // Both copies now carry a wrong CRC: the set must name each and fail rather than start a new
    // environment over them.
    m_root.writeCopy(1, envtest::block(s_vars, envtest::Layout::Redundant, 1, true));
    m_root.writeCopy(2, envtest::block(s_vars, envtest::Layout::Redundant, 1, true));
    expectRuns({{{"kel_set", "a", "1"}, 1,
                  "varname = a \nvarval = 1 \nmtd dev1 crc32 is not correct\nmtd dev2 crc32 is not correct\n"
                  "input\tparemeter\terror!\n"}});
}

// Without a framebuffer node the chip identifier cannot be read: the message comes once for the
// back-end choice and once for the layout choice, and the partitions serve as on any unknown chip.
TEST_F(Bootenv, WithoutFramebufferTheChipIsUnknown)
{
    std::remove(m_root.dir().file("dev/fb0").c_str());
    const std::string noFb = "kel_getsocinfo error, can't open fb0: 2";
    expectRuns({{{"kel_get", "six"}, 0, "varname = six \n" + noFb + noFb + "varval = 123456 \nvariable length = 6 \n"}});
}

// The simulated board's root holds the device's two environment partitions: bootenv reads and
// changes them there as on the device, and the change is in both copies' turn-taking.
TEST(BootenvOnTheSimulatedBoard, ReadsAndChangesTheBoardsEnvironment)
{
    testsupport::TempDir work;
    // The set below writes to the partition files, so it works on a copy and the source tree stays
    // as it was.
    std::filesystem::copy(std::string(KIOSKER_SOURCE_DIR) + "/sim/root", work.file("root"), std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> env = {{"KIOSKER_ROOT", work.file("root")}};
    const std::string noFb = "kel_getsocinfo error, can't open fb0: 2";
    auto get = testsupport::run(BOOTENV_BINARY, {"kel_get", "bootdelay"}, env);
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.output, "varname = bootdelay \n" + noFb + noFb + "varval = 3 \nvariable length = 1 \n");
    EXPECT_EQ(testsupport::run(BOOTENV_BINARY, {"kel_set", "bootdelay", "0"}, env).status, 0);
    auto again = testsupport::run(BOOTENV_BINARY, {"kel_get", "bootdelay"}, env);
    EXPECT_NE(again.output.find("varval = 0 \n"), std::string::npos) << again.output;
    // A variable that the set did not name must survive the rewriting of the environment.
    EXPECT_NE(testsupport::run(BOOTENV_BINARY, {"kel_get", "camera_chip"}, env).output.find("varval = cmos_vga \n"), std::string::npos);
}

TEST(BootenvBinary, IsLinkedStatically)
{
    if (!BOOTENV_STATIC) GTEST_SKIP() << "sanitizer builds link dynamically";
    std::ifstream in(BOOTENV_BINARY, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Size, magic and class are checked with ASSERT, which ends the test, because the casts below
    // read the image as 64-bit ELF structures.
    ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
    ASSERT_EQ(image.compare(0, 4, ELFMAG), 0);
    ASSERT_EQ(image[EI_CLASS], ELFCLASS64) << "checks 64-bit host builds";
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto* segment = reinterpret_cast<const Elf64_Phdr*>(image.data() + header->e_phoff + i * header->e_phentsize);
        // Both segment types are checked: a static position-independent program names no loader
        // and would pass here, but has a dynamic section.
        EXPECT_NE(segment->p_type, static_cast<Elf64_Word>(PT_INTERP)) << "asks for a dynamic loader";
        EXPECT_NE(segment->p_type, static_cast<Elf64_Word>(PT_DYNAMIC)) << "has a dynamic section";
    }
}

}  // namespace
