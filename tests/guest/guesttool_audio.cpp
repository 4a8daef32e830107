// The other end of the sound card's loopback (snd-aloop): what a program plays on /dev/dsp comes
// out of /dev/adsp's capture, and what is played on /dev/adsp reaches /dev/dsp's capture (the
// "microphone"). Both ends speak signed 16-bit mono at 8000 Hz, the audio test's recording format.
//   guesttool loopback CAPTURED SECONDS       plays a counting signal (each sample one more than
//       the last) into the microphone and keeps what is played, into CAPTURED; ends after SECONDS
//       or on SIGTERM
//   guesttool countingrun RECORDING           the longest stretch of the counting signal in RECORDING
//   guesttool repeatedrun CAPTURED N RECORDING  the longest stretch of CAPTURED that is RECORDING's
//       counting stretch with every sample N times
#include "guesttool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <linux/soundcard.h>

namespace {

constexpr int kRate = 8000;
constexpr size_t kPiece = 800;  // samples: a tenth of a second

volatile sig_atomic_t s_stop = 0;

void stop(int) { s_stop = 1; }

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int openLoopback(int flags)
{
    int fd = open("/dev/adsp", flags | O_CLOEXEC);
    if (fd < 0) return -1;
    int format = AFMT_S16_LE, channels = 1, rate = kRate;
    if (guest::ioctlRetry(fd, SNDCTL_DSP_SETFMT, &format) < 0 || guest::ioctlRetry(fd, SNDCTL_DSP_CHANNELS, &channels) < 0 ||
        guest::ioctlRetry(fd, SNDCTL_DSP_SPEED, &rate) < 0 || format != AFMT_S16_LE || channels != 1 || rate != kRate) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

void play(int fd, double until)
{
    int16_t piece[kPiece];
    uint16_t next = 1000;
    while (!s_stop && now() < until) {
        for (int16_t& sample : piece) sample = static_cast<int16_t>(next++);
        if (write(fd, piece, sizeof piece) < 0 && errno != EINTR) break;
    }
}

std::vector<int16_t> readSamples(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct Stretch {
    size_t start = 0;
    size_t length = 0;
};

Stretch longestCountingRun(const std::vector<int16_t>& samples)
{
    Stretch best, current;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i > 0 && static_cast<uint16_t>(samples[i]) == static_cast<uint16_t>(samples[i - 1] + 1)) {
            ++current.length;
        } else {
            current = {i, 1};
        }
        if (current.length > best.length) best = current;
    }
    return best;
}

}  // namespace

int guest::loopback(const char* captured, long seconds)
{
    // Not restarted: a read that waits for sound ends with the signal.
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    const double until = now() + seconds;
    int capture = openLoopback(O_RDONLY);
    if (capture < 0) return fail("/dev/adsp for capture");
    int playback = openLoopback(O_WRONLY);
    if (playback < 0) return fail("/dev/adsp for playback");
    FILE* out = std::fopen(captured, "wb");
    if (!out) return fail(captured);
    pid_t player = fork();
    if (player < 0) return fail("fork");
    if (player == 0) {
        close(capture);
        play(playback, until);
        // What is still buffered is dropped: closing would wait until it had been played.
        ioctl(playback, SNDCTL_DSP_RESET, nullptr);
        _exit(0);
    }
    close(playback);
    std::printf("loopback: playing into the microphone and capturing the loudspeaker\n");
    std::fflush(stdout);
    int16_t piece[kPiece];
    size_t total = 0;
    while (!s_stop && now() < until) {
        ssize_t got = read(capture, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::fwrite(piece, 1, static_cast<size_t>(got), out);
        std::fflush(out);
        total += static_cast<size_t>(got);
    }
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    std::fclose(out);
    std::printf("loopback: captured %zu bytes\n", total);
    return 0;
}

int guest::countingRun(const char* recording)
{
    std::vector<int16_t> samples = readSamples(recording);
    Stretch run = longestCountingRun(samples);
    std::printf("%zu of %zu samples count on in one stretch, from sample %zu (value %d)\n", run.length, samples.size(),
                run.start, samples.empty() ? 0 : samples[run.start]);
    return 0;
}

int guest::repeatedRun(const char* captured, int repeat, const char* recording)
{
    std::vector<int16_t> heard = readSamples(captured);
    std::vector<int16_t> recorded = readSamples(recording);
    Stretch run = longestCountingRun(recorded);
    if (repeat < 1 || run.length < 2) {
        std::printf("no counting stretch in the recording to look for\n");
        return 0;
    }
    // The recording's counting stretch as it should be played: each sample `repeat` times.
    std::vector<int16_t> expected;
    for (size_t i = run.start; i < run.start + run.length; ++i) expected.insert(expected.end(), repeat, recorded[i]);
    // Where its start (long enough to be unique) was heard, and how far on it goes.
    const size_t key = std::min<size_t>(expected.size(), 24 * static_cast<size_t>(repeat));
    auto at = std::search(heard.begin(), heard.end(), expected.begin(), expected.begin() + static_cast<long>(key));
    size_t length = 0;
    if (at != heard.end()) {
        auto heardFrom = at;
        while (heardFrom != heard.end() && length < expected.size() && *heardFrom == expected[length]) {
            ++heardFrom;
            ++length;
        }
    }
    std::printf("%zu of the %zu samples of the recording's counting stretch, each %d times, heard in one stretch%s\n",
                length / static_cast<size_t>(repeat), run.length, repeat, at == heard.end() ? " (its start was not heard)" : "");
    return 0;
}
