// One scroll tick of the update screen's list (a 7-row, one-column grid of 800 x 310 with a line of
// text in every cell, laid out and drawn in the screens' list look), run through the message loop as
// the device runs it: the 20 ms timer eases the offset, the grid moves what stays in view and repaints
// what the move uncovers, and the screen is flushed through the framebuffer backend. Compared with one
// plain copy of an 800 x 480 RGB565 frame, measured in the same run. The slides run from one end of a
// 60-line list to the other, so their first ticks move further than the page and repaint the whole
// list.
#include "fbdev_runtime.h"
#include "frame_copy.h"

#include "lumo/bitmap.h"
#include "lumo/dc.h"
#include "lumo/font.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/screen.h"
#include "widgets/listscreen.h"
#include "widgets/qorsmoothgrid.h"
#include "widgets/unreadstylebits.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;
constexpr int kLines = 60;
// The style the update window gives its list.
constexpr unsigned kListStyle =
    SGS_FOCUS_LEAVES_AT_ENDS | kListUnreadBit27 | kListUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kListStyle == 0x0A080046);

// Shows its lines as the update window shows its log lines.
class LogScreen : public MainWndBase, public GridSupplier {
public:
    LogScreen()
    {
        for (int i = 0; i < kLines; ++i)
            m_lines.push_back("[--I] writing partition " + std::to_string(i) + " of " + std::to_string(kLines) +
                              ": system.img 更新进度");
    }
    int getItemCount() override { return static_cast<int>(m_lines.size()); }
    int drawItem(DC& dc, const Rect& rect, int index, unsigned state) override
    {
        if (index < 0 || index >= getItemCount()) return 0;
        const bool current = state & GIS_SELECTED;
        listscreen::kLogListLook.drawRow(dc, rect, index, current, m_lines[index].c_str(),
                                         current ? listscreen::kLogCurrentTextColor : listscreen::kLogTextColor);
        return 0;
    }
    bool drawsOpaqueItems() const override { return true; }
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override
    {
        dc.fillRect(rect, wnd == m_grid ? listscreen::kListColor : listscreen::kWindowColor);
        return 0;
    }

    QorSmoothGrid* m_grid = nullptr;

private:
    std::vector<std::string> m_lines;
};

class Scene {
public:
    Scene()
    {
        m_screen->create(Rect(0, 0, kScreenWidth, kScreenHeight), WS_VISIBLE | WS_KEYBOARD, 101);
        m_grid = listscreen::kLogListLook.createGrid(m_screen, Rect(0, 80, kScreenWidth, 390), kListStyle, m_screen);
        m_screen->m_grid = m_grid;
        m_grid->setFont(Font::getFont(LogFont("small", -1)));
        m_runtime.app().runUntilIdle();
    }

    // One 20 ms tick of the loop, with a slide to the other end whenever the last one has settled
    // (the grid's scroll timer stops when it has).
    void tick()
    {
        if (m_runtime.rt().msgLoop().msUntilNextTimer() < 0) {
            m_towardsEnd = !m_towardsEnd;
            m_grid->slideTo(m_towardsEnd ? kLines - 1 : 0, false, false);
        }
        m_runtime.clock().advance(20);
        m_runtime.app().step(false);
    }

private:
    bench::FbdevRuntime<> m_runtime;
    LogScreen* m_screen = new LogScreen;  // the layer's from create() on
    QorSmoothGrid* m_grid = nullptr;
    bool m_towardsEnd = false;
};

// One tick, flushed, in frame copies.
void BM_GridScrollTick(benchmark::State& state)
{
    Scene scene;
    bench::runInFrameCopies(state, [&] { scene.tick(); });
}
BENCHMARK(BM_GridScrollTick);

// One pass of the layer's fill over the list's area, of which a tick makes several (the parent's
// background, the grid's, each cell's, the rows' own), to see where a tick's time goes.
void BM_ListAreaFill(benchmark::State& state)
{
    Bitmap frame(kScreenWidth, kScreenHeight);
    Color color = 0;
    bench::runInFrameCopies(state, [&] {
        frame.fill(Rect(0, 80, kScreenWidth, 390), ++color);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_ListAreaFill);

// The list's area written to the framebuffer, as every tick that moves the list writes it: the
// part of a tick that no drawing saves.
void BM_ListAreaFlush(benchmark::State& state)
{
    bench::FbdevRuntime<> runtime;
    Screen& screen = runtime.rt().screen();
    bench::runInFrameCopies(state, [&] {
        screen.markChanged(Rect(0, 80, kScreenWidth, 390));
        screen.flush();
    });
}
BENCHMARK(BM_ListAreaFlush);

}  // namespace
