/*
 * Checks the sound name table, the start-up and shutdown of the global sound objects, music
 * switching, and the conversion of volume levels into gains. The start-up tests work on the
 * fixture's private copy of the install folder, so they can delete effect files or rewrite
 * edit.cfg before SoundInit reads them. Results are read from the global objects and, under the
 * headless back end, from the play log, which is cleared first wherever start-up's own entry would
 * get in the way. One test records real output through SDL and measures its peaks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/text.h"
#include "sound/sound_table.h"
#include "sound/wave_reader.h"
#include "tests/sound/sound_fixture.h"

namespace {

// The three monster groups lie 17 ids apart, so a monster's attack, hit and death sounds sit at
// the same offset in each: the last one, offset 16, has its hit at 37 + 16 = 53 and its death at
// 54 + 16 = 70.
TEST(SoundTable, IdsNamesAndGroupBases) {
    EXPECT_EQ(g_soundBaseCharHit, 6);
    EXPECT_EQ(g_soundBaseCharDeath, 10);
    EXPECT_EQ(g_soundBaseAmbient, 14);
    EXPECT_EQ(g_soundBaseMonsterAttack, 20);
    EXPECT_EQ(g_soundBaseMonsterHit, 37);
    EXPECT_EQ(g_soundBaseMonsterDeath, 54);
    EXPECT_EQ(g_soundBaseSpell, 71);
    EXPECT_EQ(g_soundBaseInterface, 83);
    struct Case {
        int id;
        std::string name;
    } cases[] = {
        {0, "hand.WAV"},
        {5, "spear.WAV"},
        {18, "발걸음.WAV"},
        {20, std::string("\xc1\xbb\xba\xf1_\xb0\xf8.WAV")},          // first monster, attack
        {53, std::string("\xb9\xe9\xb8\xb6\xb1\xcd_\xc5\xb8.WAV")},  // last monster, hit
        {54, "좀비_죽.WAV"},
        {70, "백마귀_죽.WAV"},
        {75, std::string("\xbd\xca\xc0\xda\xba\xf9\xb1\xab.WAV")},
        {82, "폭마염.WAV"},
        {83, std::string("\xb1\xe2\xba\xbb\xc0\xbd.WAV")},
        {85, "cancle.WAV"},
        {86, "create_select.WAV"},
        {87, "game_start.WAV"},
    };
    // The expected name is a std::string, so this compares the text and not two pointers.
    for (const Case& c : cases) EXPECT_EQ(SoundFileName(c.id), c.name) << c.id;
    EXPECT_EQ(SoundFileName(-1), nullptr);
    EXPECT_EQ(SoundFileName(kSoundCount), nullptr);
    // Compares each pair of ids once; a name entered twice would give two ids the same sound.
    for (int a = 0; a < kSoundCount; ++a)
        for (int b = a + 1; b < kSoundCount; ++b)
            EXPECT_STRNE(SoundFileName(a), SoundFileName(b)) << a << " " << b;
}

// The cases fit 71 + 3 x (spell / 50) + spell % 50, three sounds for each block of 50 spells:
// spell 152 gives 71 + 9 + 2 = 82. The result is not clamped, so spell 199 gives 71 + 9 + 49 =
// 129, far past the last spell sound.
TEST(SoundTable, SpellSounds) {
    struct Case {
        int spell, id;
    } cases[] = {{0, 71}, {2, 73}, {50, 74}, {51, 75}, {100, 77}, {152, 82}, {199, 129}};
    for (const Case& c : cases) EXPECT_EQ(SpellSoundId(c.spell), c.id) << c.spell;
    EXPECT_STREQ(SoundFileName(SpellSoundId(51)), "십자빙괴.WAV");
}

using SoundStartup = SoundFixture;

TEST_F(SoundStartup, LoadsEveryEffectIntoItsIdTheMidiFilesAndTheOpeningMusic) {
    SoundInit();
    ASSERT_NE(g_sound, nullptr);
    ASSERT_NE(g_midi, nullptr);
    ASSERT_NE(g_music, nullptr);
    // The loop also covers the slots beyond the named sounds, which have to stay empty.
    for (int id = 0; id < kSoundSlotCount; ++id) {
        EXPECT_EQ(g_sound->slots[id].buffer != 0, id < kSoundCount) << id;
        EXPECT_EQ(g_sound->slots[id].loaded, id < kSoundCount ? 1 : 0) << id;
    }
    for (int i = 0; i < kMidiSlotCount; ++i)
        EXPECT_EQ(g_midi->segments[i].state, i < 10 ? 1u : 0u) << i;
    EXPECT_EQ(g_music->CurrentPiece(), "opening.mp3");
    EXPECT_EQ(plat::SoundLog(), std::vector<std::string>{"music play opening.mp3"});
    // The kit's edit.cfg holds 16, 100, 100.
    EXPECT_EQ(g_sound->masterVolume, 0);
    // The fixture set both levels to 0, so 100 can only have come from start-up.
    EXPECT_EQ(g_sfxVolume, 100);
    EXPECT_EQ(g_musicVolume, 100);
    SoundShutdown();
    EXPECT_EQ(g_sound, nullptr);
    EXPECT_EQ(g_midi, nullptr);
    EXPECT_EQ(g_music, nullptr);
    SoundShutdown();  // again: nothing to do
}

// The file's bytes are colour depth, effect level and music level. A level becomes (level - 100) x
// 100, capped at level 100: 50 gives -5000, 255 gives 0. Bytes missing from a short file count as
// level 0, hence -10000, whereas without a file the gains stay at full. The strings carry explicit
// lengths because a zero byte would otherwise end them.
TEST_F(SoundStartup, LevelsFromEditCfg) {
    struct Case {
        const char* what;
        std::string file;  // "-": no file
        int depth, sfx, music, master, musicVolume;
    } cases[] = {
        {"16 50 100", std::string("\x10\x32\x64", 3), 16, 50, 100, -5000, 0},
        {"15 0 70", std::string("\x0f\x00\x46", 3), 15, 0, 70, -10000, -3000},
        {"levels above 100", std::string("\x10\xff\xc8", 3), 16, 100, 100, 0, 0},
        {"one byte", std::string("\x0f", 1), 15, 0, 0, -10000, -10000},
        {"two bytes", std::string("\x10\x14", 2), 16, 20, 0, -8000, -10000},
        {"no file", "-", 16, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_colorDepth = 16;
        g_sfxVolume = 0;
        g_musicVolume = 0;
        // The gain survives SoundShutdown; without this reset the "no file" row would see the
        // -10000 left by the row before it.
        ASSERT_TRUE(plat::MusicSetVolume(0));
        std::string cfg = kit_ + "/edit.cfg";
        if (c.file == "-") {
            ::unlink(cfg.c_str());
        } else {
            ASSERT_TRUE(testsupport::WriteBytes(cfg, c.file));
        }
        SoundInit();
        EXPECT_EQ(g_colorDepth, c.depth) << c.what;
        EXPECT_EQ(g_sfxVolume, c.sfx) << c.what;
        EXPECT_EQ(g_musicVolume, c.music) << c.what;
        EXPECT_EQ(g_sound->masterVolume, c.master) << c.what;
        EXPECT_EQ(plat::MusicGetVolume(), c.musicVolume) << c.what;
        // An effect at volume 100 under this level.
        plat::SoundClearLog();
        g_sound->Play(83, 0, 100);
        EXPECT_EQ(plat::SoundLog(),
                  std::vector<std::string>{"sound play 83 " + std::to_string(c.master)})
            << c.what;
        SoundShutdown();
    }
}

// A missing file empties only its own id; every later id keeps its sound.
TEST_F(SoundStartup, AMissingEffectLeavesOnlyItsOwnIdEmpty) {
    // The table holds CP949 names while the files on disk have UTF-8 names, hence the conversion.
    // This file belongs to id 19, hand.WAV to id 0.
    ASSERT_EQ(::unlink(Audio(plat::Cp949ToUtf8("힐링.WAV")).c_str()), 0);
    ASSERT_EQ(::unlink(Audio("hand.WAV").c_str()), 0);
    SoundInit();
    EXPECT_EQ(g_sound->slots[0].buffer, 0);
    EXPECT_EQ(g_sound->slots[19].buffer, 0);
    for (int id : {1, 18, 20, 75, 87}) EXPECT_NE(g_sound->slots[id].buffer, 0) << id;
    plat::SoundClearLog();
    g_sound->Play(0, 0, 100);
    g_sound->Play(19, 0, 100);
    g_sound->Play(20, 0, 100);
    g_sound->Play(SpellSoundId(51), 0, 100);
    g_sound->Play(SpellSoundId(199), 0, 100);  // past the slots: nothing
    g_sound->Play(54 + 47 - 1, 0, 100);        // monster type 47: nothing
    // An empty or out-of-range id logs nothing, so only id 20 and spell 51 (71 + 3 + 1 = 75)
    // remain.
    EXPECT_EQ(plat::SoundLog(), (std::vector<std::string>{"sound play 20 0", "sound play 75 0"}));
}

TEST_F(SoundStartup, MissingMusicLeavesThePieceThatPlays) {
    SoundInit();
    plat::SoundClearLog();
    PlayMusic("없는곡.mp3");
    EXPECT_EQ(g_music->CurrentPiece(), "opening.mp3");
    EXPECT_TRUE(plat::SoundLog().empty());  // no stop
    PlayMusic("가루다-배경음악.mp3");
    // A piece that exists stops the old one before it starts; the missing one above must be
    // noticed before that stop.
    EXPECT_EQ(plat::SoundLog(),
              (std::vector<std::string>{"music stop",
                                        "music play " + plat::Cp949ToUtf8("가루다-배경음악.mp3")}));
    EXPECT_EQ(g_music->CurrentPiece(), "가루다-배경음악.mp3");
}

TEST_F(SoundStartup, WithoutADeviceTheGameRunsSilently) {
    setenv("VELMORA_BACKEND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Start-up reports 0 but still creates the objects, so the calls below need no device.
    EXPECT_EQ(SoundInit(), 0);
    EXPECT_FALSE(g_sound->GetDirectSound());
    for (int id = 0; id < kSoundSlotCount; ++id) EXPECT_EQ(g_sound->slots[id].buffer, 0);
    EXPECT_EQ(g_sound->Play(83, 0, 100), 1);
    PlayMusic("char.mp3");
    g_music->Poll();
    EXPECT_EQ(g_sound->masterVolume, 0);  // edit.cfg is still applied
    SoundShutdown();
}

// Through SDL's disk driver: the press sound at the level edit.cfg set (80:
// -2000, a tenth of the amplitude) and again at full level.
TEST_F(SoundStartup, TheDiskDeviceHearsAnEffectAtItsLevel) {
    // Has to precede SoundInit, which opens the device these environment variables select.
    std::string rec = UseDiskDevice();
    // Depth 16, effects 80, music 0. Gains are in hundredths of a decibel: -2000 is -20 dB, a
    // factor of 0.1.
    ASSERT_TRUE(testsupport::WriteBytes(kit_ + "/edit.cfg", std::string("\x10\x50\x00", 3)));
    SoundInit();
    ASSERT_TRUE(g_sound->GetDirectSound());
    ASSERT_EQ(g_sound->masterVolume, -2000);
    plat::SoundId press = g_sound->slots[83].buffer;
    ASSERT_NE(press, 0);
    plat::Sleep(100);
    g_sound->Play(83, 0, 100);
    // Waits at most 100 x 10 ms, so a sound that never ends cannot hang the test.
    for (int i = 0; i < 100 && plat::SoundIsPlaying(press); ++i) plat::Sleep(10);
    // The silence keeps the two plays apart as separate bursts in the recording.
    plat::Sleep(300);
    g_sound->masterVolume = LevelToVolume(100);
    g_sound->Play(83, 0, 100);
    for (int i = 0; i < 100 && plat::SoundIsPlaying(press); ++i) plat::Sleep(10);
    plat::Sleep(100);
    SoundShutdown();
    std::vector<Burst> b = Bursts(testsupport::ReadBytes(rec));
    ASSERT_EQ(b.size(), 2u);  // the music is at level 0: silent
    EXPECT_NEAR(static_cast<double>(b[0].peak) / b[1].peak, 0.1, 0.003);
    // The file's own peak (8-bit samples) comes back at full level.
    std::vector<u8> file = testsupport::ReadBytes(Audio(plat::Cp949ToUtf8(SoundFileName(83))));
    WaveInfo w;
    ASSERT_TRUE(ParseWave(file.data(), file.size(), &w));
    int peak = 0;
    // 8-bit wave samples are unsigned with silence at 128; this scales them to the 16-bit range,
    // so 255 becomes 127 x 256 = 32512.
    for (std::size_t i = 0; i < w.dataSize; ++i)
        peak = std::max(peak, std::abs((file[w.dataOffset + i] - 128) * 256));
    EXPECT_NEAR(b[1].peak, peak, peak * 0.05);
}

}  // namespace

namespace {

// The display set-up hands the levels it reads to the sound objects.
TEST_F(SoundStartup, DisplayLevelsReachTheSoundObjects) {
    // The sound objects do not exist yet, so the call must cope with null globals.
    ApplySoundLevels(50, 70);  // before start-up: nothing to set
    SoundInit();
    struct Case {
        u8 sfx, music;
        int master, musicVolume;
    } cases[] = {
        {50, 70, -5000, -3000}, {0, 100, -10000, 0}, {255, 101, 0, 0}, {99, 1, -100, -9900}};
    for (const Case& c : cases) {
        ApplySoundLevels(c.sfx, c.music);
        // The cast makes a failure print the level as a number; a u8 would be streamed as a
        // character.
        EXPECT_EQ(g_sound->masterVolume, c.master) << int(c.sfx);
        EXPECT_EQ(plat::MusicGetVolume(), c.musicVolume) << int(c.music);
    }
}

}  // namespace
