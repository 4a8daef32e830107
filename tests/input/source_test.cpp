// An input source on the loop: records fed through a pipe reach the windows as keys and pointer
// events, and a source whose device goes away lets go of it.
#include "gui_harness.h"
#include "input_records.h"
#include "recording_window.h"

#include "input/source.h"
#include "lumo/keys.h"
#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace inputtest;

namespace {

// The key translator of this test: Enter and the arrows, down on a press, up on a release.
void testKeys(const KeyInput& key)
{
    // Codes other than these two become 0 and deliver nothing; a repeat, value 2, counts as down.
    int vk = key.code == KEY_ENTER ? VK_Select : key.code == KEY_UP ? VK_Up : 0;
    if (vk) GuiRT::instance()->deliverKeyEvent(vk, key.value == 0 ? KEYFLAG_UP : KEYFLAG_DOWN);
}

// Watches pipes; a pipe whose writer hangs up is let go and closed.
class PipeSource : public InputSource {
public:
    using InputSource::InputSource;
    // The descriptors let go of, in order. TearDown reads it to learn whether the reading end is
    // already closed.
    std::vector<int> gone;

protected:
    void deviceGone(int fd) override
    {
        // Unregister before the close: a closed number can be given out again, and the loop would
        // then be watching a stranger's descriptor.
        GuiRT::instance()->msgLoop().unregisterHandler(fd);
        close(fd);
        gone.push_back(fd);
    }
};

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window has to exist before any record arrives, as it is the one that records the
        // keys and pointer events.
        window->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        m_reader = fds[0];
        m_writer = fds[1];
        ASSERT_EQ(gui.rt().msgLoop().registerHandler(m_reader, &source), 0);
    }
    void TearDown() override
    {
        if (m_writer >= 0) close(m_writer);
        // If deviceGone() ran, the reading end is already unregistered and closed, and doing it
        // again could hit a reused number.
        if (source.gone.empty()) {
            gui.rt().msgLoop().unregisterHandler(m_reader);
            close(m_reader);
        }
    }
    void feed(const std::string& bytes)
    {
        ASSERT_EQ(write(m_writer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // Runs the loop until the bytes are handled, so a test can look at `seen` right after
        // feed().
        gui.settle();
    }

    testsupport::GuiHarness<> gui;
    testsupport::RecordingWindow* window = new testsupport::RecordingWindow;
    testsupport::TestPointer pointer;
    LayerSink sink{pointer, testKeys};
    PointerState state{0, 0, 800, 480};
    PipeSource source{sink, state};
    int m_reader = -1;
    int m_writer = -1;
};

}  // namespace

TEST_F(SourceTest, RecordsReachTheWindowsAsKeysAndPointerEvents)
{
    feed(bytesOf({key(KEY_ENTER, 1), syn(), key(KEY_ENTER, 0), syn(), key(KEY_A, 1), key(KEY_UP, 2), syn()}));
    feed(bytesOf({abs(ABS_MT_POSITION_X, 120), abs(ABS_MT_POSITION_Y, 80), syn(SYN_MT_REPORT), syn()}));
    feed(bytesOf({abs(ABS_MT_POSITION_X, 130), abs(ABS_MT_POSITION_Y, 90), syn(SYN_MT_REPORT), syn()}));
    feed(bytesOf({abs(ABS_MT_TOUCH_MAJOR, 0), syn(SYN_MT_REPORT), syn()}));
    EXPECT_EQ(window->input, (std::vector<std::string>{"down 1", "up 1", "down 30", "press 120,80", "move 130,90",
                                                       "release 130,90"}));
}

TEST_F(SourceTest, ADescriptorWhoseWriterHangsUpIsLetGo)
{
    feed(bytesOf({key(KEY_ENTER, 1)}));
    close(m_writer);
    m_writer = -1;
    gui.settle();
    EXPECT_EQ(source.gone, std::vector<int>{m_reader});
    EXPECT_EQ(gui.app().msgLoop().unregisterHandler(m_reader), -1);
    EXPECT_EQ(window->input, std::vector<std::string>{"down 1"});
}
