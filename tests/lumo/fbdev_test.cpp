// The framebuffer display, against a fake framebuffer driver.
#include "fake_framebuffer.h"
#include "temp_dir.h"

#include "lumo/fbdev.h"

#include <gtest/gtest.h>

using fake::FakeFramebuffer;
using fake::FakeKernel;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

class FbdevTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeFramebuffer> plug(int width, int height, int bpp, int lineLength = 0)
    {
        auto fb = std::make_shared<FakeFramebuffer>(width, height, bpp, lineLength);
        kernel.add(root.file("dev/fb0"), fb);
        return fb;
    }
    TempDir root;
    ScopedEnv rootEnv{"KIOSKER_ROOT", root.path()};
    FakeKernel kernel;
};

}  // namespace

TEST_F(FbdevTest, SixteenBitsWithLongLinesGetOnlyTheChangedArea)
{
    auto fb = plug(100, 50, 16, 256);  // 200 bytes of pixels in each 256-byte line
    auto display = FbdevDisplay::open();
    ASSERT_TRUE(display);
    EXPECT_EQ(display->width(), 100);
    EXPECT_EQ(display->height(), 50);

    Bitmap frame(100, 50, 0x1234);
    frame.setPixel(10, 20, 0xf800);
    display->flush(frame, Rect(10, 20, 14, 22));
    EXPECT_EQ(fb->pixel(10, 20), 0xf800u);
    EXPECT_EQ(fb->pixel(13, 21), 0x1234u);
    EXPECT_EQ(fb->touchedBytes(), 4u * 2 * 2);

    // The whole screen: the padding at the end of each line stays as the driver had it.
    display->flush(frame, Rect(0, 0, 100, 50));
    EXPECT_EQ(fb->touchedBytes(), 100u * 50 * 2);
    EXPECT_EQ(fb->pixel(99, 49), 0x1234u);
}

TEST_F(FbdevTest, ThirtyTwoBitsConvertEachChannel)
{
    auto fb = plug(64, 32, 32, 64 * 4 + 64);
    auto display = FbdevDisplay::open();
    ASSERT_TRUE(display);
    struct Case {
        Color in;
        uint32_t out;
    } cases[] = {{0xffff, 0xffffff}, {0xf800, 0xff0000}, {0x07e0, 0x00ff00}, {0x001f, 0x0000ff}, {0, 0}};
    Bitmap frame(64, 32);
    for (int i = 0; i < 5; ++i) frame.setPixel(i, 3, cases[i].in);
    display->flush(frame, Rect(0, 3, 5, 4));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fb->pixel(i, 3), cases[i].out) << i;
    EXPECT_EQ(fb->touchedBytes(), 5u * 4);

    // Areas beyond the screen are cut, not written past the memory.
    display->flush(frame, Rect(60, 30, 200, 200));
    EXPECT_EQ(fb->touchedBytes(), 5u * 4 + 4 * 2 * 4);
}

TEST_F(FbdevTest, AnUnusableFramebufferIsReported)
{
    struct Case {
        int bpp;
        int lineLength;
        const char* reason;
    } cases[] = {
        {8, 0, "only 16 and 32 bits"},
        {16, 100, "inconsistent"},  // a line shorter than the visible width
    };
    for (const Case& c : cases) {
        plug(100, 10, c.bpp, c.lineLength);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(FbdevDisplay::open());
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.reason), std::string::npos) << c.bpp;
    }
    kernel.unplug(root.file("dev/fb0"));
    testing::internal::CaptureStdout();
    std::unique_ptr<DisplayBackend> fallback = openDisplay("fbdev");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cannot use the framebuffer"), std::string::npos) << out;
    EXPECT_NE(out.find("running headless 800x480"), std::string::npos) << out;
    EXPECT_EQ(fallback->width(), 800);
}

TEST_F(FbdevTest, TheMappingIsReleasedWithTheDisplay)
{
    auto fb = plug(32, 32, 16);
    {
        auto display = FbdevDisplay::open();
        ASSERT_TRUE(display);
        EXPECT_EQ(fb->mappings, 1);
    }
    EXPECT_EQ(fb->mappings, 0);
    EXPECT_EQ(kernel.openCount(), 0);
}
