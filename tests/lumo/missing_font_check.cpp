// Without a font file the programs still run: the fault is reported once and text is not drawn.
// (Its own program: the font is opened once per process.)
#include "gui_harness.h"
#include "stdout_capture.h"

#include "lumo/wnd.h"

#include <gtest/gtest.h>

TEST(MissingFont, IsReportedAndDrawsNothing)
{
    testsupport::ScopedEnv font("KIOSKER_FONT", "/nonexistent/font.ttf");
    testsupport::GuiHarness<> gui;
    testsupport::StdoutCapture captured;
    WndDC dc(nullptr);
    dc.fillRect(Rect(0, 0, 800, 480), 0xffff);
    dc.drawText(Rect(0, 0, 800, 480), "测试 text", DT_CENTER | DT_VCENTER | DT_WRAP);
    Size size = dc.getTextExtend("测试");
    std::string out = captured.finish();
    EXPECT_NE(out.find("cannot open font \"/nonexistent/font.ttf\""), std::string::npos) << out;
    EXPECT_EQ(size.cx, 0);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 800; x += 7) ASSERT_EQ(gui.pixel(x, y), 0xffff);
}
