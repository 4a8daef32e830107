// The audio test's row of the table of test classes.
#include "temp_dir.h"

#include "quicktest/testitems.h"
#include "testfun/audio.h"

#include <gtest/gtest.h>

using testsupport::ScopedCwd;
using testsupport::TempDir;

TEST(AudioRow, TestAudioInTheConfigurationAddsTheAudioItem)
{
    TempDir work;
    work.write("config.ini", "[function]\ntest_audio=1\n");
    ScopedCwd cwd{work.path()};
    TestList list;
    initTestItems(list);
    ASSERT_EQ(list.size(), 6);
    TestItem& audio = list.item(5);
    EXPECT_NE(dynamic_cast<TestAUDIO*>(&audio), nullptr);
    EXPECT_STREQ(audio.getName(), "音频");
    EXPECT_EQ(list.key(5), "test_audio");
    EXPECT_FALSE(audio.isAutoRun());
}
