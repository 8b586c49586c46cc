/*
 * Ties each sound id to a wave file and holds the three global audio objects from start-up to
 * shutdown. SoundInit creates them, loads each effect into the slot equal to its id, starts the
 * opening music and then applies the stored levels. ApplySoundLevels and PlayMusic check the
 * globals for null, so they do nothing before SoundInit or after SoundShutdown.
 */
#include "sound/sound_table.h"

#include <array>
#include <cstdio>
#include <string>

#include "core/editcfg.h"
#include "core/install_settings.h"

// Each base is the index at which its group starts in Table(): 20 fixed names, then three blocks
// of 17 monster names at 20, 37 and 54, then the last list at 71. Reordering or lengthening a list
// means changing these numbers too.
i32 g_soundBaseCharHit = 6;
i32 g_soundBaseCharDeath = 10;
i32 g_soundBaseAmbient = 14;
i32 g_soundBaseMonsterAttack = 20;
i32 g_soundBaseMonsterHit = 37;
i32 g_soundBaseMonsterDeath = 54;
i32 g_soundBaseSpell = 71;
i32 g_soundBaseInterface = 83;

CSoundManager* g_sound = nullptr;
CMidiPlayer* g_midi = nullptr;
CMusicPlayer* g_music = nullptr;

namespace {

const char* const kFixedFirst[20] = {
    "hand.WAV",     "sword.WAV",      "arrow.WAV",        "axe.WAV",          "staff.WAV",
    "spear.WAV",    "청비데미지.WAV", "아수라데미지.WAV", "가루다데미지.WAV", "시바데미지.WAV",
    "청비죽음.WAV", "아수라죽음.WAV", "가루다죽음.WAV",   "시바죽음.WAV",     "부엉이.WAV",
    "새2.WAV",      "비명.WAV",       "돈소리.WAV",       "발걸음.WAV",       "힐링.WAV",
};

// The 17 monster kinds; each has an attack, a hit and a death sound.
const char* const kMonsters[17] = {
    "좀비",   "거미부인", "산적", "사마녀", "쇠궁녀", "아메바", "녹께비", "안면귀", "해골귀",
    "삼면조", "저승",     "사면", "왕깨비", "충귀목", "마우",   "흑강왕", "백마귀",
};
// The order must match the attack, hit and death bases, since Table() runs through all monsters
// for one suffix before the next. The third monster's hit sound is 20 + 17 + 2 = 39, which is
// g_soundBaseMonsterHit + 3 - 1.
const char* const kMonsterSuffixes[3] = {"_공.WAV", "_타.WAV", "_죽.WAV"};

const char* const kFixedLast[17] = {
    "화공술.WAV", "지옥불.WAV", "화염술.WAV",   "빙탄.WAV",          "십자빙괴.WAV",   "수암.WAV",
    "풍쇄탄.WAV", "쌍장권.WAV", "돌개바람.WAV", "회복술.WAV",        "해독술.WAV",     "폭마염.WAV",
    "기본음.WAV", "장착음.WAV", "cancle.WAV",   "create_select.WAV", "game_start.WAV",
};

// Built once, on first use, and kept, so the pointers SoundFileName hands out stay valid. The
// lists must add up to kSoundCount (20 + 3 * 17 + 17 = 88): a longer list would write past the
// array.
const std::array<std::string, kSoundCount>& Table() {
    static const std::array<std::string, kSoundCount> table = [] {
        std::array<std::string, kSoundCount> t;
        int id = 0;
        for (const char* n : kFixedFirst) t[id++] = n;
        for (const char* suffix : kMonsterSuffixes)
            for (const char* m : kMonsters) t[id++] = std::string(m) + suffix;
        for (const char* n : kFixedLast) t[id++] = n;
        return t;
    }();
    return table;
}

}  // namespace

const char* SoundFileName(int id) {
    if (id < 0 || id >= kSoundCount) return nullptr;
    return Table()[id].c_str();
}

int SpellSoundId(int spell) {
    // Spell 53 gives 71 + 3 + 3 = 77, the same sound as spell 6.
    return g_soundBaseSpell + spell % 50 + (spell / 50) * 3;
}

int SoundInit() {
    g_sound = new CSoundManager;
    g_sound->Init();
    g_midi = new CMidiPlayer;
    // Comes after the sound manager's Init, which settles whether the device is open.
    g_midi->Init(g_sound->GetDirectSound());
    g_sound->ReleaseAll();
    g_midi->UnloadAll();
    // Each effect goes into the slot of its id, so a missing file leaves only
    // its own id silent.
    for (int id = 0; id < kSoundCount; ++id)
        g_sound->LoadWaveAt(id, SoundFileName(id), kSoundControlFlags);
    // Results are ignored, so a missing MIDI file is reported by Load but does not stop the
    // start-up.
    for (int n = 0; n < 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "MIDIFILE%d.MID", n);
        g_midi->Load(name);
    }
    g_music = new CMusicPlayer;
    g_music->Init();
    g_music->Play("opening.mp3");
    // Needs g_sound and g_music to exist. If the settings cannot be read, masterVolume keeps its
    // initial 0, the loudest value.
    if (ReadEditCfg()) ApplySoundLevels(g_sfxVolume, g_musicVolume);
    return 0;
}

// Deleting the music player also closes its piece, through the destructor. Each pointer is set to
// null after its delete, so a second call does nothing.
void SoundShutdown() {
    if (g_music) {
        g_music->Stop();
        delete g_music;
        g_music = nullptr;
    }
    if (g_sound) {
        g_sound->StopAll();
        g_sound->ReleaseAll();
        g_sound->Shutdown();
        delete g_sound;
        g_sound = nullptr;
    }
    if (g_midi) {
        g_midi->UnloadAll();
        g_midi->Shutdown();
        delete g_midi;
        g_midi = nullptr;
    }
}

// Level 75 becomes 75 * 100 - 10000 = -2500.
void ApplySoundLevels(u8 sfxLevel, u8 musicLevel) {
    if (g_sound) g_sound->masterVolume = LevelToVolume(sfxLevel);
    if (g_music) g_music->SetVolume(LevelToVolume(musicLevel));
}

void PlayMusic(const char* name) {
    if (!g_music) return;
    // The piece that plays goes on when the new one is missing.
    if (!CMusicPlayer::HasFile(name)) {
        if (name)
            ReportFileFault(InstallFile(std::string("\\audio\\") + name),
                            "cannot be opened; the music that plays goes on");
        return;
    }
    // Reached only once the new file is known to exist; stopping earlier would silence the old
    // piece for a missing file.
    g_music->Stop();
    g_music->Play(name);
}
