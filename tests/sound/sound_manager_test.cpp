/*
 * Each test brings up a CSoundManager with Init, loads waves into its slots and then checks two
 * things: the slot records, and what the platform layer reports through its sound log, buffer
 * volumes and playing state. A slot carries two facts that the tests keep apart: loaded says the
 * slot is taken, buffer says there is something to play. Play, Stop, SetVolume and Release return
 * 1 here even when they do nothing, so silence has to be proved from the log. Playing time comes
 * from a virtual clock where a test needs it.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/wave_reader.h"
#include "tests/sound/sound_fixture.h"

namespace {

class SoundManager : public SoundFixture {
  protected:
    // A 16-bit mono wave file of `ms` milliseconds in the kit's audio folder.
    void WriteWave(const std::string& name, int ms, u16 tag = 1) {
        // For 400 ms this is 22050 * 400 / 1000 = 8820 samples, or 17640 bytes. With ms 0 the
        // string is empty and the file is a header with no samples.
        std::string data(static_cast<std::size_t>(22050 * ms / 1000 * 2), '\x10');
        // Appends the low n bytes of v, lowest first, as RIFF numbers are stored.
        auto le = [](std::string& s, u32 v, int n) {
            for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        std::string w = "RIFF";
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data chunk's head make 36, plus the samples.
        le(w, static_cast<u32>(36 + data.size()), 4);
        w += "WAVEfmt ";
        le(w, 16, 4);
        le(w, tag, 2);
        le(w, 1, 2);
        le(w, 22050, 4);
        // Bytes per second: 22050 samples of 2 bytes each. The next field is the size of one
        // sample frame, and both must change with the channel count or sample width.
        le(w, 44100, 4);
        le(w, 2, 2);
        le(w, 16, 2);
        w += "data";
        le(w, static_cast<u32>(data.size()), 4);
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(testsupport::WriteBytes(Audio(name), w + data));
    }
};

// The buffer volume is level * volume - 10000 for every level and volume.
TEST_F(SoundManager, PlayVolumeCombinesTheEffectLevel) {
    struct Case {
        int level, volume, expected;
    } cases[] = {
        {50, 100, -5000}, {50, 70, -6500},  {0, 100, -10000}, {0, 0, -10000},  {0, 37, -10000},
        {100, 100, 0},    {100, 0, -10000}, {99, 90, -1090},  {1, 100, -9900}, {100, 80, -2000},
    };
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    int slot = m.LoadWave("기본음.WAV", kSoundControlFlags);
    ASSERT_EQ(slot, 0);
    for (const Case& c : cases) {
        m.masterVolume = LevelToVolume(c.level);
        // The mark is taken just before Play, so LogSince returns only what this one call added.
        std::size_t mark = plat::SoundLog().size();
        EXPECT_EQ(m.Play(slot, 0, c.volume), 1);
        EXPECT_EQ(plat::SoundGetVolume(m.slots[slot].buffer), c.expected)
            << c.level << " " << c.volume;
        // Exactly one entry is expected, already showing the combined volume: level 99 with volume
        // 90 gives 8910 - 10000 = -1090.
        EXPECT_EQ(LogSince(mark),
                  std::vector<std::string>{"sound play 0 " + std::to_string(c.expected)});
    }
    // A volume beyond 0..100 never leaves the device's range.
    m.masterVolume = 0;
    // With the master volume at 0, a request of 250 is held at 0 and one of -5 at -10000.
    m.Play(slot, 0, 250);
    EXPECT_EQ(plat::SoundGetVolume(m.slots[slot].buffer), 0);
    m.Play(slot, 0, -5);
    EXPECT_EQ(plat::SoundGetVolume(m.slots[slot].buffer), -10000);
}

TEST_F(SoundManager, ReplayingASlotRestartsIt) {
    // Time passes only through AdvanceVirtualClock, so the test neither waits nor depends on the
    // machine's speed.
    plat::UseVirtualClock(true);
    WriteWave("tone.wav", 400);
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    int slot = m.LoadWave("tone.wav", kSoundControlFlags);
    ASSERT_GE(slot, 0);
    plat::SoundId b = m.slots[slot].buffer;
    m.Play(slot, 0, 100);
    plat::AdvanceVirtualClock(300);
    EXPECT_TRUE(plat::SoundIsPlaying(b));
    m.Play(slot, 0, 100);  // back to the start: 400 ms from now
    // This is 600 ms after the first Play. Without the restart the 400 ms wave would have ended by
    // now; with it, 100 ms are left, and the next 150 ms run past the end.
    plat::AdvanceVirtualClock(300);
    EXPECT_TRUE(plat::SoundIsPlaying(b));
    plat::AdvanceVirtualClock(150);
    EXPECT_FALSE(plat::SoundIsPlaying(b));
    m.Play(slot, kSoundPlayLooping, 100);
    // Far longer than the 400 ms wave, so only looping can keep the buffer playing.
    plat::AdvanceVirtualClock(5000);
    EXPECT_TRUE(plat::SoundIsPlaying(b));
    EXPECT_EQ(m.Stop(slot), 1);
    EXPECT_FALSE(plat::SoundIsPlaying(b));
    m.Play(slot, 0, 100);
    // The clock has not moved since Play, so the silence that follows comes from StopAll and not
    // from the wave running out.
    m.StopAll();
    EXPECT_FALSE(plat::SoundIsPlaying(b));
}

TEST_F(SoundManager, ReleasingAnEmptySlotChangesNothing) {
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    ASSERT_EQ(m.LoadWave("hand.WAV", kSoundControlFlags), 0);
    ASSERT_EQ(m.LoadWave("sword.WAV", kSoundControlFlags), 1);
    CSoundManager::Slot before[kSoundSlotCount];
    std::copy(std::begin(m.slots), std::end(m.slots), before);
    // Slot 5 is valid but was never loaded; -1 and kSoundSlotCount lie just outside either end.
    EXPECT_EQ(m.Release(5), 1);
    EXPECT_EQ(m.Release(-1), 1);
    EXPECT_EQ(m.Release(kSoundSlotCount), 1);
    for (int i = 0; i < kSoundSlotCount; ++i) {
        EXPECT_EQ(m.slots[i].buffer, before[i].buffer) << i;
        EXPECT_EQ(m.slots[i].loaded, before[i].loaded) << i;
    }
    // Releasing a loaded slot drops its buffer but keeps it taken.
    EXPECT_EQ(m.Release(0), 1);
    EXPECT_EQ(m.slots[0].buffer, 0);
    EXPECT_EQ(m.slots[0].loaded, 1);
    EXPECT_EQ(m.slots[1].buffer, before[1].buffer);
    // Slot 0 has no buffer but still counts as taken, so the next free slot is 2.
    EXPECT_EQ(m.LoadWave("axe.WAV", kSoundControlFlags), 2);
    std::size_t mark = plat::SoundLog().size();
    EXPECT_EQ(m.Play(0, 0, 100), 1);  // no buffer: nothing
    EXPECT_TRUE(LogSince(mark).empty());
}

// A file that cannot be read leaves its slot free; one whose buffer cannot
// be made (no samples, a format no buffer takes) keeps its slot taken.
TEST_F(SoundManager, LoadFailuresAndTheSlotsTheyLeave) {
    WriteWave("zero.wav", 0);
    WriteWave("float.wav", 100, 3);
    // The explicit length of 12 keeps the zero bytes; without it the string would end at the first
    // of them. The file stops after WAVE, with no chunk behind it.
    ASSERT_TRUE(testsupport::WriteBytes(Audio("short.wav"), std::string("RIFF\x10\0\0\0WAVE", 12)));
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    EXPECT_EQ(m.LoadWave("missing.wav", kSoundControlFlags), -1);
    EXPECT_EQ(m.slots[0].loaded, 0);
    EXPECT_EQ(m.LoadWave("float.wav", kSoundControlFlags), -1);
    EXPECT_EQ(m.LoadWave("short.wav", kSoundControlFlags), -1);
    // The missing file, the one with format tag 3 and the one cut short have all left slot 0 free.
    EXPECT_EQ(m.slots[0].loaded, 0);
    EXPECT_EQ(m.LoadWave("zero.wav", kSoundControlFlags), -1);
    // The wave without samples does take slot 0, though LoadWave returned -1, so hand.WAV goes to
    // slot 1 below.
    EXPECT_EQ(m.slots[0].loaded, 1);
    EXPECT_EQ(m.slots[0].buffer, 0);
    EXPECT_EQ(m.LoadWave("hand.WAV", kSoundControlFlags), 1);
    EXPECT_EQ(m.LoadWaveAt(kSoundSlotCount, "hand.WAV", kSoundControlFlags), -1);
    EXPECT_EQ(m.LoadWaveAt(-1, "hand.WAV", kSoundControlFlags), -1);
    // All 100 slots taken: no room.
    for (int i = 0; i < kSoundSlotCount; ++i) m.slots[i].loaded = 1;
    // Only the loaded flags were set, and nearly all these slots have no buffer: the search for
    // room goes by the flag.
    EXPECT_EQ(m.LoadWave("hand.WAV", kSoundControlFlags), -1);
}

TEST_F(SoundManager, NumbersOutsideTheSlotsPlayNothing) {
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    // Every slot gets a playable wave, so a wrong number that landed on any slot would show up in
    // the log.
    for (int i = 0; i < kSoundSlotCount; ++i) m.LoadWaveAt(i, "staff.WAV", kSoundControlFlags);
    std::size_t mark = plat::SoundLog().size();
    for (int slot : {-1, -1000, 100, 101, 129, 1 << 30}) {
        EXPECT_EQ(m.Play(slot, 0, 100), 1) << slot;
        EXPECT_EQ(m.SetVolume(slot, 100), 1) << slot;
        EXPECT_EQ(m.Stop(slot), 1) << slot;
    }
    EXPECT_TRUE(LogSince(mark).empty());
    // The last valid slot does play, which shows that the silence above came from the numbers and
    // not from a dead device. The old mark still serves, since the loop logged nothing.
    EXPECT_EQ(m.Play(99, 0, 100), 1);
    EXPECT_EQ(LogSince(mark), std::vector<std::string>{"sound play 99 0"});
}

TEST_F(SoundManager, WithoutADeviceEverythingSucceedsSilently) {
    // Both variables must be set before Init, which tries to open the device and returns 0 when it
    // cannot.
    setenv("VELMORA_BACKEND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CSoundManager m;
    EXPECT_EQ(m.Init(), 0);
    EXPECT_FALSE(m.GetDirectSound());
    EXPECT_EQ(m.Init(), 1);  // later calls only empty the slots
    // The load still fails after the second Init returned 1, so that 1 does not mean there is a
    // device.
    EXPECT_EQ(m.LoadWave("hand.WAV", kSoundControlFlags), -1);
    EXPECT_EQ(m.slots[0].loaded, 0);
    EXPECT_EQ(m.Play(0, 0, 100), 1);
    EXPECT_EQ(m.Stop(0), 1);
    EXPECT_EQ(m.Release(0), 1);
    m.StopAll();
    m.ReleaseAll();
    m.Shutdown();
    EXPECT_TRUE(plat::SoundLog().empty());
}

TEST_F(SoundManager, ShutdownDropsEveryBufferAndTheDevice) {
    CSoundManager m;
    ASSERT_EQ(m.Init(), 1);
    ASSERT_EQ(m.LoadWave("hand.WAV", kSoundControlFlags), 0);
    // Shutdown sets the slot's buffer to 0, so the id is kept here to ask the platform about it
    // afterwards.
    plat::SoundId b = m.slots[0].buffer;
    m.Play(0, kSoundPlayLooping, 100);
    m.Shutdown();
    EXPECT_FALSE(m.GetDirectSound());
    EXPECT_EQ(m.slots[0].buffer, 0);
    EXPECT_FALSE(plat::SoundPlay(b));  // the buffer is gone
    EXPECT_FALSE(plat::AudioAvailable());
}

}  // namespace
