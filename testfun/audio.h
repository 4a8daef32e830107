// The audio test: a start tone, a short recording from the microphone and its playback, slowed
// down twelvefold, on the OSS devices "/dev/dsp" and "/dev/mixer". Only the operator can tell
// whether it worked, so the item always asks.
#pragma once

#include "testfun/log.h"

#include <cstddef>
#include <cstdint>

// Each recorded 16-bit sample is played this many times in a row.
constexpr size_t AUDIO_REPEAT = 12;
// The playback buffer: a recording of 48000 bytes (8000 Hz, mono) expanded.
constexpr size_t AUDIO_PLAY_BYTES = 576000;

// The bytes to record for the rate and channels the driver agreed to: 6 bytes per frame and
// second. Computed in 64 bits; zero or less means nothing is recorded.
int64_t audioRecordingBytes(int rate, int channels);

// Expands a recording into `out`: each 16-bit sample (two bytes, in the order recorded) is stored
// AUDIO_REPEAT times in a row. `out` is filled completely and never beyond: samples that do not fit
// are left out, room the recording does not fill is silence (zero), a last odd byte is dropped.
// Returns the number of recorded bytes used.
size_t expandRecording(const unsigned char* recorded, size_t recordedBytes, unsigned char* out, size_t outBytes);

class TestAUDIO : public TestItem {
public:
    explicit TestAUDIO(const char* name);
    // Looks for the codec module, then runs test(log, "rec", "/test.wav"). Always TEST_ASK, which
    // it also stores as its result.
    int execute(Log* log) override;
    // "rec": the start tone, a recording to `path` and its expanded playback. "play": `path` to the
    // device as it is. 0 when done, 1 on a device or file failure (reported on standard error).
    int test(Log* log, const char* mode, const char* path);
};
