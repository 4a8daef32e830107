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
    // The configuration is looked up in the working directory, so this must come before
    // initTestItems.
    ScopedCwd cwd{work.path()};
    TDynArray<TestItem*> items(4);
    initTestItems(items);
    // An assertion that ends the test, since items[5] below exists only with six entries.
    ASSERT_EQ(items.size(), 6);
    TestItem* audio = items[5];
    EXPECT_NE(dynamic_cast<TestAUDIO*>(audio), nullptr);
    EXPECT_STREQ(audio->getName(), "音频");
    EXPECT_FALSE(audio->isAutoRun());
    for (int i = 0; i < items.size(); ++i) delete items[i];
}
