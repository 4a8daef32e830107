// The camera test inside the quick test: while the operator is asked about the picture, its last
// frame stays on the screen around the question's box, stray taps or not, on 32- and 16-bit
// framebuffers, and the question's end (an answer, or Escape) takes it away.
#include "fake_flash_env.h"
#include "fake_framebuffer.h"
#include "fake_mem.h"
#include "fake_v4l2.h"
#include "instant_wait_kernel.h"
#include "quicktest_fixture.h"

#include "testfun/camera.h"

namespace {

class CameraInQuickTest : public quicktest::QuickTestFixture {
protected:
    CameraInQuickTest()
    {
        kernel.add(root.file("dev/video0"), std::make_shared<fake::FakeV4l2>());
        kernel.add(root.file("dev/mem"), std::make_shared<fake::FakeMem>(0xD8110000, 0x55));
        kernel.add(root.file("dev/mtd0"), std::make_shared<fake::FakeFlashEnv>());
    }

    void openCamera()
    {
        work.write("config.ini", "[autorun]\nrunall=1\n");
        open([](TestList& list) { list.add(new TestCamera(quicktest::gbk("照相机").c_str())); });
    }
    void plugFramebuffer(int bitsPerPixel)
    {
        framebuffer = std::make_shared<fake::FakeFramebuffer>(800, 480, bitsPerPixel);
        kernel.add(root.file("dev/fb0"), framebuffer);
    }
    // What the framebuffer shows at (x, y), in the GUI's colours.
    Color framebufferColor(int x, int y) const
    {
        const uint32_t pixel = framebuffer->pixel(x, y);
        if (framebuffer->var.bits_per_pixel == 16) return static_cast<Color>(pixel);
        return rgb565(pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
    }
    // Pixels of the picture's place (320 x 240 at 360, 40) outside `box` that show what the camera
    // wrote there last, and those that do not.
    std::pair<int, int> pictureShown(const Rect& box)
    {
        int shown = 0, notShown = 0;
        for (int y = 40; y < 280; ++y)
            for (int x = 360; x < 680; ++x) {
                if (box.ptInRect(x, y)) continue;
                (gui.pixel(x, y) == framebufferColor(x, y) ? shown : notShown) += 1;
            }
        return {shown, notShown};
    }

    testsupport::DeviceRoot root;
    fake::InstantWaitKernel kernel;
    std::shared_ptr<fake::FakeFramebuffer> framebuffer;
};

}  // namespace

TEST_F(CameraInQuickTest, TheLastFrameStaysAroundTheQuestionUntilItEnds)
{
    const Rect picture(360, 40, 680, 280);
    for (auto [bitsPerPixel, answered] : {std::pair{32, true}, {32, false}, {16, true}, {16, false}}) {
        SCOPED_TRACE(std::to_string(bitsPerPixel) + " bits, " + (answered ? "answered" : "closed without an answer"));
        plugFramebuffer(bitsPerPixel);
        openCamera();
        advance(50);
        ASSERT_EQ(boxText(), "照相机: 请确定此功能是否OK?");
        const Rect boxRect = box()->windowRect();
        const Rect covered = boxRect.intersect(picture);
        // The log, the status line and the list repaint meanwhile; a stray tap on the picture, and
        // one on the list, change nothing while the question is up.
        advance(500);
        tap(Point{picture.left + 5, picture.bottom - 5});
        tapRow(0);
        advance(500);
        EXPECT_EQ(boxText(), "照相机: 请确定此功能是否OK?");
        EXPECT_EQ(pictureShown(boxRect), std::make_pair(picture.width() * picture.height() - covered.width() * covered.height(), 0));

        if (answered)
            answer(true);
        else
            key(VK_Escape);
        EXPECT_EQ(gui.app().getWndById(WND_ID_PICTURE), nullptr);
        EXPECT_EQ(pictureShown(boxRect).first, 0);
        while (QuickTestBox* left = box()) left->destroy();
        wnd->destroy();
        gui.settle();
    }
}
