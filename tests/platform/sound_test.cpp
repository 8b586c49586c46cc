// The sound service: formats, volumes, restart, music completion, MIDI, the
// headless log, silence without a device, and what SDL's disk audio driver
// records (44,100 Hz, 16-bit stereo, as the service opens it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sound.h"
#include "tests/support/disk_audio.h"
#include "tests/support/support.h"

namespace {

constexpr double kPi = 3.14159265358979;

// A sine tone: mono or stereo, 8-bit unsigned or 16-bit signed samples.
std::vector<u8> Tone(const plat::PcmFormat& f, int ms, double amplitude, double hz = 440) {
    std::vector<u8> out;
    // Integer division drops a partial frame: 11025 Hz for 300 ms gives 3307 frames, not 3307.5.
    int frames = f.sampleRate * ms / 1000;
    for (int i = 0; i < frames; ++i) {
        double s = amplitude * std::sin(2 * kPi * hz * i / f.sampleRate);
        // Both channels of a frame get the same sample, so a stereo tone has equal sides.
        for (int c = 0; c < f.channels; ++c) {
            if (f.bitsPerSample == 8) {
                // Silence is 128 in unsigned 8-bit audio, so the amplitude must stay within 127 or
                // the byte wraps. An amplitude of 100 spans 28 to 228.
                out.push_back(static_cast<u8>(std::lround(128 + s)));
            } else {
                auto v = static_cast<i16>(std::lround(s));
                // Low byte first, as little-endian PCM needs: -2 is stored as FE FF.
                out.push_back(static_cast<u8>(v & 0xFF));
                out.push_back(static_cast<u8>((v >> 8) & 0xFF));
            }
        }
    }
    return out;
}

// A 16-bit mono PCM wave file holding `pcm`.
std::string WaveFile(const std::vector<u8>& pcm, int rate) {
    // Appends the low n bytes of v, least significant first. 22050 in four bytes becomes 22 56 00
    // 00 in hex.
    auto le = [](std::string& s, u32 v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string w = "RIFF";
    // The RIFF size leaves out the eight bytes up to its own end: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data header make 36, plus the samples.
    le(w, 36 + static_cast<u32>(pcm.size()), 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 1, 2);
    le(w, rate, 4);
    // Bytes per second and the 2-byte frame size below follow from 16-bit mono; changing the
    // channels or the sample width means changing these fields together.
    le(w, rate * 2, 4);
    le(w, 2, 2);
    le(w, 16, 2);
    w += "data";
    le(w, static_cast<u32>(pcm.size()), 4);
    w.append(pcm.begin(), pcm.end());
    return w;
}

using testsupport::Burst;
using testsupport::Bursts;

// The service keeps its state across tests, so teardown closes music and device, returns to the
// real clock and empties the log. The environment variables are not restored, so a test that opens
// audio sets its own back end first.
class SoundService : public ::testing::Test {
  protected:
    void TearDown() override {
        plat::MusicClose();
        plat::AudioClose();
        plat::UseVirtualClock(false);
        plat::SoundClearLog();
    }
    // The SDL back end, recording into a file.
    std::string OpenDiskDevice() {
        // The driver and output file are picked through the environment, so they must be set
        // before AudioOpen. gtest's ASSERT macros need a void function, so a failed open is
        // returned as an empty path for the caller to assert on.
        std::string path = testsupport::TempDir() + "/out.raw";
        setenv("VELMORA_BACKEND", "sdl", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        if (!plat::AudioOpen()) return {};
        return path;
    }
    // Gives up after 300 polls of 10 ms, about three seconds, so a sound that never ends cannot
    // hang the run.
    static void WaitWhilePlaying(plat::SoundId id) {
        for (int i = 0; i < 300 && plat::SoundIsPlaying(id); ++i) plat::Sleep(10);
    }
};

TEST(SoundGain, HundredthsOfADecibelBecomeAFloatGain) {
    // Within the range the gain is 10^(v/2000), so -600 gives 10^-0.3, or 0.501187. Values above 0
    // are held at full gain, and -10000 or lower is complete silence rather than 0.00001.
    struct Case {
        int v;
        float gain;
    } cases[] = {{0, 1.0f},         {-2000, 0.1f},        {-4000, 0.01f},
                 {-600, 0.501187f}, {-9999, 1.00115e-5f}, {-10000, 0.0f},
                 {-20000, 0.0f},    {500, 1.0f},          {-1, 0.9988493f}};
    // The tolerance is relative, with a tiny constant for the zero gains; there 0.00001 in place
    // of 0 would still fail.
    for (const Case& c : cases)
        EXPECT_NEAR(plat::VolumeToGain(c.v), c.gain, c.gain * 1e-4f + 1e-9f) << c.v;
}

TEST_F(SoundService, TakesEightAndSixteenBitMonoAndStereoAtAnyRateOnly) {
    // Refused rows have a bad channel count, sample width or rate, no data, or a length that is
    // not whole frames, such as 3 bytes of 16-bit stereo with its 4-byte frame. The two 120-byte
    // rows do hold whole frames (6 and 3 bytes each), so only their format can be the reason.
    struct Case {
        int channels, bits, rate;
        std::size_t bytes;
        bool ok;
    } cases[] = {
        {1, 8, 11025, 100, true},   {2, 8, 22050, 100, true},   {1, 16, 44100, 100, true},
        {2, 16, 8000, 100, true},   {2, 16, 96000, 100, true},  {1, 16, 12345, 100, true},
        {3, 16, 22050, 120, false}, {0, 16, 22050, 100, false}, {1, 24, 22050, 120, false},
        {1, 16, 0, 100, false},     {1, 16, 999, 100, false},   {1, 16, 22050, 1, false},
        {2, 16, 22050, 3, false},   {1, 8, 22050, 0, false},
    };
    std::vector<u8> data(200, 0x80);
    for (const Case& c : cases) {
        plat::PcmFormat f{c.channels, c.bits, c.rate};
        plat::SoundId id = plat::SoundCreate(f, data.data(), c.bytes);
        EXPECT_EQ(id != 0, c.ok) << c.channels << " ch " << c.bits << " bit " << c.rate << " Hz "
                                 << c.bytes << " bytes";
        // Also runs for refused rows, so destroying id 0 has to be harmless.
        plat::SoundDestroy(id);
    }
}

TEST_F(SoundService, VolumeOutsideTheRangeIsRefusedAndKeepsTheOldOne) {
    std::vector<u8> data(100, 0);
    // The test never opens audio: buffers and volumes have to work without it.
    plat::SoundId id = plat::SoundCreate({1, 16, 22050}, data.data(), data.size());
    ASSERT_NE(id, 0);
    EXPECT_TRUE(plat::SoundSetVolume(id, -2500));
    // 1 and -10001 lie just past either end of the range.
    for (int bad : {1, 100, -10001, -20000}) {
        EXPECT_FALSE(plat::SoundSetVolume(id, bad)) << bad;
        EXPECT_EQ(plat::SoundGetVolume(id), -2500);
    }
    EXPECT_TRUE(plat::SoundSetVolume(id, -10000));
    EXPECT_TRUE(plat::SoundSetVolume(id, 0));
    EXPECT_FALSE(plat::MusicSetVolume(1));
    EXPECT_FALSE(plat::MusicSetVolume(-10001));
    EXPECT_TRUE(plat::MusicSetVolume(-10000));
    EXPECT_FALSE(plat::SoundSetVolume(id + 1000, 0));  // no such buffer
    plat::SoundDestroy(id);
    EXPECT_FALSE(plat::SoundPlay(id));
}

TEST_F(SoundService, HeadlessLogsPlaysAndRestartsABufferThatPlays) {
    setenv("VELMORA_BACKEND", "headless", 1);
    // Play time now moves only with AdvanceVirtualClock, which makes the checks below exact.
    plat::UseVirtualClock(true);
    ASSERT_TRUE(plat::AudioOpen());
    plat::PcmFormat f{1, 16, 10000};
    std::vector<u8> pcm = Tone(f, 200, 1000);
    plat::SoundId door = plat::SoundCreate(f, pcm.data(), pcm.size(), "door");
    // Without a name, the buffer appears in the log under its id.
    plat::SoundId other = plat::SoundCreate(f, pcm.data(), pcm.size());
    ASSERT_NE(door, 0);
    ASSERT_TRUE(plat::SoundSetVolume(door, -1500));
    EXPECT_TRUE(plat::SoundPlay(door));
    EXPECT_TRUE(plat::SoundIsPlaying(door));
    // The first play would end at 200 ms. Restarted at 150 it ends at 350, so it still plays at
    // 300 and is over at 360.
    plat::AdvanceVirtualClock(150);
    EXPECT_TRUE(plat::SoundPlay(door));  // restarts: 200 ms from now
    plat::AdvanceVirtualClock(150);
    EXPECT_TRUE(plat::SoundIsPlaying(door));
    plat::AdvanceVirtualClock(60);
    EXPECT_FALSE(plat::SoundIsPlaying(door));
    EXPECT_TRUE(plat::SoundPlay(other, true));
    plat::AdvanceVirtualClock(1000);
    EXPECT_TRUE(plat::SoundIsPlaying(other));  // looping
    EXPECT_TRUE(plat::SoundStop(other));
    EXPECT_FALSE(plat::SoundIsPlaying(other));
    // A restart is logged as another play, with the volume at that moment; stopping a sound adds
    // no line.
    std::vector<std::string> want = {"sound play door -1500", "sound play door -1500",
                                     "sound play " + std::to_string(other) + " 0"};
    EXPECT_EQ(plat::SoundLog(), want);
}

TEST_F(SoundService, HeadlessMusicIsLoggedAndNeverFinishesByItself) {
    setenv("VELMORA_BACKEND", "headless", 1);
    ASSERT_TRUE(plat::AudioOpen());
    std::string dir = testsupport::TempDir();
    // The content is no real mp3, yet headless opens it; only a path without a file is refused.
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/piece.mp3", std::string("not really")));
    EXPECT_FALSE(plat::MusicOpen((dir + "/missing.mp3").c_str()));
    EXPECT_FALSE(plat::MusicIsOpen());
    EXPECT_FALSE(plat::MusicPlay());  // nothing open
    ASSERT_TRUE(plat::MusicOpen((dir + "/piece.mp3").c_str()));
    EXPECT_TRUE(plat::MusicPlay());
    plat::MusicStop();
    EXPECT_FALSE(plat::MusicPollFinished());
    // The log holds the file name without its directory, and the refused play left no entry.
    std::vector<std::string> want = {"music play piece.mp3", "music stop"};
    EXPECT_EQ(plat::SoundLog(), want);
}

TEST_F(SoundService, WithoutADeviceEveryCallSucceedsSilently) {
    setenv("VELMORA_BACKEND", "sdl", 1);
    // SDL knows no driver by this name, so opening fails, and the calls after it must still be
    // accepted.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(plat::AudioOpen());
    EXPECT_FALSE(plat::AudioAvailable());
    std::vector<u8> pcm(400, 0x80);
    plat::SoundId id = plat::SoundCreate({1, 8, 22050}, pcm.data(), pcm.size());
    ASSERT_NE(id, 0);
    EXPECT_TRUE(plat::SoundSetVolume(id, -300));
    EXPECT_TRUE(plat::SoundPlay(id));
    // An accepted play does not count as playing here, so a loop like WaitWhilePlaying ends at
    // once.
    EXPECT_FALSE(plat::SoundIsPlaying(id));
    EXPECT_TRUE(plat::SoundStop(id));
    std::string dir = testsupport::TempDir();
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/a.mp3", std::string("x")));
    EXPECT_TRUE(plat::MusicOpen((dir + "/a.mp3").c_str()));
    EXPECT_TRUE(plat::MusicPlay());
    EXPECT_TRUE(plat::MusicSetVolume(-500));
    EXPECT_FALSE(plat::MusicPollFinished());
    plat::MusicStop();
    EXPECT_TRUE(plat::SoundLog().empty());
    plat::SoundDestroy(id);
}

TEST_F(SoundService, MidiFilesAreKeptOnlyWhenTheyAreMidi) {
    std::string dir = testsupport::TempDir();
    // The length is given because the data holds zero bytes; without it the string would end after
    // "MThd".
    std::string midi("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0", 26);
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/a.mid", midi));
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/b.mid", std::string("RIFF1234")));
    // Ten bytes keep the "MThd" tag but cut the 14-byte header short, so checking the tag alone is
    // not enough.
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/c.mid", midi.substr(0, 10)));
    int before = plat::MidiCount();
    int a = plat::MidiLoad((dir + "/a.mid").c_str());
    EXPECT_GT(a, 0);
    EXPECT_EQ(plat::MidiLoad((dir + "/b.mid").c_str()), 0);
    EXPECT_EQ(plat::MidiLoad((dir + "/c.mid").c_str()), 0);
    EXPECT_EQ(plat::MidiLoad((dir + "/none.mid").c_str()), 0);
    EXPECT_EQ(plat::MidiCount(), before + 1);
    plat::MidiRelease(a);
    // A second release of the same id must not lower the count again.
    plat::MidiRelease(a);
    EXPECT_EQ(plat::MidiCount(), before);
}

// -2000 hundredths of a decibel is a tenth of the amplitude.
TEST_F(SoundService, DiskDeviceRecordsTheGainOfEachPlay) {
    std::string path = OpenDiskDevice();
    ASSERT_FALSE(path.empty());
    plat::PcmFormat f{1, 16, 22050};
    std::vector<u8> pcm = Tone(f, 200, 20000);
    plat::SoundId id = plat::SoundCreate(f, pcm.data(), pcm.size());
    ASSERT_NE(id, 0);
    for (int v : {0, -2000, -4000}) {
        ASSERT_TRUE(plat::SoundSetVolume(id, v));
        ASSERT_TRUE(plat::SoundPlay(id));
        WaitWhilePlaying(id);
        // The pause records silence between plays, which keeps them apart as three bursts.
        plat::Sleep(300);
    }
    // The recording is read only after closing, when the device no longer writes to it.
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(path));
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(b[0].peak, 20000, 200);
    EXPECT_NEAR(static_cast<double>(b[1].peak) / b[0].peak, 0.1, 0.001);
    EXPECT_NEAR(static_cast<double>(b[2].peak) / b[0].peak, 0.01, 0.0005);
    // Burst positions are frames of the 44,100 Hz recording, so 0.2 s spans 8820 of them although
    // the source has 4410.
    for (const Burst& x : b) EXPECT_NEAR(x.end - x.begin, 8820.0, 60.0);  // 200 ms
}

TEST_F(SoundService, DiskDeviceConvertsEightBitStereoAndRestartsAPlay) {
    std::string path = OpenDiskDevice();
    ASSERT_FALSE(path.empty());
    plat::PcmFormat f{2, 8, 11025};
    std::vector<u8> pcm = Tone(f, 300, 100, 300);
    plat::SoundId id = plat::SoundCreate(f, pcm.data(), pcm.size());
    ASSERT_NE(id, 0);
    ASSERT_TRUE(plat::SoundPlay(id));
    WaitWhilePlaying(id);
    plat::Sleep(300);
    ASSERT_TRUE(plat::SoundPlay(id));
    plat::Sleep(150);
    // No silence comes between the cut-off play and the new one, so both land in one burst of
    // roughly 450 ms.
    ASSERT_TRUE(plat::SoundPlay(id));  // from the start again
    WaitWhilePlaying(id);
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(path));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0].end - b[0].begin, 13230.0, 100.0);  // 300 ms
    // Widening 8-bit samples to 16 bits multiplies them by 256, so a peak of 100 becomes 25600.
    EXPECT_NEAR(b[0].peak, 100 * 256, 400);
    // Part of the first play, then the whole sound again.
    EXPECT_GT(b[1].end - b[1].begin, 13230.0 + 400);
}

TEST_F(SoundService, DiskDeviceMusicFinishesOnceAndAStopIsNoFinish) {
    std::string path = OpenDiskDevice();
    ASSERT_FALSE(path.empty());
    std::string dir = testsupport::TempDir();
    plat::PcmFormat f{1, 16, 22050};
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/m.wav", WaveFile(Tone(f, 200, 10000), 22050)));
    ASSERT_TRUE(plat::MusicOpen((dir + "/m.wav").c_str()));
    ASSERT_TRUE(plat::MusicSetVolume(-2000));
    ASSERT_TRUE(plat::MusicPlay());
    bool finished = false;
    // Allows about two seconds for a 200 ms piece.
    for (int i = 0; i < 200 && !finished; ++i) {
        plat::Sleep(10);
        finished = plat::MusicPollFinished();
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(plat::MusicPollFinished());  // reported once
    plat::Sleep(300);
    ASSERT_TRUE(plat::MusicSetVolume(0));
    ASSERT_TRUE(plat::MusicPlay());
    plat::Sleep(100);
    plat::MusicStop();
    // 100 ms of play and this wait go well past the natural end at 200 ms, so a finish wrongly
    // reported after the stop would show.
    plat::Sleep(400);
    EXPECT_FALSE(plat::MusicPollFinished());
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(path));
    ASSERT_EQ(b.size(), 2u);
    // The first play ran at -2000 and the second at 0, so their ratio tests the music volume
    // without relying on an absolute level.
    EXPECT_NEAR(static_cast<double>(b[0].peak) / b[1].peak, 0.1, 0.002);
    EXPECT_LT(b[1].end - b[1].begin, 8820u);  // stopped before its end
}

TEST_F(SoundService, ClosingTwiceAndReopeningWorks) {
    std::string path = OpenDiskDevice();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(plat::AudioOpen());  // already open
    plat::AudioClose();
    // The second close finds nothing open and must do no harm; the service has to open again
    // afterwards.
    plat::AudioClose();
    EXPECT_FALSE(plat::AudioAvailable());
    EXPECT_TRUE(plat::AudioOpen());
    EXPECT_TRUE(plat::AudioAvailable());
}

}  // namespace
