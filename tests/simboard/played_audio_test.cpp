// What the board's loudspeaker plays, as the WAV file that a person listens to.
#include "simboard/played_audio.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <linux/soundcard.h>

using fake::FakeOss;
using simboard::monoSamples;
using simboard::PlayedAudio;

namespace {

uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(PlayedAudio, EveryFormatBecomesSixteenBitMonoAt8000)
{
    const unsigned char u8[] = {128, 255, 0, 129};
    EXPECT_EQ(monoSamples(FakeOss::Format{AFMT_U8, 1, 8000}, u8, sizeof u8),
              (std::vector<int16_t>{0, 127 * 256, -128 * 256, 256}));

    // Stereo: the first channel of each frame; a trailing part of a frame is dropped.
    const unsigned char stereo[] = {0x34, 0x12, 0xff, 0xff, 0x00, 0x80, 0x01, 0x00, 0x07};
    EXPECT_EQ(monoSamples(FakeOss::Format{AFMT_S16_LE, 2, 8000}, stereo, sizeof stereo),
              (std::vector<int16_t>{0x1234, -32768}));

    // 16000 a second: every other sample; 4000: each twice.
    const unsigned char fast[] = {1, 0, 2, 0, 3, 0, 4, 0};
    EXPECT_EQ(monoSamples(FakeOss::Format{AFMT_S16_LE, 1, 16000}, fast, sizeof fast), (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(monoSamples(FakeOss::Format{AFMT_S16_LE, 1, 4000}, fast, 4), (std::vector<int16_t>{1, 1, 2, 2}));

    // A format the board cannot hear: silence as long as the piece.
    EXPECT_EQ(monoSamples(FakeOss::Format{AFMT_MU_LAW, 1, 8000}, u8, sizeof u8), (std::vector<int16_t>(4, 0)));
}

TEST(PlayedAudio, TheFileIsAWholeWavFileAfterEveryPiece)
{
    testsupport::TempDir dir;
    PlayedAudio played(dir.file("played.wav"));
    std::string file = dir.read("played.wav");
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 24), 8000u);
    EXPECT_EQ(le32(file, 40), 0u);

    const unsigned char u8[] = {128, 255, 0};
    played.add(FakeOss::Format{AFMT_U8, 1, 8000}, u8, sizeof u8);
    const unsigned char s16[] = {0x34, 0x12};
    played.add(FakeOss::Format{AFMT_S16_LE, 1, 8000}, s16, sizeof s16);
    file = dir.read("played.wav");
    ASSERT_EQ(file.size(), 44u + 8);
    EXPECT_EQ(le32(file, 4), 36u + 8);
    EXPECT_EQ(le32(file, 40), 8u);
    EXPECT_EQ(file.substr(44), std::string("\x00\x00\x00\x7f\x00\x80\x34\x12", 8));
}

TEST(PlayedAudio, AFileThatCannotBeWrittenKeepsNothing)
{
    testsupport::TempDir dir;
    PlayedAudio played(dir.file("no/such/dir/played.wav"));
    const unsigned char u8[] = {1, 2};
    played.add(FakeOss::Format{}, u8, sizeof u8);  // does not fail
    EXPECT_EQ(dir.read("no/such/dir/played.wav"), "");
}

}  // namespace
