// A full repaint of an 800x480 screen holding 7 rows of 20 CJK characters on coloured cells, drawn
// through a MemDC and flushed, measured against one plain copy of an 800x480 RGB565 frame.
// The "frame_copies" counter is the repaint's cost in such copies.
#include "lumo/dc.h"
#include "lumo/desktop.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/screen.h"
#include "lumo/wnd.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 480, kRows = 7;
const char* const kRowText = "请确定此功能是否测试成功失败内部储存照相机";  // 20 characters

class RowsWnd : public MainWndBase {
public:
    int onPaint() override
    {
        BufferedPaint paint(this);
        DC& dc = paint.dc();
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

double secondsPerFrameCopy()
{
    std::vector<uint16_t> from(kWidth * kHeight, 0x1234), to(kWidth * kHeight);
    const int copies = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / copies;
}

void BM_FrameCopy(benchmark::State& state)
{
    std::vector<uint16_t> from(kWidth * kHeight, 0x1234), to(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy);

void BM_FullRepaint(benchmark::State& state)
{
    setenv("KIOSKER_DISPLAY", "headless:800x480", 1);
    GuiRT rt;
    rt.init();
    GuiApp app;
    app.init("bench");
    RowsWnd* wnd = new RowsWnd;
    wnd->create(Rect(0, 0, kWidth, kHeight), WS_VISIBLE, 101);
    wnd->updateWindow();  // fills the glyph cache
    double copy = secondsPerFrameCopy();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        wnd->invalidateRect();
        rt.desktop().paint();
        rt.screen().flush();
    }
    double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
    state.counters["frame_copies"] = each / copy;
}
BENCHMARK(BM_FullRepaint);

}  // namespace
