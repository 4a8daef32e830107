// The autorun channel: datagrams to "/tmp/autorun_msg.dat" (under the device root) become messages
// 0x2003 for window 101.
#include "fake_kernel.h"
#include "gui_harness.h"
#include "heap_usage.h"
#include "recording_window.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "lumo/wnd.h"
#include "shell/qorguiapp.h"
#include "shell/qornotifier.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using fake::FakeKernel;
using testsupport::DeviceRoot;
using testsupport::GuiHarness;
using testsupport::RecordingWindow;
using testsupport::ScopedEnv;
using testsupport::StdoutCapture;

namespace {

constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;  // as the screens' windows

struct Parsed {
    int result;
    int type;
    int number;
    bool hasText;
    std::string text;
};

Parsed parse(const std::string& datagram)
{
    AutorunReport report;
    int result = parseAutorunDatagram(datagram.data(), datagram.size(), report);
    return Parsed{result, report.type, report.number, report.text != nullptr,
                  report.text ? std::string(report.text, report.textLength) : std::string()};
}

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QorNotifier::init(), 0);
        ASSERT_EQ(connect(m_sender, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address), 0);
    }
    void TearDown() override { close(m_sender); }

    // The window that the reports are for; it records them as they come.
    RecordingWindow& openWindow101()
    {
        auto* wnd = new RecordingWindow;
        wnd->create(Rect(0, 0, 800, 480), kWindowStyle, 101);
        return *wnd;
    }
    // Sends, then lets the loop take it; the socket holds only a few datagrams at a time.
    void send(const std::string& datagram)
    {
        while (::send(m_sender, datagram.data(), datagram.size(), MSG_DONTWAIT) < 0) {
            ASSERT_EQ(errno, EAGAIN);
            gui.settle();
        }
    }

    DeviceRoot root;
    GuiHarness<QorGuiApp> gui;
    int m_sender = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un m_address = [this] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = root.file("tmp/autorun_msg.dat");
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }();
};

}  // namespace

TEST(AutorunDatagram, ParsesTypeNumberAndText)
{
    const int none = AUTORUN_PARSED;
    struct Case {
        std::string datagram;
        Parsed expected;
    } cases[] = {
        {"1@Copying files", {none, 1, 0, true, "Copying files"}},
        {"3@45", {none, 3, 45, false, ""}},
        {"3@abc", {none, 3, 0, false, ""}},
        {"3@ 45 %", {none, 3, 45, false, ""}},
        {"@hello", {none, 0, 0, true, "hello"}},
        {"2@", {none, 2, 0, true, ""}},
        {"1@a@b@c", {none, 1, 0, true, "a@b@c"}},
        // The type as atoi reads it: blanks, a sign, digits up to the first other character.
        {" \t+5@x", {none, 5, 0, true, "x"}},
        {"-2@x", {none, -2, 0, true, "x"}},
        {"12ab@x", {none, 12, 0, true, "x"}},
        {"abc@x", {none, 0, 0, true, "x"}},
        {"123456789@x", {none, 123456789, 0, true, "x"}},
        // A NUL ends the datagram, wherever it is.
        {std::string("1@ab\0cd", 7), {none, 1, 0, true, "ab"}},
        {std::string("5\0@x", 4), {AUTORUN_NO_SEPARATOR, 0, 0, false, ""}},
        {"7", {AUTORUN_NO_SEPARATOR, 0, 0, false, ""}},
        {"", {AUTORUN_NO_SEPARATOR, 0, 0, false, ""}},
        // More than nine characters of type: no type at all, rather than one read in part.
        {"1234567890@x", {AUTORUN_TYPE_TOO_LONG, 0, 0, false, ""}},
        {"0000000004@x", {AUTORUN_TYPE_TOO_LONG, 0, 0, false, ""}},
        // Numbers beyond int saturate instead of wrapping: 4294967341 would wrap to 45.
        {"3@4294967341", {none, 3, INT_MAX, false, ""}},
        {"3@-99999999999", {none, 3, INT_MIN, false, ""}},
        {"3@-2147483648", {none, 3, INT_MIN, false, ""}},
    };
    for (const Case& c : cases) {
        Parsed got = parse(c.datagram);
        EXPECT_EQ(got.result, c.expected.result) << c.datagram;
        EXPECT_EQ(got.type, c.expected.type) << c.datagram;
        EXPECT_EQ(got.number, c.expected.number) << c.datagram;
        EXPECT_EQ(got.hasText, c.expected.hasText) << c.datagram;
        EXPECT_EQ(got.text, c.expected.text) << c.datagram;
    }
}

TEST(AutorunDatagram, ReadsNoFurtherThanItsSize)
{
    const char bytes[] = {'1', '@', 'a', 'b', 'c'};  // no terminating NUL
    AutorunReport report;
    ASSERT_EQ(parseAutorunDatagram(bytes, 3, report), AUTORUN_PARSED);
    EXPECT_EQ(std::string(report.text, report.textLength), "a");
    EXPECT_EQ(parseAutorunDatagram(bytes, 1, report), AUTORUN_NO_SEPARATOR);
}

TEST(AutorunDatagram, TheMessageCarriesACopyOfTheText)
{
    WndBase* target = reinterpret_cast<WndBase*>(0x1000);
    std::string datagram = "5@done@now";
    AutorunReport report;
    ASSERT_EQ(parseAutorunDatagram(datagram.data(), datagram.size(), report), AUTORUN_PARSED);
    LUMOMessage msg;
    ASSERT_EQ(makeAutorunMessage(report, target, msg), 0);
    EXPECT_EQ(msg.target, target);
    EXPECT_EQ(msg.id, 0x2003);
    EXPECT_EQ(msg.param1, 5);
    EXPECT_EQ(msg.param2, 0);
    EXPECT_EQ(msg.data, 0);
    ASSERT_NE(msg.text, nullptr);
    EXPECT_STREQ(msg.text, "done@now");
    EXPECT_NE(msg.text, report.text);
    std::free(msg.text);

    datagram = "3@45";
    ASSERT_EQ(parseAutorunDatagram(datagram.data(), datagram.size(), report), AUTORUN_PARSED);
    ASSERT_EQ(makeAutorunMessage(report, target, msg), 0);
    EXPECT_EQ(msg.param2, 45);
    EXPECT_EQ(msg.text, nullptr);
}

TEST_F(NotifierTest, DatagramsBecomeMessagesForWindow101InTheirOrder)
{
    RecordingWindow& wnd = openWindow101();
    testsupport::StdoutCapture captured;
    for (const char* datagram : {"1@Copying files", "3@45", "7", "@hello", "2@", "1234567890@x", "5@a@b"}) send(datagram);
    gui.settle();
    EXPECT_EQ(captured.finish(),
              "[QorNotifier::onRead()] 1@Copying files\n"
              "[QorNotifier::onRead()] 3@45\n"
              "[QorNotifier::onRead()] 7\n"
              "Receive NULL \n"
              "[QorNotifier::onRead()] @hello\n"
              "[QorNotifier::onRead()] 2@\n"
              "[QorNotifier::onRead()] 1234567890@x\n"
              "[QorNotifier::onRead()] type longer than 9 characters, dropped\n"
              "[QorNotifier::onRead()] 5@a@b\n");
    ASSERT_EQ(wnd.reports.size(), 5u);
    const RecordingWindow::Report expected[] = {
        {1, 0, true, "Copying files"}, {3, 45, false, ""}, {0, 0, true, "hello"}, {2, 0, true, ""}, {5, 0, true, "a@b"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(wnd.reports[i].type, expected[i].type) << i;
        EXPECT_EQ(wnd.reports[i].number, expected[i].number) << i;
        EXPECT_EQ(wnd.reports[i].hasText, expected[i].hasText) << i;
        EXPECT_EQ(wnd.reports[i].text, expected[i].text) << i;
    }
}

TEST_F(NotifierTest, WithoutWindow101DatagramsArePrintedAndDropped)
{
    testsupport::StdoutCapture captured;
    send("1@nobody listens");
    send("7");
    gui.settle();
    EXPECT_EQ(captured.finish(),
              "[QorNotifier::onRead()] 1@nobody listens\n"
              "[QorNotifier::onRead()] 7\n");
    EXPECT_EQ(gui.app().queuedMessages(), 0u);
}

TEST_F(NotifierTest, OddDatagramsNeitherCrashNorHoldUpTheNextOnes)
{
    RecordingWindow& wnd = openWindow101();
    testsupport::StdoutCapture captured;
    send("");                                   // empty: not even printed
    send("1@" + std::string(1022, 'x'));         // exactly 1024 bytes
    send("1@" + std::string(3000, 'y'));         // cut to 1024 by the socket
    send(std::string("1@\0\xff\x81@\x01", 7));  // NUL and binary junk
    send("1@\x81");                             // GBK cut in half: the window's problem, passed on
    for (int i = 0; i < 2000; ++i) send("3@" + std::to_string(i % 101));  // a burst
    send("2@still here");
    gui.settle();
    std::string out = captured.finish();

    EXPECT_EQ(out.find("[QorNotifier::onRead()] \n"), std::string::npos);
    EXPECT_NE(out.find("[QorNotifier::onRead()] 1@" + std::string(1022, 'x') + "\n"), std::string::npos);
    EXPECT_NE(out.find("[QorNotifier::onRead()] 1@" + std::string(1022, 'y') + "\n"), std::string::npos);
    ASSERT_EQ(wnd.reports.size(), 2005u);
    EXPECT_EQ(wnd.reports[0].text, std::string(1022, 'x'));
    EXPECT_EQ(wnd.reports[1].text, std::string(1022, 'y'));
    EXPECT_EQ(wnd.reports[2].text, "");
    EXPECT_EQ(wnd.reports[3].text, "\x81");
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(wnd.reports[4 + i].number, i % 101) << i;
    EXPECT_EQ(wnd.reports.back().text, "still here");
}

// Whatever stands at the channel's path: nothing, a stale socket (removed), anything that is no
// socket (anybody may make it in "/tmp": moved aside, and said so), a live socket (another
// kiosker's: left alone, and this one does not start).
TEST(NotifierInit, TakesThePathFromWhatStandsThereExceptAnotherKioskersSocket)
{
    DeviceRoot root;
    GuiHarness<QorGuiApp> gui;
    const std::string path = root.file("tmp/autorun_msg.dat");
    const std::string aside = path + ".moved-" + std::to_string(getpid());
    auto bindSocket = [&] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool movedAside;
    } cases[] = {
        {"nothing", [] {}, false},
        {"a stale socket", [&] { close(bindSocket()); }, false},
        {"a file", [&] { root.write("tmp/autorun_msg.dat", "left over"); }, true},
        {"a directory", [&] { root.write("tmp/autorun_msg.dat/inside", "x"); }, true},
        {"a link", [&] { ASSERT_EQ(symlink(root.file("elsewhere").c_str(), path.c_str()), 0); }, true},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(aside);
        c.make();
        StdoutCapture out;
        ASSERT_EQ(QorNotifier::init(), 0);
        EXPECT_EQ(out.finish(), c.movedAside ? "[Autorun] " + path + " is no socket: moved out of the way to " + aside + "\n" : "");
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);  // no other user may drive the screen
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(aside)), c.movedAside);
    }

    // Another process's live socket: it keeps its channel, and this start fails saying why.
    std::filesystem::remove_all(path);
    int other = bindSocket();
    StdoutCapture out;
    EXPECT_TRUE(QorNotifier::channelTaken());
    EXPECT_EQ(QorNotifier::init(), -1);
    const std::string said = "[Autorun] " + path + " answers: another kiosker runs and has the channel; this one ends\n";
    EXPECT_EQ(out.finish(), said + said);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    close(other);
    EXPECT_FALSE(QorNotifier::channelTaken());
}

TEST(NotifierInit, FailsClearlyWhereItCannotBind)
{
    DeviceRoot root;
    GuiHarness<QorGuiApp> gui;
    struct Case {
        std::string root;
        const char* error;
    } cases[] = {
        {root.file("no-such-dir"), "bind: No such file or directory\n"},
        {root.file(std::string(120, 'd')), "bind: File name too long\n"},
    };
    for (const Case& c : cases) {
        ScopedEnv otherRoot("KIOSKER_ROOT", c.root);
        testsupport::StdoutCapture capturedErr(STDERR_FILENO);
        EXPECT_EQ(QorNotifier::init(), -1);
        EXPECT_EQ(capturedErr.finish(), c.error);
    }
}

// What the console shows of a datagram cannot drive the terminal: control characters are written
// as \xNN, everything else (GBK bytes too) as it came; the window still gets the text as it was.
TEST_F(NotifierTest, PrintedDatagramsHaveTheirControlCharactersEscaped)
{
    EXPECT_EQ(printableDatagram("1@\x1b[2J\x07" "ti\ttle\r\n\x7f\x81\xa0"), "1@\\x1b[2J\\x07ti\\x09tle\\x0d\\x0a\\x7f\x81\xa0");
    RecordingWindow& wnd = openWindow101();
    StdoutCapture out;
    send("5@\x1b]0;owned\x07" "done");
    gui.settle();
    EXPECT_EQ(out.finish(), "[QorNotifier::onRead()] 5@\\x1b]0;owned\\x07done\n");
    ASSERT_EQ(wnd.reports.size(), 1u);
    EXPECT_EQ(wnd.reports[0].text, "\x1b]0;owned\x07" "done");
}

// The texts that the channel copies belong to the receiver; a window 101 that takes none of them (a
// quick test window reads only the numbers) must not leak one per datagram.
TEST_F(NotifierTest, DatagramsToAWindowThatIgnoresThemLeakNothing)
{
    (new MainWndBase)->create(Rect(0, 0, 800, 480), kWindowStyle, 101);
    StdoutCapture quiet;
    const std::string line = "1@" + std::string(900, 'x');
    auto flood = [&] {
        for (int i = 0; i < 1000; ++i) send(line);
        gui.settle();
    };
    flood();  // the loop's and the output's buffers reach their size
    size_t before = testsupport::heapInUse();
    flood();
    EXPECT_LT(testsupport::heapInUse(), before + 100 * 1000) << "the texts of ignored datagrams were kept";
}

// EINTR and EAGAIN on the socket are no errors: nothing is printed, nothing is lost, and the loop
// reads the datagram once the socket gives it. Another error is reported and the channel goes on.
TEST_F(NotifierTest, InterruptedAndEmptyReceivesLoseNothing)
{
    RecordingWindow& wnd = openWindow101();
    FakeKernel kernel;
    StdoutCapture out;
    StdoutCapture err(STDERR_FILENO);
    kernel.failNext(FakeKernel::Call::poll, FakeKernel::kAnyFd, {EINTR});
    kernel.failNext(FakeKernel::Call::recvfrom, FakeKernel::kAnyFd, {EINTR, EAGAIN, EINTR});
    send("3@45");
    gui.settle();
    kernel.failNext(FakeKernel::Call::recvfrom, FakeKernel::kAnyFd, {ENOBUFS});
    send("2@after an error");
    gui.settle();
    EXPECT_EQ(out.finish(), "[QorNotifier::onRead()] 3@45\n[QorNotifier::onRead()] 2@after an error\n");
    EXPECT_EQ(err.finish(), "***ERR:QorNotifier::onRead(): No buffer space available\n");
    ASSERT_EQ(wnd.reports.size(), 2u);
    EXPECT_EQ(wnd.reports[0].number, 45);
    EXPECT_EQ(wnd.reports[1].text, "after an error");
}
