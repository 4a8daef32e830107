// The whole camera test on fake drivers: the boot variables from the flash driver, the registers
// in /dev/mem, the capture device, and the picture in the framebuffer.
#include "fake_flash_env.h"
#include "fake_framebuffer.h"
#include "fake_mem.h"
#include "fake_v4l2.h"
#include "gui_harness.h"
#include "instant_wait_kernel.h"
#include "lumo/color.h"
#include "temp_dir.h"
#include "testfun/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using fake::FakeFramebuffer;
using fake::FakeMem;
using fake::FakeV4l2;
using Requests = std::vector<std::string>;

// The physical address at which the fake /dev/mem serves its page; TenFramesAskTheOperator checks
// that the item maps exactly this offset, once.
constexpr uint64_t kRegisterWindow = 0xD8110000;

// Counts messages and drops their text, enough for run() to require that the camera item logs
// nothing, whether it succeeds or fails.
class CountingLog : public Log {
public:
    void Message(const char*, ...) override { ++lines; }
    int lines = 0;
};

// A device root with the four drivers the camera test talks to, a stand-in clock and waits that
// never block.
class CameraRig {
public:
    // The clock is swapped in the initialiser of the last member, when `clock` and the root
    // already exist. The fakes go in at rooted paths, which the item reaches because KIOSKER_ROOT
    // points to the same directory.
    CameraRig() : m_previousClock(lumo::setClock(&clock))
    {
        kernel.add(m_root.file("dev/video0"), camera);
        kernel.add(m_root.file("dev/fb0"), screen);
        kernel.add(m_root.file("dev/mem"), mem);
        kernel.add(m_root.file("dev/mtd0"), env);
    }
    // Puts the former clock back while `clock` still exists, so that the global pointer never
    // refers to a destroyed member.
    ~CameraRig() { lumo::setClock(m_previousClock); }

    // Builds a new TestCamera for each call, so a second run on the same rig shares only the
    // drivers and the clock with the first.
    int run()
    {
        TestCamera item("camera");
        CountingLog log;
        int result = item.execute(&log);
        EXPECT_EQ(log.lines, 0);
        return result;
    }

    void unplugCamera() { kernel.unplug(m_root.file("dev/video0")); }
    // Lets a test register another fake at a path the constructor has already filled, as the
    // layout test does with dev/fb0.
    std::string devicePath(const char* name) const { return m_root.file(name); }

    // Nothing open, nothing mapped; streaming stopped when it was started.
    void expectReleased() const
    {
        EXPECT_EQ(kernel.openCount(), 0);
        EXPECT_EQ(camera->mapped(), 0);
        EXPECT_EQ(mem->mappings, 0);
        const Requests& r = camera->requests;
        // Comparing the two counts covers both kinds of ending: 0 and 0 when the run failed before
        // streaming, 1 and 1 when it failed or finished after.
        EXPECT_EQ(std::count(r.begin(), r.end(), "STREAMON"), std::count(r.begin(), r.end(), "STREAMOFF"));
    }

    // The raw value in the framebuffer's own format, not a GUI colour. It reads through `screen`,
    // so a test that replaces that pointer must also register the new fake with the kernel.
    uint32_t pixel(int x, int y) const { return screen->pixel(x, y); }

    testsupport::ManualClock clock;
    fake::InstantWaitKernel kernel;
    std::shared_ptr<FakeV4l2> camera = std::make_shared<FakeV4l2>();
    std::shared_ptr<FakeFramebuffer> screen = std::make_shared<FakeFramebuffer>(800, 480, 32);
    // Filling the page with 0x55 sets every other bit, so both an OR and an AND-NOT leave a
    // visible change.
    std::shared_ptr<FakeMem> mem = std::make_shared<FakeMem>(kRegisterWindow, 0x55);
    std::shared_ptr<fake::FakeFlashEnv> env = std::make_shared<fake::FakeFlashEnv>();

private:
    testsupport::TempDir m_root;
    // Must follow m_root, whose path it needs; on destruction the variable is restored before the
    // directory goes.
    testsupport::ScopedEnv m_rootEnv{"KIOSKER_ROOT", m_root.path()};
    Clock* m_previousClock;
};

// The capture conversation of `buffers` buffers and ten frames, from open to close.
Requests captureRequests(const std::string& format, int buffers)
{
    // The request is for 4 buffers whatever `buffers` says: the argument is the number the driver
    // grants, and the loops below follow that.
    Requests r = {"open", "S_FMT " + format + " YUYV", "REQBUFS 4"};
    for (int i = 0; i < buffers; ++i) {
        r.push_back("QUERYBUF " + std::to_string(i));
        r.push_back("mmap " + std::to_string(i));
    }
    // Queuing starts only after every buffer is mapped, and streaming only after every buffer is
    // queued.
    for (int i = 0; i < buffers; ++i) r.push_back("QBUF " + std::to_string(i));
    r.push_back("STREAMON");
    // With 4 buffers the ten frames use the indexes 0 1 2 3 0 1 2 3 0 1. Each buffer is queued
    // again before the next is taken, the last one included.
    for (int frame = 0; frame < 10; ++frame) {
        r.push_back("DQBUF " + std::to_string(frame % buffers));
        r.push_back("QBUF " + std::to_string(frame % buffers));
    }
    // The order matters here: streaming stops before the first buffer is unmapped, and the device
    // closes last.
    r.push_back("STREAMOFF");
    for (int i = 0; i < buffers; ++i) r.push_back("munmap " + std::to_string(i));
    r.push_back("close");
    return r;
}

// The framebuffer's 32-bit value of a pixel: 0, red, green, blue.
uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) { return uint32_t{red} << 16 | green << 8 | blue; }

// The bars as they must arrive on the screen after conversion from YUV: white is 235 and black 16,
// not stretched to 255 and 0.
const uint32_t kWhite = rgb(235, 235, 235);
const uint32_t kGreen = rgb(37, 228, 0);
const uint32_t kRed = rgb(208, 30, 3);
const uint32_t kBlack = rgb(16, 16, 16);
// What a pixel reads when nobody has written it. All four bytes are equal, so a 16-bit pixel reads
// 0xA5A5.
const uint32_t kUntouched = 0xA5A5A5A5;

TEST(CameraCapture, TenFramesAskTheOperator)
{
    CameraRig rig;
    EXPECT_EQ(rig.run(), TEST_ASK);
    EXPECT_EQ(rig.camera->requests, captureRequests("320x240", 4));
    rig.expectReleased();
    // The device opened at the first try, so the pauses between tries were never used.
    EXPECT_TRUE(rig.clock.pauses().empty());
    EXPECT_EQ(rig.mem->mappedOffsets, std::vector<off_t>{static_cast<off_t>(kRegisterWindow)});

    // The bars at (360, 40), 320 x 240; nothing else written.
    EXPECT_EQ(rig.pixel(360, 40), kWhite);
    // Eight bars share 320 columns, 40 each: column 3 * 40 + 20 = 140 is the middle of the fourth,
    // and 5 * 40 = 200 is the first column of the sixth.
    EXPECT_EQ(rig.pixel(360 + 3 * 40 + 20, 40 + 120), kGreen);
    EXPECT_EQ(rig.pixel(360 + 5 * 40, 40 + 239), kRed);
    EXPECT_EQ(rig.pixel(360 + 319, 40 + 239), kBlack);
    EXPECT_EQ(rig.pixel(359, 40), kUntouched);
    EXPECT_EQ(rig.pixel(360, 39), kUntouched);
    EXPECT_EQ(rig.pixel(360, 280), kUntouched);
    // 307200 bytes, exactly one picture. It catches stray writes that the three neighbouring
    // pixels above would miss.
    EXPECT_EQ(rig.screen->touchedBytes(), 320u * 240 * 4);
}

TEST(CameraCapture, InterruptedRequestsAndWaitsAreRepeated)
{
    CameraRig rig;
    rig.camera->interruptions = 2;
    // The waits for a frame are interrupted separately from the device requests, so both repeat
    // loops are exercised in one run.
    rig.kernel.interruptWaits = 3;
    EXPECT_EQ(rig.run(), TEST_ASK);
    EXPECT_EQ(rig.camera->requests, captureRequests("320x240", 4));
    // The counter has run down to zero and `interrupted` below is above zero; without these two
    // checks the test could pass with no interruption at all.
    EXPECT_EQ(rig.kernel.interruptWaits, 0);
    EXPECT_GT(rig.camera->interrupted, 0);
    // An interrupted wait is started again and must not be taken for a stall.
    EXPECT_TRUE(rig.kernel.timedOut.empty());
    rig.expectReleased();
}

TEST(CameraCapture, Ccir656CapturesVgaAtTheTopLeft)
{
    CameraRig rig;
    rig.env->vars["camera_chip"] = "ccir656";
    // The item still asks for YUYV, as the expected requests show, but has to draw the right bars
    // from the other layout too.
    rig.camera->semiPlanar = true;
    EXPECT_EQ(rig.run(), TEST_ASK);
    EXPECT_EQ(rig.camera->requests, captureRequests("640x480", 4));
    rig.expectReleased();
    EXPECT_EQ(rig.pixel(0, 0), kWhite);
    // The bars are 640 / 8 = 80 columns wide here, so column 280 is the middle of the fourth.
    EXPECT_EQ(rig.pixel(3 * 80 + 40, 240), kGreen);
    EXPECT_EQ(rig.pixel(5 * 80, 479), kRed);
    EXPECT_EQ(rig.pixel(639, 479), kBlack);
    EXPECT_EQ(rig.pixel(640, 0), kUntouched);
}

TEST(CameraCapture, OtherChipsTakeTheStandardMode)
{
    // The chip name must match exactly: these differ from "ccir656" in case, by one extra
    // character at the end, and by being empty.
    for (const char* chip : {"CCIR656", "ccir6560", ""}) {
        SCOPED_TRACE(chip);
        CameraRig rig;
        rig.env->vars["camera_chip"] = chip;
        EXPECT_EQ(rig.run(), TEST_ASK);
        // Entry 0 is the open, so entry 1 is the format request.
        EXPECT_EQ(rig.camera->requests.at(1), "S_FMT 320x240 YUYV");
        EXPECT_EQ(rig.pixel(360, 40), kWhite);
    }
}

TEST(CameraCapture, AdjustedFormatIsHonoured)
{
    // The driver turns 320x240 into 320x180 with padded lines, in buffers of exactly that size.
    CameraRig rig;
    rig.camera->reportedHeight = 180;
    // A line holds 320 * 2 = 640 bytes of pixels and 64 of padding.
    rig.camera->bytesPerLine = 704;
    EXPECT_EQ(rig.run(), TEST_ASK);
    rig.expectReleased();
    EXPECT_EQ(rig.camera->format().sizeimage, 704u * 180);
    // Row 0 comes out right even with a wrong line step. Rows 1 and 179 do so only if the reader
    // advances by 704 bytes, not 640.
    for (int row : {0, 1, 179}) {
        EXPECT_EQ(rig.pixel(360, 40 + row), kWhite) << row;
        EXPECT_EQ(rig.pixel(360 + 5 * 40, 40 + row), kRed) << row;
    }
    EXPECT_EQ(rig.pixel(360, 40 + 180), kUntouched);
    EXPECT_EQ(rig.screen->touchedBytes(), 320u * 180 * 4);
}

TEST(CameraCapture, WiderPictureIsCutAtTheScreensEdge)
{
    CameraRig rig;
    // From x = 360 only 800 - 360 = 440 of the 640 columns fit on the screen.
    rig.camera->reportedWidth = 640;
    EXPECT_EQ(rig.run(), TEST_ASK);
    EXPECT_EQ(rig.pixel(360, 40), kWhite);
    EXPECT_EQ(rig.pixel(799, 40), kRed);  // picture column 439 of 640: the sixth of eight bars
    // The lines lie end to end in memory, so an uncut row 40 would run on into the start of row
    // 41.
    EXPECT_EQ(rig.pixel(0, 41), kUntouched);  // no row spills into the next
    EXPECT_EQ(rig.screen->touchedBytes(), 440u * 240 * 4);
}

// The picture lands at (360, 40) of the visible screen whatever the framebuffer: its depth, its
// colour fields, lines longer than the screen, a screen panned within a larger one.
TEST(CameraCapture, ThePictureTakesTheFramebuffersLayoutAndPixels)
{
    // The padded cases have lines of 1024 pixels (2048 bytes at 16 bits, 4096 at 32) for a visible
    // width of 800, which leaves room to pan sideways.
    struct Case {
        const char* name;
        int bitsPerPixel;
        int lineLength;  // 0: the visible width
        int xoffset, yoffset;
        std::function<void(fb_var_screeninfo&)> fields;  // null: the fake's RGB565 or XRGB8888
        // Expected raw pixels. In BGR565 the green bar (37, 228, 0) is 37 >> 3 = 4 in the low bits
        // plus 228 >> 2 = 57 shifted by 5, so 0x0724. Where there is a transparency field, it must
        // be filled with ones.
        uint32_t white, green, red;
    } cases[] = {
        {"RGB565", 16, 0, 0, 0, nullptr, rgb565(235, 235, 235), rgb565(37, 228, 0), rgb565(208, 30, 3)},
        {"RGB565, padded and panned", 16, 2048, 24, 100, nullptr, rgb565(235, 235, 235), rgb565(37, 228, 0),
         rgb565(208, 30, 3)},
        {"BGR565", 16, 0, 0, 0,
         [](fb_var_screeninfo& var) {
             var.red = {0, 5, 0};
             var.blue = {11, 5, 0};
         },
         0xEF5D, 0x0724, 0x00FA},
        {"XRGB8888, padded and panned", 32, 4096, 8, 3, nullptr, kWhite, kGreen, kRed},
        {"ABGR8888", 32, 0, 0, 0,
         [](fb_var_screeninfo& var) {
             var.red = {0, 8, 0};
             var.blue = {16, 8, 0};
             var.transp = {24, 8, 0};
         },
         0xFFEBEBEB, 0xFF00E425, 0xFF031ED0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        rig.screen = std::make_shared<FakeFramebuffer>(800, 480, c.bitsPerPixel, c.lineLength);
        rig.screen->pan(c.xoffset, c.yoffset);
        if (c.fields) c.fields(rig.screen->var);
        // Registers the new screen at the same path; otherwise the item would draw on the one the
        // constructor plugged in.
        rig.kernel.add(rig.devicePath("dev/fb0"), rig.screen);
        EXPECT_EQ(rig.run(), TEST_ASK);
        rig.expectReleased();
        EXPECT_EQ(rig.pixel(360, 40), c.white);
        EXPECT_EQ(rig.pixel(360 + 3 * 40 + 20, 40 + 120), c.green);
        EXPECT_EQ(rig.pixel(360 + 5 * 40, 40 + 239), c.red);
        const uint32_t untouched = c.bitsPerPixel == 16 ? 0xA5A5 : kUntouched;
        EXPECT_EQ(rig.pixel(359, 40), untouched);
        EXPECT_EQ(rig.pixel(360, 39), untouched);
        EXPECT_EQ(rig.pixel(360, 280), untouched);
        // 153600 bytes at 16 bits per pixel and 307200 at 32.
        EXPECT_EQ(rig.screen->touchedBytes(), 320u * 240 * c.bitsPerPixel / 8);
    }
}

// A framebuffer the camera cannot draw on fails the item before the camera is opened.
TEST(CameraCapture, AFramebufferItCannotDrawOnFailsTheItemUntouched)
{
    struct Case {
        const char* name;
        // Each change is just enough to be refused: a line one pixel short of 800, a red field
        // reaching bit 35 of a 32-bit pixel, a pan of a single line.
        std::function<void(FakeFramebuffer&)> arrange;
    } cases[] = {
        {"24 bits per pixel", [](FakeFramebuffer& fb) { fb.var.bits_per_pixel = 24; }},
        {"8 bits per pixel", [](FakeFramebuffer& fb) { fb.var.bits_per_pixel = 8; }},
        {"lines shorter than the screen", [](FakeFramebuffer& fb) { fb.fix.line_length = 799 * 4; }},
        {"a colour field outside the pixel", [](FakeFramebuffer& fb) { fb.var.red = {28, 8, 0}; }},
        {"a panned screen beyond the memory", [](FakeFramebuffer& fb) { fb.var.yoffset = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        c.arrange(*rig.screen);
        EXPECT_EQ(rig.run(), TEST_FAILED);
        rig.expectReleased();
        // Not even an open was recorded, so the framebuffer is checked before the camera is
        // touched.
        EXPECT_TRUE(rig.camera->requests.empty());
        EXPECT_EQ(rig.screen->touchedBytes(), 0u);
    }
}

TEST(CameraCapture, RegistersFromCameraUp)
{
    CameraRig rig;
    // From 0x55 the OR with 0f gives 0x5F, and clearing bit 0 gives 0x54. Offset 510 is past the
    // window, whose last byte is 50f, and comparing the whole page shows that it was skipped.
    rig.env->vars["camera_up"] = "10=aa,11|0f,12&~1,510=1";
    EXPECT_EQ(rig.run(), TEST_ASK);
    std::vector<uint8_t> expected(FakeMem::kPageSize, 0x55);
    expected[0x10] = 0xAA;
    expected[0x11] = 0x5F;
    expected[0x12] = 0x54;
    EXPECT_EQ(rig.mem->bytes(), expected);
}

TEST(CameraCapture, CameraUpOfFiftyBytesOrMore)
{
    // Nine operations of 5 bytes and one more; the 50-byte buffer never holds a NUL.
    const std::string nine = "10=1,11=1,12=1,13=1,14=1,15=1,16=1,17=1,18=1,";
    struct Case {
        // In the second value the full operand 123 would store 0x23, but the cut leaves "12";
        // skipping the operation avoids writing a wrong value. In the third, the comma is byte 50
        // and proves that the operation before it is complete.
        std::string value;
        int lastRegister;  // the value of register 0x19, or -1 for untouched
    } cases[] = {
        {nine + "19=12", 0x12},          // exactly 50 bytes: whole
        {nine + "19=123", -1},           // arrives as "... 19=12", which may be wrong: not applied
        {nine + "19=1,1a=1,1b=1", 0x01}, // the cut falls after the tenth operation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CameraRig rig;
        rig.env->vars["camera_up"] = c.value;
        EXPECT_EQ(rig.run(), TEST_ASK);
        std::vector<uint8_t> expected(FakeMem::kPageSize, 0x55);
        for (int offset = 0x10; offset <= 0x18; ++offset) expected[offset] = 1;
        if (c.lastRegister >= 0) expected[0x19] = static_cast<uint8_t>(c.lastRegister);
        // Also shows that 1a and 1b, lost behind the cut, keep their 0x55.
        EXPECT_EQ(rig.mem->bytes(), expected);
    }
}

struct Failure {
    const char* name;
    // Runs on a finished rig just before the item starts, so it can change a fake in place or
    // unplug it.
    std::function<void(CameraRig&)> arrange;
};

// The cases stop the item at different stages, from the register mapping to the middle of
// streaming. The short buffers hold 153599 bytes, one less than a 320 x 240 YUYV picture needs.
const Failure s_failures[] = {
    {"one buffer granted", [](CameraRig& rig) { rig.camera->grantedBuffers = 1; }},
    {"a refused QUERYBUF", [](CameraRig& rig) { rig.camera->failQueryIndex = 2; }},
    {"buffers too short for the picture", [](CameraRig& rig) { rig.camera->bufferLength = 320 * 240 * 2 - 1; }},
    {"a dequeued index out of range", [](CameraRig& rig) { rig.camera->badIndexFrame = 3; }},
    {"a stall", [](CameraRig& rig) { rig.camera->stallAfter = 6; }},
    {"no capture device", [](CameraRig& rig) { rig.unplugCamera(); }},
    {"no register window", [](CameraRig& rig) { rig.mem->refuseMapping = true; }},
};

TEST(CameraCapture, EachFailureGivesOneAndReleasesEverything)
{
    for (const Failure& failure : s_failures) {
        SCOPED_TRACE(failure.name);
        CameraRig rig;
        failure.arrange(rig);
        EXPECT_EQ(rig.run(), TEST_FAILED);
        rig.expectReleased();
    }
}

TEST(CameraCapture, FailuresUnwindExactlyWhatWasSetUp)
{
    CameraRig refused;
    // Buffers 0 and 1 are already mapped when 2 is refused, so exactly those two are unmapped, and
    // no STREAMOFF is sent because streaming never began.
    refused.camera->failQueryIndex = 2;
    refused.run();
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(refused.camera->requests,
              (Requests{"open", "S_FMT 320x240 YUYV", "REQBUFS 4", "QUERYBUF 0", "mmap 0", "QUERYBUF 1", "mmap 1",
                        "QUERYBUF 2 (refused)", "munmap 0", "munmap 1", "close"}));

    CameraRig tooShort;
    // The length is known from QUERYBUF, so the item gives up before mapping anything.
    tooShort.camera->bufferLength = 320 * 240 * 2 - 1;
    tooShort.run();
    EXPECT_EQ(tooShort.camera->requests, (Requests{"open", "S_FMT 320x240 YUYV", "REQBUFS 4", "QUERYBUF 0", "close"}));

    CameraRig badIndex;
    badIndex.camera->badIndexFrame = 3;
    badIndex.run();
    const Requests& r = badIndex.camera->requests;
    // Stops the test here if the list is shorter, since r.end() - 7 would then point before its
    // beginning.
    ASSERT_GE(r.size(), 7u);
    // Valid indexes are 0 to 3. The bogus 4 is not queued back; the item goes straight to stopping
    // the stream and unmapping all four buffers.
    EXPECT_EQ((Requests(r.end() - 7, r.end())),
              (Requests{"DQBUF 4", "STREAMOFF", "munmap 0", "munmap 1", "munmap 2", "munmap 3", "close"}));

    CameraRig stalled;
    stalled.camera->stallAfter = 6;
    stalled.run();
    // One wait of 2000 ms that ran out ends the item; it does not wait a second time.
    EXPECT_EQ(stalled.kernel.timedOut, std::vector<int>{2000});
    EXPECT_EQ(std::count(stalled.camera->requests.begin(), stalled.camera->requests.end(), "STREAMOFF"), 1);

    CameraRig noWindow;
    noWindow.mem->refuseMapping = true;
    noWindow.run();
    // The registers are mapped before the camera is opened, so a refusal there leaves the camera
    // untouched.
    EXPECT_TRUE(noWindow.camera->requests.empty());
}

TEST(CameraCapture, NoDeviceAfterFiveTriesTwoSecondsApart)
{
    CameraRig rig;
    rig.unplugCamera();
    EXPECT_EQ(rig.run(), TEST_FAILED);
    EXPECT_EQ(rig.clock.pauses(), std::vector<int>(5, 2000));
    rig.expectReleased();
}

TEST(CameraCapture, RetestStartsAfresh)
{
    CameraRig rig;
    rig.camera->failQueryIndex = 2;
    EXPECT_EQ(rig.run(), TEST_FAILED);
    // No buffer has the index -1, so nothing is refused any more.
    rig.camera->failQueryIndex = -1;
    rig.camera->requests.clear();
    EXPECT_EQ(rig.run(), TEST_ASK);
    EXPECT_EQ(rig.camera->requests, captureRequests("320x240", 4));
    // The open count is not reset with the request list, so it covers both runs.
    EXPECT_EQ(rig.camera->opens, 2);
    rig.expectReleased();
}

}  // namespace
