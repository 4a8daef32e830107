// The input devices: a touch drag over the quick test's list, from the records the touch screen
// reports to the repainted and flushed screen, in frame copies per record; and the decoding alone, the
// records of one full read (64 of a drag's type-A reports) from the kernel's bytes to pointer events,
// in records per second.
#include "fake_evdev.h"
#include "fbdev_runtime.h"
#include "frame_copy.h"

#include "input/decoder.h"
#include "input/evdev.h"
#include "input/reader.h"
#include "input/records.h"
#include "quicktest/quicktestwnd.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A drag: each report is its position, SYN_MT_REPORT and SYN_REPORT.
std::vector<uint8_t> dragBytes(size_t records)
{
    std::vector<InputRecord> drag;
    for (int step = 0; drag.size() < records; ++step) {
        drag.push_back({EV_ABS, ABS_MT_TOUCH_MAJOR, 10});
        drag.push_back({EV_ABS, ABS_MT_POSITION_X, 100 + step});
        drag.push_back({EV_ABS, ABS_MT_POSITION_Y, 200 + step / 2});
        drag.push_back({EV_SYN, SYN_MT_REPORT, 0});
        drag.push_back({EV_SYN, SYN_REPORT, 0});
    }
    drag.resize(records);
    std::vector<uint8_t> bytes(records * kInputRecordSize);
    for (size_t i = 0; i < records; ++i) encodeRecord(drag[i], bytes.data() + i * kInputRecordSize);
    return bytes;
}

void BM_DecodeRecords(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = dragBytes(kMaxRecordsPerRead);
    std::vector<InputRecord> records;
    std::vector<InputAction> actions;
    PointerState pointer;
    pointer.screenWidth = 800;
    pointer.screenHeight = 480;
    DeviceState device;
    device.touch = TouchProtocol::MultiTouchA;
    for (auto _ : state) {
        records.clear();
        for (size_t i = 0; i < wholeRecords(bytes.size()); ++i) records.push_back(recordAt(bytes.data(), i));
        actions.clear();
        decodeInput(records.data(), records.size(), device, pointer, actions);
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMaxRecordsPerRead));
}
BENCHMARK(BM_DecodeRecords);

// An item that never ends: the run control waits for it, so nothing but the drag moves the screen.
class WaitingItem : public TestItem {
public:
    explicit WaitingItem(const char* name) : TestItem(name, false) {}
    int execute(Log*) override { return TEST_PENDING; }
};

// The quick test with a list longer than its page, on the framebuffer over the fake driver, and a
// finger down on the list that moves one report (five records) at a time, up and down.
class DragScene {
public:
    static constexpr int kRecordsPerReport = 5;

    DragScene()
    {
        m_nodes.plug("event1", m_touch);
        initEventTouchScreen();
        auto* wnd = new QuickTestWnd([](TestList& list) {
            for (int i = 0; i < kItems; ++i) list.add(new WaitingItem(("item " + std::to_string(i)).c_str()));
        });  // the layer's from create() on
        wnd->create();
        wnd->showWindow(true);
        m_touch->touch(kX, m_y);
        settle();
    }
    ~DragScene()
    {
        m_touch->lift();
        settle();
        closeEventTouchScreen();
    }

    void moveOneReport()
    {
        if (m_y + m_step > kBottom || m_y + m_step < kTop) m_step = -m_step;
        m_y += m_step;
        m_touch->touch(kX, m_y);
        settle();
    }

private:
    static constexpr int kItems = 40;
    static constexpr int kX = 150;  // the list's cells fill (12, 78) - (308, 372)
    static constexpr int kTop = 110;
    static constexpr int kBottom = 340;

    void settle() { m_runtime.app().runUntilIdle(); }

    bench::FbdevRuntime<> m_runtime;
    fake::EvdevNodes m_nodes{m_runtime.kernel(), m_runtime.root()};
    std::shared_ptr<fake::FakeEvdev> m_touch = fake::FakeEvdev::touchScreen();
    // Up from the bottom first: the list starts at its top, so a finger moving down would move nothing.
    int m_y = kBottom;
    int m_step = -4;
};

// A report moves the list and repaints it once: its cost shared out over its five records.
void BM_TouchDragOverTheQuickTestList(benchmark::State& state)
{
    DragScene scene;
    bench::runInFrameCopies(state, [&] { scene.moveOneReport(); });
    state.counters["frame_copies_per_record"] = state.counters["frame_copies"] / DragScene::kRecordsPerReport;
}
BENCHMARK(BM_TouchDragOverTheQuickTestList);

}  // namespace
