/*
 * Exercises CMusicPlayer and CMidiPlayer against the plat sound layer in two ways. Tests on the
 * headless back end that the fixture selects read the play log, the open flag and the volume.
 * Tests that call UseDiskDevice record into a raw file and measure it with Bursts. Order matters
 * there: the driver is chosen before AudioOpen, and the recording is read after AudioClose. The
 * players in those tests sit in an inner block, so they are destroyed before the device closes.
 */
#include "sound/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/text.h"

#include "tests/sound/sound_fixture.h"

namespace {

// A 16-bit mono 22,050 Hz wave file holding a tone of `ms` milliseconds.
std::string ToneWave(int ms, double amplitude) {
    std::string data;
    // Integer division drops a part frame: 150 ms gives 22050 * 150 / 1000 = 3307 frames, so 6614
    // bytes of samples.
    int frames = 22050 * ms / 1000;
    for (int i = 0; i < frames; ++i) {
        // A step of 0.12 radians makes a cycle of about 52 frames, roughly 421 Hz. The amplitude
        // has to fit in 16 signed bits.
        auto v = static_cast<i16>(std::lround(amplitude * std::sin(i * 0.12)));
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le = [](std::string& s, u32 v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string w = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8 is 36, plus
    // the samples.
    le(w, static_cast<u32>(36 + data.size()), 4);
    w += "WAVEfmt ";
    // Two of these 32-bit writes pack a pair of 16-bit fields, low half first: 1u | (1u << 16) is
    // format 1 with one channel, and 2u | (16u << 16) is a 2-byte block of 16-bit samples.
    for (u32 v : {16u, 1u | (1u << 16), 22050u, 44100u, 2u | (16u << 16)}) le(w, v, 4);
    w += "data";
    le(w, static_cast<u32>(data.size()), 4);
    return w + data;
}

using MusicPlayer = SoundFixture;

TEST_F(MusicPlayer, AMissingFileReturnsTwoAndChangesNothing) {
    ASSERT_TRUE(plat::AudioOpen());
    CMusicPlayer music;
    ASSERT_EQ(music.Init(), 1);
    EXPECT_EQ(music.Play("opening.mp3"), 1);
    // Taken after the play that works, so the empty log at the end covers just the two failed
    // calls.
    std::size_t mark = plat::SoundLog().size();
    EXPECT_EQ(music.Play("nothing.mp3"), 2);
    EXPECT_EQ(music.Play("청비-없음.mp3"), 2);
    EXPECT_EQ(music.CurrentPiece(), "opening.mp3");
    EXPECT_TRUE(plat::MusicIsOpen());
    EXPECT_TRUE(LogSince(mark).empty());
}

TEST_F(MusicPlayer, ThreePlaysLeaveOnePieceOpen) {
    ASSERT_TRUE(plat::AudioOpen());
    CMusicPlayer music;
    ASSERT_EQ(music.Init(), 1);
    EXPECT_EQ(music.Play("opening.mp3"), 1);
    EXPECT_EQ(music.Play("char.mp3"), 1);
    EXPECT_EQ(music.Play("시바-배경음악.mp3"), 1);
    EXPECT_EQ(music.CurrentPiece(), "시바-배경음악.mp3");
    std::vector<std::string> want = {"music play opening.mp3", "music play char.mp3",
                                     "music play 시바-배경음악.mp3"};
    // The log holds the UTF-8 name of the file on disk.
    want[2] = "music play " + plat::Cp949ToUtf8("시바-배경음악.mp3");
    // Comparing the whole log also shows that Play replaces a piece without logging a stop.
    EXPECT_EQ(plat::SoundLog(), want);
    music.Stop();
    // Stop silences the piece but leaves it open; the fixture's TearDown closes it.
    EXPECT_TRUE(plat::MusicIsOpen());
}

TEST_F(MusicPlayer, VolumeIsHundredthsOfADecibel) {
    CMusicPlayer music;
    ASSERT_EQ(music.Init(), 1);
    EXPECT_EQ(music.SetVolume(-10000), 1);
    EXPECT_EQ(plat::MusicGetVolume(), -10000);
    EXPECT_EQ(music.SetVolume(0), 1);
    EXPECT_EQ(plat::MusicGetVolume(), 0);
    // Volumes are attenuations with 0 as the loudest, so a positive value is refused with 0 and
    // the level stays put.
    EXPECT_EQ(music.SetVolume(100), 0);
    EXPECT_EQ(plat::MusicGetVolume(), 0);
}

TEST_F(MusicPlayer, APlayerNotSetUpDoesNothing) {
    CMusicPlayer music;
    // Without Init even a missing name gets 1, not the 2 of a player that is set up. A result of 1
    // therefore does not prove that a piece plays.
    EXPECT_EQ(music.Play("nothing.mp3"), 1);
    EXPECT_EQ(music.Play("opening.mp3"), 1);
    music.Poll();
    EXPECT_EQ(music.CurrentPiece(), "");
    EXPECT_FALSE(plat::MusicIsOpen());
}

// Recorded through SDL's disk driver: a short piece (a tone, then silence)
// that ends is started again by the next poll.
TEST_F(MusicPlayer, AFinishedPieceRestartsOnTheNextPoll) {
    std::string rec = UseDiskDevice();
    std::string tone = ToneWave(150, 8000);
    std::string wave = ToneWave(250, 0);  // 250 ms: the tone, then 100 ms of silence
    // ToneWave's header is 44 bytes long, so this swaps samples only and the header keeps the size
    // for 250 ms. The silent tail separates one pass from the next in the recording.
    wave.replace(44, tone.size() - 44, tone.substr(44));
    ASSERT_TRUE(testsupport::WriteBytes(Audio("short.wav"), wave));
    ASSERT_TRUE(plat::AudioOpen());
    {
        CMusicPlayer music;
        ASSERT_EQ(music.Init(), 1);
        ASSERT_EQ(music.Play("short.wav"), 1);
        // A hundred rounds of 10 ms last at least a second, time for several passes of a 250 ms
        // piece.
        for (int i = 0; i < 100; ++i) {
            plat::Sleep(10);
            music.Poll();
        }
        music.Stop();
    }
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(rec));
    EXPECT_GE(b.size(), 2u);
    // The recording is measured at 44,100 positions a second, so 150 ms is 6615; the 100 is slack.
    // A longer burst would mean that two passes ran together.
    for (const Burst& x : b) EXPECT_LE(x.end - x.begin, 6615u + 100);  // one tone each
}

// Three pieces played one after another: only the last one sounds.
TEST_F(MusicPlayer, ThreePlaysSoundAsOnePiece) {
    std::string rec = UseDiskDevice();
    // Each piece has its own amplitude, so the peak tells which one is heard.
    ASSERT_TRUE(testsupport::WriteBytes(Audio("a.wav"), ToneWave(1000, 3000)));
    ASSERT_TRUE(testsupport::WriteBytes(Audio("b.wav"), ToneWave(1000, 5000)));
    ASSERT_TRUE(testsupport::WriteBytes(Audio("c.wav"), ToneWave(1000, 7000)));
    ASSERT_TRUE(plat::AudioOpen());
    {
        CMusicPlayer music;
        ASSERT_EQ(music.Init(), 1);
        ASSERT_EQ(music.Play("a.wav"), 1);
        ASSERT_EQ(music.Play("b.wav"), 1);
        ASSERT_EQ(music.Play("c.wav"), 1);
        plat::Sleep(300);
        music.Stop();
    }
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(rec));
    ASSERT_GE(b.size(), 1u);
    // Each piece lasts 1000 ms and only 300 ms pass, so an earlier piece still running would
    // overlap the last and change the peak.
    for (const Burst& x : b) EXPECT_NEAR(x.peak, 7000, 300);  // not a sum of pieces
}

// A piece stopped before its end never counts as finished: polls leave it off.
TEST_F(MusicPlayer, AStoppedPieceDoesNotRestart) {
    std::string rec = UseDiskDevice();
    ASSERT_TRUE(testsupport::WriteBytes(Audio("tone.wav"), ToneWave(300, 8000)));
    ASSERT_TRUE(plat::AudioOpen());
    {
        CMusicPlayer music;
        ASSERT_EQ(music.Init(), 1);
        ASSERT_EQ(music.Play("tone.wav"), 1);
        plat::Sleep(100);
        music.Stop();
        // These polls span at least 600 ms, well past the point where the 300 ms piece would have
        // ended by itself.
        for (int i = 0; i < 60; ++i) {
            plat::Sleep(10);
            music.Poll();
        }
    }
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(rec));
    ASSERT_LE(b.size(), 1u);
    if (!b.empty()) {
        // 13230 is the full 300 ms at 44,100 a second.
        EXPECT_LT(b[0].end - b[0].begin, 13230u);  // cut short by the stop
    }
}

// The kit's MP3 decodes; at -10000 the music is silent.
TEST_F(MusicPlayer, TheSampleMp3PlaysAndMinusTenThousandSilencesIt) {
    std::string rec = UseDiskDevice();
    ASSERT_TRUE(plat::AudioOpen());
    {
        CMusicPlayer music;
        ASSERT_EQ(music.Init(), 1);
        ASSERT_EQ(music.SetVolume(0), 1);
        ASSERT_EQ(music.Play("opening.mp3"), 1);
        plat::Sleep(300);
        music.Stop();
        // The pause keeps the two plays apart, so a second one that could be heard would count as
        // its own burst.
        plat::Sleep(300);
        ASSERT_EQ(music.SetVolume(-10000), 1);
        ASSERT_EQ(music.Play("opening.mp3"), 1);
        plat::Sleep(400);
        music.Stop();
    }
    plat::AudioClose();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(rec));
    ASSERT_EQ(b.size(), 1u);  // only the first play sounds
    EXPECT_GT(b[0].peak, 3000);
    // 300 ms of play plus 50 ms of slack, which is 15435 positions.
    EXPECT_LT(b[0].end - b[0].begin, static_cast<std::size_t>(44100 * 0.35));
}

TEST_F(MusicPlayer, MidiFilesLoadIntoTheFirstFreeSlots) {
    CMidiPlayer midi;
    ASSERT_EQ(midi.Init(false), 1);
    EXPECT_EQ(midi.Load("MIDIFILE0.MID"), 0);
    EXPECT_EQ(midi.Load("midifile1.mid"), 1);  // names match without regard to case
    EXPECT_EQ(midi.Load("none.MID"), -1);
    EXPECT_EQ(midi.Load("opening.mp3"), -1);  // not MIDI
    // The two failed loads used up no slot, so the next good file gets 2.
    EXPECT_EQ(midi.Load("MIDIFILE2.MID"), 2);
    EXPECT_EQ(midi.segments[3].state, 0u);
    // Marking the free slots as used by hand fills the table without more files. They are set back
    // to 0 below, so that UnloadAll meets just the three real segments.
    for (int i = 3; i < kMidiSlotCount; ++i) midi.segments[i].state = 1;
    EXPECT_EQ(midi.Load("MIDIFILE3.MID"), -1);  // no free slot
    for (int i = 3; i < kMidiSlotCount; ++i) midi.segments[i].state = 0;
    int held = plat::MidiCount();
    midi.UnloadAll();
    // Compared as a difference, so the test does not depend on how many MIDI objects existed
    // before.
    EXPECT_EQ(plat::MidiCount(), held - 3);
    EXPECT_EQ(midi.segments[0].state, 0u);
    midi.Shutdown();
    EXPECT_EQ(midi.Load("MIDIFILE0.MID"), -1);  // shut down
}

}  // namespace
