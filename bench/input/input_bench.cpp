// The input devices' decoding: the records of one full read (64, a touch drag's type-A reports) from
// the kernel's bytes to key and pointer events, in records per second.
#include "input/decoder.h"
#include "input/reader.h"
#include "input/records.h"

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        records.clear();
        for (size_t i = 0; i < wholeRecords(bytes.size()); ++i) records.push_back(recordAt(bytes.data(), i));
        actions.clear();
        decodeInput(records.data(), records.size(), pointer, actions);
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMaxRecordsPerRead));
}
BENCHMARK(BM_DecodeRecords);

}  // namespace
