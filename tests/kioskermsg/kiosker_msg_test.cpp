// kiosker-msg, the channel's sender for programs written in shell: what reaches the socket, what
// it refuses and why, and an update screen that it drives to its end.
#include "process.h"
#include "temp_dir.h"

#include "common/autorunchannel.h"
#include "kioskermsg/autorunsender.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::Process;
using testsupport::TempDir;

namespace {

// A stand-in for kiosker's end of the channel in a temporary device root.
class Channel {
public:
    explicit Channel(const TempDir& root) : m_path(root.file("tmp/autorun_msg.dat"))
    {
        std::filesystem::create_directories(root.file("tmp"));
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        socklen_t length = 0;
        autorunChannelAddress(m_path, address, length);
        m_bound = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~Channel()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool bound() const { return m_bound; }
    // Every datagram that has arrived.
    std::vector<std::string> received()
    {
        std::vector<std::string> all;
        char buffer[2 * kMaxAutorunDatagram];
        ssize_t size;
        while ((size = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) all.emplace_back(buffer, static_cast<size_t>(size));
        return all;
    }
    int fd() const { return m_fd; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_bound = false;
};

struct MsgCase {
    std::vector<std::string> args;
    int status;
    std::string output;  // what it writes, standard error included
};

}  // namespace

TEST(KioskerMsg, SendsTheReportInGbkAndRefusesWhatWouldArriveAsSomethingElse)
{
    TempDir root;
    Channel channel(root);
    ASSERT_TRUE(channel.bound());
    const std::string longest(kMaxAutorunDatagram - 2, 'x');
    std::string chinese511;
    for (int i = 0; i < 511; ++i) chinese511 += "是";
    const std::string usage = testsupport::run(KIOSKER_MSG_BINARY, {"--help"}).output;
    const MsgCase cases[] = {
        {{"2", "系统升级 V2.3.1"}, 0, ""},
        {{"3", "45"}, 0, ""},
        {{"1", ""}, 0, ""},
        {{"1", "a@b"}, 0, ""},
        {{"5", longest}, 0, ""},
        {{"5", longest + "x"}, 1, "kiosker-msg: the datagram would be 1025 bytes (the type, '@' and the text in GBK); kiosker reads 1024 at most\n"},
        // Two bytes in GBK for each of these three-byte characters: the limit counts what is sent.
        {{"5", chinese511}, 0, ""},
        {{"1", "价格 €5"}, 1, "kiosker-msg: the text cannot be sent in GBK: at byte 7 (\\xe2\\x82\\xac) it holds no UTF-8 character that GBK has\n"},
        {{"1", "\xca\xc7"}, 1, "kiosker-msg: the text cannot be sent in GBK: at byte 0 (\\xca) it holds no UTF-8 character that GBK has\n"},
        {{"", "x"}, 1, "kiosker-msg: the type must be 1 to 9 decimal digits, not \"\"\n"},
        {{"-1", "x"}, 1, "kiosker-msg: the type must be 1 to 9 decimal digits, not \"-1\"\n"},
        {{"1234567890", "x"}, 1, "kiosker-msg: the type must be 1 to 9 decimal digits, not \"1234567890\"\n"},
        {{"1"}, 2, usage},
        {{"1", "a", "b"}, 2, usage},
        {{"--verbose", "1", "a"}, 2, "kiosker-msg: unknown option \"--verbose\"\n" + usage},
        {{"--version"}, 0, "kiosker-msg " KIOSKER_VERSION "\n"},
    };
    std::vector<std::string> expected;
    for (const MsgCase& run : cases) {
        SCOPED_TRACE(run.args.empty() ? "" : run.args[0] + " " + (run.args.size() > 1 ? run.args[1].substr(0, 20) : ""));
        auto result = testsupport::run(KIOSKER_MSG_BINARY, run.args, {{"KIOSKER_ROOT", root.path()}});
        EXPECT_EQ(result.status, run.status);
        EXPECT_EQ(result.output, run.output);
        std::vector<std::string> arrived = channel.received();
        if (run.status != 0 || run.args.size() != 2) {
            EXPECT_TRUE(arrived.empty());
            continue;
        }
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].substr(0, run.args[0].size() + 1), run.args[0] + "@");
        EXPECT_LE(arrived[0].size(), kMaxAutorunDatagram);
    }
    // The title, in GBK.
    auto title = testsupport::run(KIOSKER_MSG_BINARY, {"2", "系统升级"}, {{"KIOSKER_ROOT", root.path()}});
    EXPECT_EQ(title.status, 0);
    EXPECT_EQ(channel.received(), (std::vector<std::string>{"2@\xcf\xb5\xcd\xb3\xc9\xfd\xbc\xb6"}));
}

TEST(KioskerMsg, SaysWhenNothingListens)
{
    TempDir root;
    std::filesystem::create_directories(root.file("tmp"));
    auto result = testsupport::run(KIOSKER_MSG_BINARY, {"1", "x"}, {{"KIOSKER_ROOT", root.path()}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "kiosker-msg: nothing listens on " + root.file("tmp/autorun_msg.dat") +
                                 " (No such file or directory): is kiosker running?\n");
}

// A kiosker that stops reading holds no updater for ever: the send gives up after its bound.
TEST(AutorunSender, AFullQueueIsReportedAfterTheTimeout)
{
    TempDir root;
    Channel channel(root);
    ASSERT_TRUE(channel.bound());
    testsupport::ScopedEnv env("KIOSKER_ROOT", root.path());
    std::string why;
    int sent = 0;
    while (sendAutorunDatagram(std::string(1000, 'x'), 50, why)) ASSERT_LT(++sent, 100000);
    EXPECT_GT(sent, 0);
    EXPECT_EQ(why, "kiosker took nothing from " + root.file("tmp/autorun_msg.dat") + " for 50 ms: its queue is full");
    channel.received();
    EXPECT_TRUE(sendAutorunDatagram("1@x", 50, why)) << why;
}

// An updater written in shell drives the update screen to its end with kiosker-msg alone.
TEST(KioskerMsg, DrivesTheUpdateScreenToItsEnd)
{
    TempDir root;
    std::filesystem::create_directories(root.file("tmp"));
    TempDir work;
    Process kiosker(KIOSKER_BINARY, {"7"}, {{"KIOSKER_ROOT", root.path()}, {"KIOSKER_DISPLAY", "headless"}}, work.path());
    ASSERT_TRUE(kiosker.waitForOutput("UpdateWnd::create()\n")) << kiosker.output();
    const std::vector<std::vector<std::string>> reports = {
        {"2", "系统升级"}, {"5", "正在写入系统分区"}, {"1", "写入 rootfs 分区"}, {"3", "100"}, {"4", ""}};
    for (const auto& report : reports) EXPECT_EQ(testsupport::run(KIOSKER_MSG_BINARY, report, {{"KIOSKER_ROOT", root.path()}}).status, 0);
    EXPECT_EQ(kiosker.wait(), 0) << kiosker.output();
    // The title arrived as the updater meant it: kiosker shows what it receives.
    EXPECT_NE(kiosker.output().find("[QorNotifier::onRead()] 2@\xcf\xb5\xcd\xb3\xc9\xfd\xbc\xb6"), std::string::npos) << kiosker.output();
    EXPECT_FALSE(std::filesystem::exists(root.file("tmp/autorun_msg.dat")));
}
