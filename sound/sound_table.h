// The sound start-up and shutdown, the music change, and the table of the 88
// sound ids: id = slot of the sound manager, loaded in id order from the
// install folder's audio folder.
#pragma once
#include "platform/types.h"
#include "sound/music.h"
#include "sound/sound_manager.h"

constexpr int kSoundCount = 88;

extern i32 g_soundBaseCharHit;        // 6 + classId
extern i32 g_soundBaseCharDeath;      // 10 + classId
extern i32 g_soundBaseAmbient;        // 14..16; footsteps at + 4
extern i32 g_soundBaseMonsterAttack;  // 20 + type - 1
extern i32 g_soundBaseMonsterHit;     // 37 + type - 1
extern i32 g_soundBaseMonsterDeath;   // 54 + type - 1
extern i32 g_soundBaseSpell;          // 71 + see SpellSoundId
extern i32 g_soundBaseInterface;      // 83 press, + 1 equip, + 2 cancel, + 3 choice, + 4 start

extern CSoundManager* g_sound;
extern CMidiPlayer* g_midi;
extern CMusicPlayer* g_music;

// The wave file of a sound id (CP949), or nullptr outside 0..87.
const char* SoundFileName(int id);
// The sound of a spell: base + spell % 50 + (spell / 50) * 3. Past 99 there
// is no slot, and such an id plays nothing.
int SpellSoundId(int spell);

// Creates the three audio objects, loads the effects, the MIDI files and the
// opening music and applies the levels of edit.cfg. Returns 0.
int SoundInit();
void SoundShutdown();
// The effect level as the sound manager's master volume and the music level
// as the music volume (each L * 100 - 10000; levels above 100 count as 100).
// The display set-up's level sink.
void ApplySoundLevels(u8 sfxLevel, u8 musicLevel);
// Changes the background music. A missing file leaves the playing piece on.
void PlayMusic(const char* name);
