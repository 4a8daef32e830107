// The audio test's arithmetic: how long it records, and how a recording fills the playback buffer.
#include "fake_oss.h"

#include "testfun/audio.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An independent statement of the expansion: each two-byte sample twelve times while whole
// copies fit, then silence.
std::string expanded(const std::string& recording, size_t outBytes)
{
    // The loop goes on only while all the copies of one sample still fit, so no sample is repeated
    // in part. An odd last byte fails the first condition and is left out.
    std::string out;
    for (size_t i = 0; i + 2 <= recording.size() && out.size() + 2 * AUDIO_REPEAT <= outBytes; i += 2)
        for (size_t r = 0; r < AUDIO_REPEAT; ++r) out += recording.substr(i, 2);
    // Pads with zero bytes, which are silence, up to the full size.
    out.resize(outBytes, '\0');
    return out;
}

// Index of the first differing byte, or npos for equal strings. When one string is the beginning
// of the other, the result is the shorter length.
size_t firstDifference(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : n;
}

// Six is two bytes per sample times three seconds: 8000 Hz on one channel gives 48000. The large
// rate gives 2^32 + 2, which shows whether the product is computed in 64 bits.
TEST(AudioRecordingBytes, SixBytesPerFrameAndSecondInSixtyFourBits)
{
    struct Case {
        int rate;
        int channels;
        int64_t bytes;
    };
    const Case cases[] = {
        {8000, 1, 48000},
        {11025, 1, 66150},
        {8000, 2, 96000},
        {0x2AAAAAAB, 1, 4294967298},  // 2 in 32 bits
        {0, 1, 0},
        {-8000, 1, -48000},
    };
    for (const Case& c : cases) EXPECT_EQ(audioRecordingBytes(c.rate, c.channels), c.bytes) << c.rate << " x " << c.channels;
}

TEST(AudioExpansion, FillsThePlaybackBufferExactlyAndNeverBeyondIt)
{
    // `used` is the count of recorded bytes that the expansion takes, not the count it writes.
    struct Case {
        const char* what;
        size_t recorded;
        size_t outBytes;
        size_t used;
    };
    // In the last case a sample needs 24 bytes of output and there are 108. Four samples fill 96,
    // a fifth would need 120, so 8 recorded bytes are used and 12 bytes of silence follow.
    const Case cases[] = {
        {"three seconds at 8000 Hz", 48000, AUDIO_PLAY_BYTES, 48000},
        {"one sample", 2, AUDIO_PLAY_BYTES, 2},
        {"a short recording", 1000, AUDIO_PLAY_BYTES, 1000},
        {"an odd last byte", 1001, AUDIO_PLAY_BYTES, 1000},
        {"nothing", 0, AUDIO_PLAY_BYTES, 0},
        {"a driver at 11025 Hz", 66150, AUDIO_PLAY_BYTES, 48000},
        {"two channels", 96000, AUDIO_PLAY_BYTES, 48000},
        {"room for four samples and a half", 1000, 4 * 24 + 12, 8},
    };
    // Marker bytes follow the room that the function is told about; a changed marker reveals a
    // write past the end.
    constexpr size_t kGuard = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string recording = fake::FakeOss::signal(0, c.recorded);
        std::string out(c.outBytes + kGuard, '\xA5');
        auto* bytes = reinterpret_cast<unsigned char*>(out.data());
        size_t used = expandRecording(reinterpret_cast<const unsigned char*>(recording.data()), recording.size(), bytes,
                                      c.outBytes);
        EXPECT_EQ(used, c.used);
        // Comparing positions keeps a failure message to one index instead of two huge strings.
        EXPECT_EQ(firstDifference(out.substr(0, c.outBytes), expanded(recording, c.outBytes)), std::string::npos);
        EXPECT_EQ(out.substr(c.outBytes), std::string(kGuard, '\xA5')) << "written beyond the buffer";
    }
}

TEST(AudioExpansion, RepeatsEachSampleTwelveTimesInRecordedByteOrder)
{
    // The four bytes all differ, so swapped bytes or samples would show.
    const unsigned char recording[] = {0x01, 0x80, 0xFE, 0x7F};
    // Two samples take 48 bytes; the 2 left over are too few for another copy run and must become
    // silence.
    unsigned char out[2 * 2 * AUDIO_REPEAT + 2];
    ASSERT_EQ(expandRecording(recording, sizeof recording, out, sizeof out), 4u);
    // The first sample fills bytes 0 to 23 and the second bytes 24 to 47.
    for (size_t i = 0; i < AUDIO_REPEAT; ++i) {
        EXPECT_EQ(out[2 * i], 0x01);
        EXPECT_EQ(out[2 * i + 1], 0x80);
        EXPECT_EQ(out[2 * (AUDIO_REPEAT + i)], 0xFE);
        EXPECT_EQ(out[2 * (AUDIO_REPEAT + i) + 1], 0x7F);
    }
    EXPECT_EQ(out[sizeof out - 2], 0);
    EXPECT_EQ(out[sizeof out - 1], 0);
}

}  // namespace
