// The audio test item on a fake sound card: its conversation with the devices, what it records and
// plays, what it reports, and that a failure leaves nothing open for the next run.
#include "fake_kernel.h"
#include "fake_oss.h"
#include "recording_log.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "platform/devroot.h"
#include "platform/kernel.h"
#include "testfun/audio.h"
#include "testfun/audio_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <linux/soundcard.h>
#include <string>
#include <vector>

using testsupport::ScopedCwd;
using testsupport::ScopedEnv;
using testsupport::StdoutCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

namespace fs = std::filesystem;

// The build defines KIOSKER_SOURCE_DIR as a string literal; the start tone and the simulated board
// are found below it.
const std::string kSourceDir = KIOSKER_SOURCE_DIR;

// A module list without kel_ac97: the item then prints "is not ac97" and sets channels, format and
// rate itself.
const char kModules[] =
    "Module                  Size  Used by\n"
    "snd_soc_codec          24576  1\n";
// The same list with kel_ac97 added: the item prints "is ac97" and skips the three format
// requests.
const char kModulesWithCodec[] =
    "Module                  Size  Used by\n"
    "kel_ac97               20480  1\n"
    "snd_soc_codec          24576  1\n";

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error, so a caller that depends
    // on the content has to check it.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Descriptors of this process that are open now.
int openDescriptors()
{
    int count = 0;
    // The iterator's own descriptor on /proc/self/fd is counted too. That cancels out as long as
    // only differences between two calls are used.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// What the playback buffer holds for a recording: each sample twelve times, then silence.
std::string expandedPlayback(const std::string& recording)
{
    // One 2-byte sample becomes 24 bytes, so 48000 recorded bytes (24000 samples) fill the 576000
    // bytes exactly. A longer recording is cut there: of 66150 bytes only the first 48000 are
    // played.
    std::string out;
    for (size_t i = 0; i + 2 <= recording.size() && out.size() < AUDIO_PLAY_BYTES; i += 2)
        for (size_t r = 0; r < AUDIO_REPEAT; ++r) out += recording.substr(i, 2);
    // Pads a short recording with zero bytes, which are silence for signed 16-bit samples; an
    // empty recording gives a buffer of silence only.
    out.resize(AUDIO_PLAY_BYTES, '\0');
    return out;
}

// The conversation of a whole run, up to the recording set-up.
const Lines kStart = {"open /dev/dsp O_RDWR", "play 2444", "open /dev/mixer O_WRONLY", "close /dev/mixer",
                      "MIXER_WRITE(63) 0 -> 0"};
// Each entry reads "asked -> answered". A run on a card with the codec leaves this whole block
// out, which is why it is kept apart from kStart and kEnd.
const Lines kFormat = {"SNDCTL_DSP_CHANNELS 1 -> 1", "SNDCTL_DSP_SETFMT 16 -> 16", "SNDCTL_DSP_SPEED 8000 -> 8000"};
// 48000 bytes are three seconds at 8000 samples a second, one channel, 2 bytes a sample. The one
// /dev/dsp descriptor opened in kStart serves tone, recording and playback, and is closed last.
const Lines kEnd = {"record 48000", "MIXER_WRITE(63) 1 -> 1", "play 576000", "close /dev/dsp"};

Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What one call left behind, gathered by run(). The conversation covers this call alone, although
// the card's log goes on growing through a test.
struct Outcome {
    int code;
    std::string out;
    std::string err;
    Lines conversation;  // the card's log lines of this run
    int leaked;          // descriptors left open
};

// A board in a temporary root with a fake sound card, stand-ins for "lsmod" and "rm" on PATH and
// the start tone in the working directory.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tone = readFile(kSourceDir + "/res/rec_start.wav");
        // Catches a missing file, which readFile() returns as empty, and ties the tone to the
        // "play 2444" in kStart. A fatal failure here keeps the test body from running.
        ASSERT_EQ(tone.size(), 2444u);
        // The item opens ./res/rec_start.wav, so the copy has to lie below the directory that cwd
        // has made current.
        work.write("res/rec_start.wav", tone);
        // The script prints the file "modules" next to it, so a test changes the module list by
        // rewriting that file and leaves the script alone.
        tool("lsmod", "cat \"$(dirname \"$0\")/modules\"");
        // Logs its arguments, then deletes only paths below KIOSKER_ROOT, so a wrong path cannot
        // touch the host's files. It calls /bin/rm by its full path because a plain rm would find
        // this script again through PATH. Its errors are dropped: where test.wav is a directory,
        // rm's complaint would otherwise mix with the item's own message on stderr.
        tool("rm", "echo \"rm $*\" >>\"$(dirname \"$0\")/commands\"\n"
                   "for a; do case \"$a\" in \"$KIOSKER_ROOT\"/*) /bin/rm -f -- \"$a\" 2>/dev/null;; esac; done");
        tools.write("modules", kModules);
        // Needs KIOSKER_ROOT in place; rootEnv, a member, has set it before SetUp() runs.
        dspPath = devroot::path("/dev/dsp");
        mixerPath = devroot::path("/dev/mixer");
        oss.install(kernel, dspPath, mixerPath);
    }

    // Writes a shell script into the directory that leads PATH and makes it executable; without
    // the execute bit it could not be run as a command.
    void tool(const char* name, const std::string& body)
    {
        fs::permissions(tools.write(name, "#!/bin/sh\n" + body + "\n"), fs::perms::owner_all);
    }

    // The order matters. The log position is taken first so that only new entries are copied. Both
    // captures start before the first descriptor count and end after the second, so the
    // descriptors they hold appear in both counts and do not look like leaks.
    Outcome run(const std::function<int()>& call)
    {
        size_t logged = oss.log().size();
        testing::internal::CaptureStderr();
        StdoutCapture out;
        int before = openDescriptors();
        int code = call();
        int leaked = openDescriptors() - before;
        // A braced list is evaluated from left to right, so stdout is finished before stderr is
        // collected; the conversation is filled in afterwards.
        Outcome r{code, out.finish(), testing::internal::GetCapturedStderr(), {}, leaked};
        r.conversation.assign(oss.log().begin() + static_cast<std::ptrdiff_t>(logged), oss.log().end());
        return r;
    }
    Outcome execute() { return run([this] { return item.execute(&log); }); }

    std::string recording() { return root.read("test.wav"); }

    // The directories come first because the members below are initialised with their paths.
    // Destruction runs the other way, so the working directory and the environment are released
    // before the directories go.
    TempDir root, work, tools;
    ScopedEnv rootEnv{"KIOSKER_ROOT", root.path()};
    ScopedEnv pathEnv{"PATH", tools.path() + ":" + std::getenv("PATH")};
    ScopedCwd cwd{work.path()};
    fake::FakeOss oss;
    fake::FakeKernel kernel;
    std::string dspPath, mixerPath, tone;
    RecordingLog log;
    TestAUDIO item{"audio"};
};

TEST_F(AudioTest, PlaysTheToneRecordsAndPlaysTheRecordingTwelveTimesSlower)
{
    struct Case {
        const char* modules;
        Lines conversation;
        std::string out;
    };
    // What a run prints after the verdict on the codec. The "Support 8 KHz" line belongs to the
    // format set-up, so the codec case below spells out its output without it.
    const std::string rest = "beep to start rec\nSupport 8 KHz , Actual Speed : 8000 \nstart rec\nend rec\n"
                             "play rec file\nwrite 576000\nwrite done\n";
    const Case cases[] = {
        {kModules, join({kStart, kFormat, kEnd}), std::string("read ") + kModules + "\nis not ac97\n" + rest},
        {kModulesWithCodec, join({kStart, kEnd}),
         std::string("read ") + kModulesWithCodec + "\nis ac97\nbeep to start rec\nstart rec\nend rec\n"
                                                    "play rec file\nwrite 576000\nwrite done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modules);
        tools.write("modules", c.modules);
        root.write("test.wav", "an old recording");
        // The card keeps its list of playbacks across the cases, so this run's two are found
        // relative to the count before it.
        size_t plays = oss.played().size();
        Outcome r = execute();

        EXPECT_EQ(r.code, TEST_ASK);
        EXPECT_EQ(item.getResult(), TEST_ASK);
        EXPECT_EQ(r.conversation, c.conversation);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.leaked, 0);
        EXPECT_EQ(log.lines, (Lines{TXT_AUDIO_HEAR, TXT_AUDIO_SPEAK, TXT_AUDIO_REPLAY}));
        // The fixture's log outlives the case; left filled, it would make the next comparison
        // fail.
        log.lines.clear();

        EXPECT_EQ(root.read("lsmod.txt"), c.modules);
        // One rm and no more: the old recording goes before a new one is made. The script appends
        // to this file, so it is deleted below for the next case.
        EXPECT_EQ(tools.read("commands"), "rm -f " + root.path() + "/test.wav\n");
        fs::remove(tools.file("commands"));
        ASSERT_EQ(oss.played().size(), plays + 2);
        EXPECT_EQ(oss.played()[plays], tone) << "the start tone, header and all, before the mixer probe";
        // The file holds the captured bytes alone, without a header in spite of its name.
        // EXPECT_TRUE keeps a mismatch from printing 48000 bytes.
        EXPECT_TRUE(recording() == fake::FakeOss::signal(0, 48000));
        EXPECT_TRUE(oss.played()[plays + 1] == expandedPlayback(recording()));
    }
}

TEST_F(AudioTest, RecordsWhatTheDriverAgreedToAndPlaysWhatFits)
{
    struct Case {
        int rate;
        int channels;
        size_t recorded;
    };
    // Bytes are three seconds of rate * channels * 2: 11025 * 1 * 2 * 3 = 66150 and 8000 * 2 * 2 *
    // 3 = 96000. A rate of zero or below records nothing, and the playback is then pure silence.
    const Case cases[] = {{11025, 1, 66150}, {8000, 2, 96000}, {0, 1, 0}, {-8000, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        oss.answer(SNDCTL_DSP_SPEED, c.rate);
        oss.answer(SNDCTL_DSP_CHANNELS, c.channels);
        Outcome r = execute();

        Lines conversation = join({kStart,
                                   {"SNDCTL_DSP_CHANNELS 1 -> " + std::to_string(c.channels), "SNDCTL_DSP_SETFMT 16 -> 16",
                                    "SNDCTL_DSP_SPEED 8000 -> " + std::to_string(c.rate)}});
        // With nothing to record the card sees no read at all, but the mixer request and the
        // full-length playback still follow.
        if (c.recorded) conversation.push_back("record " + std::to_string(c.recorded));
        conversation.insert(conversation.end(), {"MIXER_WRITE(63) 1 -> 1", "play 576000", "close /dev/dsp"});
        EXPECT_EQ(r.conversation, conversation);
        EXPECT_NE(r.out.find("Support 8 KHz , Actual Speed : " + std::to_string(c.rate) + " \n"), std::string::npos);
        EXPECT_EQ(r.leaked, 0);
        EXPECT_TRUE(recording() == fake::FakeOss::signal(0, c.recorded));
        EXPECT_TRUE(oss.played().back() == expandedPlayback(recording()));
    }
}

TEST_F(AudioTest, LooksForTheCodecInTheFirstKilobyteOfTheModuleListOnEveryRun)
{
    std::string longList;
    while (longList.size() < 1200) longList += "snd_soc_codec          24576  1\n";
    // The codec's line starts behind more than 1200 bytes, outside the 1024 that the item looks
    // at, so it must go unnoticed.
    longList += "kel_ac97               20480  1\n";
    struct Case {
        std::string modules;
        std::string probe;
        bool formatSet;
    };
    // The codec's list comes first and last, with lists lacking it in between: a verdict
    // remembered from an earlier run would fail in either direction. An empty list counts as no
    // codec.
    const Case cases[] = {
        {kModulesWithCodec, std::string("read ") + kModulesWithCodec + "\nis ac97\n", false},
        {kModules, std::string("read ") + kModules + "\nis not ac97\n", true},
        {longList, "read " + longList.substr(0, 1024) + "\nis not ac97\n", true},
        {"", "read \nis not ac97\n", true},
        {kModulesWithCodec, std::string("read ") + kModulesWithCodec + "\nis ac97\n", false},
    };
    for (const Case& c : cases) {
        tools.write("modules", c.modules);
        Outcome r = execute();
        EXPECT_EQ(r.out.substr(0, c.probe.size()), c.probe);
        bool formatSet = std::find(r.conversation.begin(), r.conversation.end(), kFormat[0]) != r.conversation.end();
        EXPECT_EQ(formatSet, c.formatSet) << c.probe;
    }
}

TEST_F(AudioTest, AFailureIsReportedTheOperatorIsStillAskedAndARetestSucceeds)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::function<void()> repair;
        std::string err;
        Lines conversation;
    };
    // The descriptor that keeps /dev/dsp busy, shared by one case's fault and repair. It is opened
    // before run() counts, so it is not taken for a leak.
    int holder = -1;
    // The cases follow the order of the run, each conversation stopping at the step that fails.
    // Wherever /dev/dsp was opened, the last entry is its close.
    const Case cases[] = {
        {"no /dev/dsp", [&] { kernel.unplug(dspPath); }, [&] { oss.install(kernel, dspPath, mixerPath); },
         "/dev/dsp: No such file or directory\n", {}},
        {"/dev/dsp busy", [&] { holder = sysio::open(dspPath.c_str(), O_WRONLY); }, [&] { sysio::close(holder); },
         "/dev/dsp: Device or resource busy\n", {"open /dev/dsp O_RDWR: busy"}},
        {"no start tone", [&] { fs::remove(work.file("res/rec_start.wav")); },
         [&] { work.write("res/rec_start.wav", tone); }, "./res/rec_start.wav: No such file or directory\n",
         {"open /dev/dsp O_RDWR", "close /dev/dsp"}},
        {"no /dev/mixer", [&] { kernel.unplug(mixerPath); }, [&] { oss.install(kernel, dspPath, mixerPath); },
         "open /dev/mixer error: No such file or directory\n", {"open /dev/dsp O_RDWR", "play 2444", "close /dev/dsp"}},
        {"channels refused", [&] { oss.fail(SNDCTL_DSP_CHANNELS, EINVAL); }, [&] { oss.clearRequests(); },
         "SNDCTL_DSP_CHANNELS: Invalid argument\n",
         join({kStart, {"SNDCTL_DSP_CHANNELS 1 -> failed", "close /dev/dsp"}})},
        {"format refused", [&] { oss.fail(SNDCTL_DSP_SETFMT, EINVAL); }, [&] { oss.clearRequests(); },
         "SNDCTL_DSP_SETFMT: Invalid argument\n",
         join({kStart, {kFormat[0], "SNDCTL_DSP_SETFMT 16 -> failed", "close /dev/dsp"}})},
        {"rate refused", [&] { oss.fail(SNDCTL_DSP_SPEED, EINVAL); }, [&] { oss.clearRequests(); },
         "SNDCTL_DSP_SPEED: Invalid argument\n",
         join({kStart, {kFormat[0], kFormat[1], "SNDCTL_DSP_SPEED 8000 -> failed", "close /dev/dsp"}})},
        {"/test.wav cannot be made",
         [&] {
             // A directory in the file's place makes opening it for writing fail even for root,
             // whom permission bits would not stop; rm -f does not remove it either.
             fs::remove(root.file("test.wav"));
             fs::create_directory(root.file("test.wav"));
         },
         [&] { fs::remove(root.file("test.wav")); }, "/test.wav: Is a directory\n",
         join({kStart, kFormat, {"close /dev/dsp"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.write("test.wav", "an old recording");
        c.fault();
        Outcome failed = execute();
        EXPECT_EQ(failed.code, TEST_ASK);
        EXPECT_EQ(item.getResult(), TEST_ASK);
        EXPECT_EQ(failed.err, c.err);
        EXPECT_EQ(failed.conversation, c.conversation);
        EXPECT_EQ(failed.leaked, 0);
        // The old recording is gone even when /dev/dsp is missing, so the item deletes it before
        // opening the device, and a failed run cannot leave it to pass for a new one.
        EXPECT_FALSE(fs::is_regular_file(root.file("test.wav"))) << "nothing recorded";

        c.repair();
        // A complete conversation shows that the failed run left neither the device busy nor any
        // state that changes the next one.
        Outcome retest = execute();
        EXPECT_EQ(retest.err, "");
        EXPECT_EQ(retest.conversation, join({kStart, kFormat, kEnd}));
        EXPECT_EQ(retest.leaked, 0);
    }
}

TEST_F(AudioTest, OnlyWhatTheDeviceDeliversIsRecordedAndAStalledDeviceEndsThePlayback)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        size_t recorded;
        size_t played;
    };
    // Short reads are not made up for: 150 * 100 gives 15000 bytes instead of 48000. Short writes
    // are continued until the buffer is out. The stall limit includes the tone, so 2444 + 10000
    // lets 10000 bytes of the recording's playback through.
    const Case cases[] = {
        {"reads of 100 bytes", [&] { oss.limitTransfers(100, 0); }, 150 * 100, AUDIO_PLAY_BYTES},
        {"reads failing", [&] { oss.failCapture(EIO); }, 0, AUDIO_PLAY_BYTES},
        {"writes of 1000 bytes", [&] { oss.limitTransfers(0, 1000); }, 48000, AUDIO_PLAY_BYTES},
        {"writes moving nothing after 10000 bytes", [&] { oss.stallPlaybackAfter(tone.size() + 10000); }, 48000,
         10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        Outcome r = execute();
        // The card is shared by the cases, so each limit is lifted before the next one; zero here
        // means no limit.
        oss.limitTransfers(0, 0);
        oss.failCapture(0);
        oss.stallPlaybackAfter(SIZE_MAX);

        EXPECT_EQ(r.leaked, 0);
        // The last 11 characters are exactly "write done\n"; the item prints it after a stalled
        // playback too.
        EXPECT_EQ(r.out.substr(r.out.size() - 11), "write done\n");
        EXPECT_EQ(r.conversation.back(), "close /dev/dsp");
        EXPECT_TRUE(recording() == fake::FakeOss::signal(0, c.recorded)) << recording().size();
        EXPECT_EQ(oss.played().end()[-2], tone);
        EXPECT_TRUE(oss.played().back() == expandedPlayback(recording()).substr(0, c.played));
    }
}

TEST_F(AudioTest, PlayModeCopiesAFileAndRecModeSaysWhetherItGotThrough)
{
    // test() is called directly below, and its "rec" cases expect the format requests that follow
    // from a list without the codec.
    execute();  // the codec probe, as every run starts
    root.write("sound.raw", fake::FakeOss::signal(7, 5000));
    struct Case {
        const char* mode;
        const char* path;
        std::function<void()> fault;
        int result;
        std::string err;
        Lines conversation;
    };
    // "play" opens the device before the file, so a missing file still shows an open and a close.
    // An unknown mode returns 1 without touching the card. The unplugged mixer is not put back, so
    // that case has to come after the successful "rec".
    const Case cases[] = {
        {"play", "/sound.raw", [] {}, 0, "", {"open /dev/dsp O_WRONLY", "play 5000", "close /dev/dsp"}},
        {"play", "/missing.raw", [] {}, 1, "/missing.raw: No such file or directory\n",
         {"open /dev/dsp O_WRONLY", "close /dev/dsp"}},
        {"rec", "/test.wav", [] {}, 0, "", join({kStart, kFormat, kEnd})},
        {"rec", "/test.wav", [&] { kernel.unplug(mixerPath); }, 1, "open /dev/mixer error: No such file or directory\n",
         {"open /dev/dsp O_RDWR", "play 2444", "close /dev/dsp"}},
        {"loop", "/sound.raw", [] {}, 1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.path);
        c.fault();
        Outcome r = run([&] { return item.test(&log, c.mode, c.path); });
        EXPECT_EQ(r.code, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.conversation, c.conversation);
        EXPECT_EQ(r.leaked, 0);
    }
    // Only the first case may deliver the file, and byte for byte: "play" neither repeats samples
    // nor pads with silence.
    EXPECT_EQ(std::count(oss.played().begin(), oss.played().end(), fake::FakeOss::signal(7, 5000)), 1);
}

// The simulated board as it is, its microphone hearing its loudspeaker.
TEST(AudioOnTheSimulatedBoard, AsksTheOperatorAndPlaysBackWhatTheMicrophoneHeard)
{
    const std::string board = kSourceDir + "/sim";
    TempDir root;
    // The run writes its recording and module list into the root, so it gets a copy and the source
    // tree stays unchanged.
    fs::copy(board + "/root", root.path(), fs::copy_options::recursive);
    ScopedEnv rootEnv{"KIOSKER_ROOT", root.path()};
    ScopedEnv pathEnv{"PATH", board + "/bin:" + std::getenv("PATH")};
    ScopedCwd cwd{board};
    fake::FakeOss oss;
    fake::FakeKernel kernel;
    oss.install(kernel, devroot::path("/dev/dsp"), devroot::path("/dev/mixer"));
    // From here on the card captures what it has played, so the recording can be predicted from
    // the tone.
    oss.loopBack();
    RecordingLog log;
    TestAUDIO item{"\xd2\xf4\xc6\xb5"};  // the grid's name, in GBK

    testing::internal::CaptureStderr();
    StdoutCapture out;
    EXPECT_EQ(item.execute(&log), TEST_ASK);
    EXPECT_NE(out.finish().find("is not ac97\nbeep to start rec\n"), std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.lines, (Lines{TXT_AUDIO_HEAR, TXT_AUDIO_SPEAK, TXT_AUDIO_REPLAY}));

    const std::string tone = readFile(board + "/res/rec_start.wav");
    // Stops the test here if a playback is missing, since the indexing below would run past the
    // end.
    ASSERT_EQ(oss.played().size(), 2u);
    EXPECT_EQ(oss.played()[0], tone);
    std::string heard = tone;
    // The tone is shorter than the three seconds recorded, so the rest of the 48000 bytes is
    // silence.
    heard.resize(48000, '\0');
    EXPECT_TRUE(root.read("test.wav") == heard) << "the microphone heard the start tone";
    EXPECT_TRUE(oss.played()[1] == expandedPlayback(heard));
}

}  // namespace
