// The update screen fed through its socket, as kiosker 7 runs on the device: datagrams from another
// thread (the updater) go through the notifier, the message queue and the window onto the screen,
// flushed through the framebuffer backend, every new log line scrolling the list to itself.
//
// DatagramToScreen: one log line, from its send until the loop is idle with the line painted and
// flushed, the list already long; also in frame copies. DatagramPath: the same for a datagram that
// changes nothing on the screen. LogLineBurst: a burst of log lines sent as fast as the socket takes them;
// reports the lines per second, the longest single loop step (how long the screen is stuck at
// worst), the lines' own bytes (UTF-8 and NUL) and what the burst adds to the heap and to the
// resident memory, per line. LogLineBurstGrowth: a burst of 100 000 lines against one of 10 000
// in the same run, as ratios.
#include "fbdev_runtime.h"
#include "frame_copy.h"

#include "charset/charset.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "shell/qornotifier.h"
#include "update/updatewnd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// kiosker 7 in this process: the framebuffer backend over the fake driver, the notifier bound in the
// runtime's scratch device root and the update window, with a socket connected to it.
class UpdateScreen {
public:
    UpdateScreen()
    {
        // The notifier prints every datagram: not into the report.
        std::fflush(stdout);
        m_stdout = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
        QorNotifier::init();
        m_wnd = new UpdateWnd;
        m_wnd->create();
        m_wnd->showWindow(true);
        app().runUntilIdle();

        m_sender = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = m_runtime.root() + "/tmp/autorun_msg.dat";
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        connect(m_sender, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~UpdateScreen()
    {
        close(m_sender);
        std::fflush(stdout);
        dup2(m_stdout, STDOUT_FILENO);
        close(m_stdout);
    }

    GuiApp& app() { return m_runtime.app(); }
    UpdateWnd& wnd() { return *m_wnd; }
    int sender() const { return m_sender; }

private:
    bench::FbdevRuntime<> m_runtime;
    UpdateWnd* m_wnd = nullptr;  // the layer's from create() on
    int m_sender = -1;
    int m_stdout = -1;
};

// A log line as the screen shows it; `n` makes each one different.
std::string logLine(int n) { return "复制文件 /usr/share/res/picture_" + std::to_string(n) + ".png"; }

// The datagram of that line, in GBK as the updater sends it.
std::string logDatagram(int n)
{
    std::unique_ptr<char, decltype(&std::free)> gbk(utf82str(logLine(n).c_str(), CP_GBK), &std::free);
    return std::string("1@") + gbk.get();
}

// Bytes handed out by malloc and not yet freed.
long heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void DatagramToScreen(benchmark::State& state)
{
    UpdateScreen screen;
    int n = 0;
    // A long list: the view is scrolled and each line moves it on.
    for (; n < 500; ++n) {
        std::string line = logDatagram(n);
        send(screen.sender(), line.data(), line.size(), 0);
        screen.app().runUntilIdle();
    }
    bench::runInFrameCopies(state, [&] {
        std::string line = logDatagram(n++);
        send(screen.sender(), line.data(), line.size(), 0);
        screen.app().runUntilIdle();
    });
    if (screen.wnd().getItemCount() != n) state.SkipWithError("a line was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DatagramToScreen)->Unit(benchmark::kMicrosecond);

// The way of every datagram alone, from its send until the loop is idle: one of a type the screen
// has no use for, so that nothing is drawn. What a log line costs beyond it is the screen's.
void DatagramPath(benchmark::State& state)
{
    UpdateScreen screen;
    const std::string ignored = "9@-";
    bench::runInFrameCopies(state, [&] {
        send(screen.sender(), ignored.data(), ignored.size(), 0);
        screen.app().runUntilIdle();
    });
    if (screen.wnd().getItemCount() != 0) state.SkipWithError("the datagram was taken for a line");
}
BENCHMARK(DatagramPath)->Unit(benchmark::kMicrosecond);

// What one burst of `burst` log lines did.
struct BurstFigures {
    double seconds = 0;
    double longestStepMs = 0;
    double lineBytesPerLine = 0;
    double heapPerLine = 0;
    double residentPerLine = 0;
};

// One burst on a fresh update screen; the benchmark's clock runs only around the burst itself.
BurstFigures runBurst(int burst, benchmark::State& state)
{
    state.PauseTiming();
    UpdateScreen screen;
    // Glyphs of the lines rendered once, so that only the lines themselves count below.
    for (int i = 0; i < 20; ++i) {
        std::string line = logDatagram(i);
        send(screen.sender(), line.data(), line.size(), 0);
        screen.app().runUntilIdle();
    }
    const int start = screen.wnd().getItemCount();
    long lineBytes = 0;
    for (int i = 0; i < burst; ++i) lineBytes += static_cast<long>(logLine(start + i).size()) + 1;
    const long heapBefore = heapInUse();
    const long residentBefore = residentBytes();
    state.ResumeTiming();

    const auto burstStart = Clock::now();
    std::thread updater([&] {
        for (int i = 0; i < burst; ++i) {
            std::string line = logDatagram(start + i);
            while (send(screen.sender(), line.data(), line.size(), 0) < 0 && errno == EINTR) {
            }
        }
    });
    // Steps that do not wait, so that a step's time is all work: the time the screen is stuck.
    BurstFigures figures;
    while (screen.wnd().getItemCount() < start + burst) {
        auto stepStart = Clock::now();
        if (!screen.app().step(false)) continue;
        double stepMs = std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count();
        figures.longestStepMs = std::max(figures.longestStepMs, stepMs);
    }
    screen.app().runUntilIdle();
    updater.join();
    figures.seconds = std::chrono::duration<double>(Clock::now() - burstStart).count();

    state.PauseTiming();
    figures.lineBytesPerLine = static_cast<double>(lineBytes) / burst;
    figures.heapPerLine = static_cast<double>(heapInUse() - heapBefore) / burst;
    figures.residentPerLine = static_cast<double>(residentBytes() - residentBefore) / burst;
    state.ResumeTiming();
    return figures;
}

void LogLineBurst(benchmark::State& state)
{
    const int burst = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const BurstFigures figures = runBurst(burst, state);
        state.counters["longest_step_ms"] = figures.longestStepMs;
        state.counters["line_bytes_per_line"] = figures.lineBytesPerLine;
        state.counters["heap_growth_per_line"] = figures.heapPerLine;
        state.counters["rss_growth_per_line"] = figures.residentPerLine;
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(LogLineBurst)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A long burst against a short one in the same run: how much slower each line gets, and the
// longest step, as the list grows ten times longer.
void LogLineBurstGrowth(benchmark::State& state)
{
    for (auto _ : state) {
        const BurstFigures shortBurst = runBurst(10000, state);
        const BurstFigures longBurst = runBurst(100000, state);
        state.counters["time_per_line_ratio"] = (longBurst.seconds / 100000) / (shortBurst.seconds / 10000);
        state.counters["longest_step_ratio"] = longBurst.longestStepMs / shortBurst.longestStepMs;
        state.counters["heap_per_line_ratio"] = longBurst.heapPerLine / shortBurst.heapPerLine;
    }
}
BENCHMARK(LogLineBurstGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
