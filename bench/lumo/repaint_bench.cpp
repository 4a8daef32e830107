// A full repaint of an 800x480 screen holding 7 rows of 20 CJK characters on coloured cells, painted
// as a list paints (straight into the frame through a PaintDC) and flushed through the framebuffer
// backend, measured against one plain copy of an 800x480 RGB565 frame. The "frame_copies" counter is
// the repaint's cost in such copies; the goal is at most 2.5.
#include "fbdev_runtime.h"
#include "frame_copy.h"

#include "lumo/dc.h"
#include "lumo/desktop.h"
#include "lumo/screen.h"
#include "lumo/wnd.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 800, kHeight = 480, kRows = 7;
const char* const kRowText = "请确定此功能是否测试成功失败内部储存照相机";  // 20 characters

class RowsWnd : public MainWndBase {
public:
    int onPaint() override
    {
        PaintDC dc(this);
        Rect client;
        getClientRect(client);
        dc.fillRect(client, 0x7baf);
        int rowHeight = client.height() / kRows;
        for (int row = 0; row < kRows; ++row) {
            Rect cell(0, row * rowHeight, client.width(), (row + 1) * rowHeight);
            dc.fillRect(cell, row % 2 ? 0xf7be : 0xffff);
            dc.setTextColor(row % 3 ? 0x5acb : 0xf800);
            cell.shrink(5, 3);
            dc.drawText(cell, kRowText, 0x12);
        }
        return 0;
    }
};

void BM_FullRepaint(benchmark::State& state)
{
    bench::FbdevRuntime<> runtime;
    RowsWnd* wnd = new RowsWnd;  // the layer's from create() on
    wnd->create(Rect(0, 0, kWidth, kHeight), WS_VISIBLE, 101);
    wnd->updateWindow();  // fills the glyph cache
    bench::runInFrameCopies(state, [&] {
        wnd->invalidateRect();
        runtime.rt().desktop().paint();
        runtime.rt().screen().flush();
    });
}
BENCHMARK(BM_FullRepaint);

}  // namespace
