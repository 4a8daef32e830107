#include "testfun/audio.h"

#include "platform/devroot.h"
#include "platform/shellcmd.h"
#include "platform/kernel.h"
#include "testfun/audio_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/soundcard.h>

namespace {

constexpr const char* kDsp = "/dev/dsp";
constexpr const char* kMixer = "/dev/mixer";
constexpr const char* kStartTone = "./res/rec_start.wav";
constexpr const char* kModuleList = "/lsmod.txt";
constexpr const char* kRecording = "/test.wav";
constexpr char kCodecModule[] = "kel_ac97";

// The audio driver's own mixer channel 63: 0 before recording, 1 before playback.
constexpr unsigned long kDriverSwitch = MIXER_WRITE(63);
static_assert(kDriverSwitch == 0xc0044d3f);

constexpr int kRecordChannels = 1;
constexpr int kRecordFormat = AFMT_S16_LE;
constexpr int kRecordRate = 8000;
constexpr size_t kCopyPiece = 2048;
constexpr size_t kRecordPiece = 320;
constexpr size_t kModuleListBytes = 1024;
constexpr size_t kRecordingKept = AUDIO_PLAY_BYTES / AUDIO_REPEAT;

// 1 when the kernel runs the codec module, which keeps the driver in its own recording format.
int s_is_ac97 = 0;
// The expanded recording, as it is played.
unsigned char s_rec_buffer[AUDIO_PLAY_BYTES];

// The system's error report for a failed call; false, so that a step can end with it.
bool failed(const char* label)
{
    std::perror(label);
    return false;
}

sysio::Fd openFile(const char* systemPath, int flags, mode_t mode = 0)
{
    return sysio::Fd(sysio::open(devroot::path(systemPath).c_str(), flags, mode));
}

ssize_t readSome(int fd, void* buf, size_t len)
{
    ssize_t n;
    do n = sysio::read(fd, buf, len);
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t writeSome(int fd, const void* buf, size_t len)
{
    ssize_t n;
    do n = sysio::write(fd, buf, len);
    while (n < 0 && errno == EINTR);
    return n;
}

int request(int fd, unsigned long code, int* value)
{
    int result;
    do result = sysio::ioctl(fd, code, value);
    while (result < 0 && errno == EINTR);
    return result;
}

// False when a write fails or moves nothing.
bool writeAll(int fd, const unsigned char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = writeSome(fd, data, len);
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// What the command does shows in the files it leaves; a hung one is ended at its limit.
void runCommand(const char* text) { shellcmd::run(text, shellcmd::kQuickMs); }

// Looks for the codec in the first bytes of the kernel's module list; a list that cannot be read
// has no codec.
void probeCodec()
{
    runCommand("lsmod >/lsmod.txt");
    char list[kModuleListBytes + 1] = {};  // the terminating NUL stays whatever the read brings
    ssize_t count = 0;
    sysio::Fd file = openFile(kModuleList, O_RDONLY);
    if (file.valid()) {
        count = std::max<ssize_t>(readSome(file.get(), list, kModuleListBytes), 0);
        std::printf("read %s\n", list);
    } else {
        std::perror(kModuleList);
    }
    s_is_ac97 = memmem(list, static_cast<size_t>(count), kCodecModule, sizeof kCodecModule - 1) != nullptr;
    std::puts(s_is_ac97 ? "is ac97" : "is not ac97");
}

// Copies a file to the device as it is.
bool copyToDevice(const char* path, int dsp)
{
    sysio::Fd file = openFile(path, O_RDONLY);
    if (!file.valid()) return failed(path);
    unsigned char piece[kCopyPiece];
    ssize_t n;
    while ((n = readSome(file.get(), piece, sizeof piece)) > 0)
        if (!writeAll(dsp, piece, static_cast<size_t>(n))) break;
    return true;
}

// Opening the mixer only proves that there is one.
bool mixerPresent()
{
    sysio::Fd mixer = openFile(kMixer, O_WRONLY);
    return mixer.valid() || failed("open /dev/mixer error");
}

// Asks for the recording format unless the codec keeps its own; `channels` and `rate` (asked
// for) become what the driver agreed to.
bool setUpRecording(int dsp, int& channels, int& rate)
{
    int route = 0;
    request(dsp, kDriverSwitch, &route);
    if (s_is_ac97) return true;
    int format = kRecordFormat;
    if (request(dsp, SNDCTL_DSP_CHANNELS, &channels) < 0) return failed("SNDCTL_DSP_CHANNELS");
    if (request(dsp, SNDCTL_DSP_SETFMT, &format) < 0) return failed("SNDCTL_DSP_SETFMT");
    if (request(dsp, SNDCTL_DSP_SPEED, &rate) < 0) return failed("SNDCTL_DSP_SPEED");
    std::printf("Support 8 KHz , Actual Speed : %d \n", rate);
    return true;
}

// Records `length` bytes into `path`; only what the device delivered reaches the file.
bool record(int dsp, const char* path, int64_t length)
{
    sysio::Fd file = openFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file.valid()) return failed(path);
    std::puts("start rec");
    unsigned char piece[kRecordPiece];
    for (int64_t done = 0; done < length; done += static_cast<int64_t>(kRecordPiece)) {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kRecordPiece), length - done));
        ssize_t got = readSome(dsp, piece, want);
        if (got > 0) writeAll(file.get(), piece, static_cast<size_t>(got));
    }
    std::puts("end rec");
    return true;
}

// Reads the recording back into the playback buffer, expanded; what would not fit stays unread.
bool loadRecording(const char* path)
{
    sysio::Fd file = openFile(path, O_RDONLY);
    if (!file.valid()) return failed(path);
    unsigned char recorded[kRecordingKept];
    size_t have = 0;
    ssize_t n;
    while (have < sizeof recorded &&
           (n = readSome(file.get(), recorded + have, std::min(kCopyPiece, sizeof recorded - have))) > 0)
        have += static_cast<size_t>(n);
    expandRecording(recorded, have, s_rec_buffer, sizeof s_rec_buffer);
    return true;
}

// Each write starts on a sample boundary; one that fails or moves nothing ends the playback.
void play(int dsp, const unsigned char* data, size_t length)
{
    std::printf("write %d\n", static_cast<int>(length));
    size_t position = 0;
    while (position < length) {
        size_t start = position & ~size_t{1};
        ssize_t n = writeSome(dsp, data + start, std::min(kCopyPiece, length - start));
        if (n <= 0) break;
        position += static_cast<size_t>(n);
    }
    std::puts("write done");
}

int recordAndPlay(Log* log, const char* path)
{
    sysio::Fd dsp = openFile(kDsp, O_RDWR);
    if (!dsp.valid()) {
        failed(kDsp);
        return 1;
    }

    std::puts("beep to start rec");
    log->Message("%s", TXT_AUDIO_HEAR);
    // The tone plays in whatever format the device is in: its file is made for the default one.
    if (!copyToDevice(kStartTone, dsp.get())) return 1;
    if (!mixerPresent()) return 1;

    int channels = kRecordChannels;
    int rate = kRecordRate;
    if (!setUpRecording(dsp.get(), channels, rate)) return 1;
    log->Message("%s", TXT_AUDIO_SPEAK);
    if (!record(dsp.get(), path, audioRecordingBytes(rate, channels))) return 1;

    std::puts("play rec file");
    int route = 1;
    request(dsp.get(), kDriverSwitch, &route);
    if (!loadRecording(path)) return 1;
    log->Message("%s", TXT_AUDIO_REPLAY);
    play(dsp.get(), s_rec_buffer, sizeof s_rec_buffer);
    return 0;
}

int playFile(const char* path)
{
    sysio::Fd dsp = openFile(kDsp, O_WRONLY);
    if (!dsp.valid()) {
        failed(kDsp);
        return 1;
    }
    return copyToDevice(path, dsp.get()) ? 0 : 1;
}

}  // namespace

int64_t audioRecordingBytes(int rate, int channels) { return int64_t{6} * rate * channels; }

size_t expandRecording(const unsigned char* recorded, size_t recordedBytes, unsigned char* out, size_t outBytes)
{
    constexpr size_t kExpandedSample = 2 * AUDIO_REPEAT;
    size_t used = 0;
    size_t at = 0;
    for (; recordedBytes - used >= 2 && outBytes - at >= kExpandedSample; used += 2) {
        for (size_t i = 0; i < AUDIO_REPEAT; ++i, at += 2) {
            out[at] = recorded[used];
            out[at + 1] = recorded[used + 1];
        }
    }
    std::memset(out + at, 0, outBytes - at);
    return used;
}

TestAUDIO::TestAUDIO(const char* name) : TestItem(name, false) {}

int TestAUDIO::execute(Log* log)
{
    probeCodec();
    runCommand("rm -f /test.wav");
    test(log, "rec", kRecording);
    setResult(TEST_ASK);
    return TEST_ASK;
}

int TestAUDIO::test(Log* log, const char* mode, const char* path)
{
    if (std::strcmp(mode, "rec") == 0) return recordAndPlay(log, path);
    if (std::strcmp(mode, "play") == 0) return playFile(path);
    return 1;
}
