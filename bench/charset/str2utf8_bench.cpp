// str2utf8 from GBK against glibc's iconv on the same 1 MiB of typical program text: Chinese
// messages with ASCII numbers, names and punctuation. Both produce a fresh output buffer per run.
// BM_Str2Utf8AgainstIconv runs the two in turn and reports "times_iconv_throughput": how many
// times iconv's throughput str2utf8 has, measured in the same run.
#include "charset/charset.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <chrono>
#include <cstdlib>
#include <string>

// The text, held in UTF-8, is turned into GBK once by utf82str and repeated into one large buffer
// that the three benchmarks share. Each iteration converts that whole buffer back to UTF-8 through
// convertOurs, convertIconv or both, and the allocation and release of the output count in the
// time of either side.
static const char s_sampleUtf8[] =
    "[--I] 电池测试: 电压 3.85V, 温度 28 度, 充电状态正常。\n"
    "请确定此功能是否OK? 是 / 否\n"
    "摄像头 camera_chip=gc0308 初始化失败, 请重新测试!\n"
    "网络测试: eth0 已连接, IP 192.168.1.20, 信号强度 -52 dBm\n"
    "全部测试通过！ 按电源键关机。\n";

static std::string makeGbkInput()
{
    char* gbk = utf82str(s_sampleUtf8, CP_GBK);
    const std::string paragraph = gbk;
    free(gbk);
    // Only whole paragraphs are appended, so the input ends just under 1 MiB and no two-byte
    // character is cut at its end; a cut one would make iconv fail.
    std::string input;
    while (input.size() + paragraph.size() <= (1u << 20)) input += paragraph;
    return input;
}

static const std::string& gbkInput()
{
    // Built on the first call, which each benchmark makes before its loop, so making the input is
    // not timed.
    static const std::string s_input = makeGbkInput();
    return s_input;
}

static void convertOurs(const std::string& input)
{
    // Set anew for each call, because str2utf8 takes the length by address.
    int len = static_cast<int>(input.size());
    char* utf8 = str2utf8(input.data(), &len, CP_GBK);
    benchmark::DoNotOptimize(utf8);
    free(utf8);
}

// The same conversion through iconv; false when it fails.
static bool convertIconv(iconv_t cd, const std::string& input)
{
    // A two-byte GBK character takes at most three bytes in UTF-8 and an ASCII byte stays one: 10
    // bytes of Chinese give at most 15, and the capacity is 23. One byte is held back from iconv
    // for the NUL.
    const size_t capacity = input.size() / 2 * 3 + 8;
    char* utf8 = static_cast<char*>(malloc(capacity));
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = utf8;
    size_t outLeft = capacity - 1;
    const bool converted = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    *out = '\0';
    benchmark::DoNotOptimize(utf8);
    free(utf8);
    // Puts the descriptor back in its initial state, as the next iteration uses it again.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return converted;
}

// On failure the benchmark is already marked as skipped, but the invalid descriptor is still
// returned: the caller must test for it and leave before its loop. A valid one is the caller's to
// close.
static iconv_t openIconv(benchmark::State& state)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) state.SkipWithError("iconv has no GBK converter");
    return cd;
}

static void BM_Str2Utf8Gbk(benchmark::State& state)
{
    const std::string& input = gbkInput();
    for (auto _ : state) convertOurs(input);
    // Counts GBK bytes read, not UTF-8 bytes written, so both throughputs have the same base.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Str2Utf8Gbk)->Unit(benchmark::kMillisecond);

static void BM_IconvGbk(benchmark::State& state)
{
    const std::string& input = gbkInput();
    iconv_t cd = openIconv(state);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (auto _ : state)
        if (!convertIconv(cd, input)) state.SkipWithError("iconv failed");
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_IconvGbk)->Unit(benchmark::kMillisecond);

static void BM_Str2Utf8AgainstIconv(benchmark::State& state)
{
    const std::string& input = gbkInput();
    iconv_t cd = openIconv(state);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto start = Clock::now();
        convertOurs(input);
        // One reading ends our time and starts iconv's; the sums are updated only after the last
        // reading is taken.
        const auto between = Clock::now();
        if (!convertIconv(cd, input)) state.SkipWithError("iconv failed");
        theirs += Clock::now() - between;
        ours += between - start;
    }
    iconv_close(cd);
    // Both sides convert the same bytes, so the throughput ratio is the inverse of the time ratio:
    // 5 s for iconv against 2 s for str2utf8 gives 2.5.
    state.counters["times_iconv_throughput"] = std::chrono::duration<double>(theirs).count() /
                                               std::chrono::duration<double>(ours).count();
}
BENCHMARK(BM_Str2Utf8AgainstIconv)->Unit(benchmark::kMillisecond);
