// A fake OSS sound card behind the kernel seam: a "/dev/dsp" that plays and records and a
// "/dev/mixer", served at the paths given to install(); the tests' sound card and the simulated
// board's.
//
// Like the drivers, it lets one descriptor at a time open the dsp (others get EBUSY) and refuses
// reads and writes that the open mode does not allow (EBADF). Each request is answered with the
// value it asks for, unless the card is told another answer or a failure for it.
//
// The card keeps the conversation as lines of text:
//
//   open /dev/dsp O_RDWR              close /dev/dsp
//   open /dev/dsp O_RDWR: busy        (a refused open, with the reason)
//   SNDCTL_DSP_SPEED 8000 -> 11025    (the value asked for and the one answered)
//   SNDCTL_DSP_SETFMT 16 -> failed
//   play 2444                         (bytes played by consecutive writes)
//   record 48000                      (bytes recorded by consecutive reads)
//
// and what each "play" line played, in order. The simulated board, which runs for hours, keeps none
// of it and hands what is played to a listener of its own instead.
#pragma once

#include "fake_kernel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <linux/soundcard.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

class FakeOss {
public:
    // Fills `len` bytes of capture from the byte `offset` of the recorded stream on; each open of
    // the dsp starts a new stream.
    using CaptureSource = std::function<void(uint64_t offset, unsigned char* out, size_t len)>;

    // The format in force on the dsp: what the requests set, from the driver's defaults at every
    // open (8-bit unsigned, one channel, 8000 samples a second).
    struct Format {
        int sampleFormat = AFMT_U8;
        int channels = 1;
        int rate = 8000;
    };
    // Hears every write that plays, with the format it plays in.
    using PlayListener = std::function<void(const Format& format, const unsigned char* bytes, size_t len)>;

    FakeOss();
    FakeOss(const FakeOss&) = delete;
    FakeOss& operator=(const FakeOss&) = delete;

    // Serves the dsp and the mixer at these final paths; the card must outlive `kernel`'s use of them.
    void install(FakeKernel& kernel, const std::string& dspPath, const std::string& mixerPath);

    // The driver answers `request` with `value`, whatever was asked.
    void answer(unsigned long request, int value);
    // `request` fails with `error`.
    void fail(unsigned long request, int error);
    // No more failures or answers of its own: every request succeeds as asked.
    void clearRequests();
    // A read moves at most `readBytes`, a write at most `writeBytes` (0: no limit).
    void limitTransfers(size_t readBytes, size_t writeBytes);
    // Once `bytes` more have been played, writes move nothing (return 0); SIZE_MAX: never.
    void stallPlaybackAfter(size_t bytes);
    // Reads fail with `error` (0: they record again).
    void failCapture(int error);
    // What the microphone hears; by default signal().
    void setCapture(CaptureSource source);
    // The microphone hears what the card plays since the dsp was opened, each byte once and in
    // order, and silence (zero) while nothing played is waiting.
    void loopBack();

    // Keeps no log and nothing played from now on.
    void forgetHistory() { m_keepHistory = false; }
    void setPlayListener(PlayListener listener) { m_playListener = std::move(listener); }
    const Format& format() const { return m_format; }

    // The card's own signal: a 16-bit little-endian sawtooth that does not repeat within 65536
    // samples, so that a lost, doubled or shifted byte shows. Its bytes from `offset` on.
    static std::string signal(uint64_t offset, size_t length);

    const std::vector<std::string>& log() const { return m_log; }
    // The bytes of each "play" line of the log, in order.
    const std::vector<std::string>& played() const { return m_played; }

private:
    class Node;
    enum class Transfer { None, Play, Record };

    int open(const char* name, int fd, int flags);
    void close(const char* name, int fd);
    ssize_t read(int fd, void* buf, size_t len);
    ssize_t write(int fd, const void* buf, size_t len);
    int ioctl(int fd, unsigned long request, void* arg);
    void note(const std::string& line);
    void count(Transfer transfer, size_t bytes);

    std::map<int, int> m_openModes;  // descriptor -> O_ACCMODE bits
    int m_dspFd = -1;
    std::map<unsigned long, int> m_answers;
    std::map<unsigned long, int> m_failures;
    size_t m_readLimit = 0;
    size_t m_writeLimit = 0;
    size_t m_playLimit = SIZE_MAX;
    size_t m_playedTotal = 0;
    int m_captureError = 0;
    uint64_t m_recordedTotal = 0;  // since the dsp was opened
    CaptureSource m_capture;
    bool m_loopback = false;
    Format m_format;
    bool m_keepHistory = true;
    PlayListener m_playListener;
    std::string m_heard;  // played in loopback, not yet recorded
    Transfer m_transfer = Transfer::None;  // what the last line of the log counts
    size_t m_transferBytes = 0;
    std::vector<std::string> m_log;
    std::vector<std::string> m_played;
};

}  // namespace fake
