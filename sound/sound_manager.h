// The sound effects: 100 slots, each holding one wave file's buffer, played
// at a volume that combines the effect's loudness (0..100) with the effect
// level (masterVolume).
#pragma once
#include "platform/sound.h"
#include "platform/types.h"

constexpr int kSoundSlotCount = 100;
// Buffer flags the sound start-up passes: frequency, pan and volume control.
constexpr u32 kSoundControlFlags = 0xE0;
constexpr u32 kSoundPlayLooping = 1;  // play flag: loop until stopped

class CSoundManager {
  public:
    struct Slot {
        plat::SoundId buffer = 0;  // 0: none
        i32 loaded = 0;            // 1 once a wave file has been read into the slot
    };

    CSoundManager();

    // Opens the device on the first call; every call then empties the
    // slots' buffers. 0 when the device cannot be opened.
    int Init();
    // Loads audio\name of the install folder into the first slot not yet
    // loaded. The slot, or -1.
    int LoadWave(const char* name, u32 controlFlags);
    // The same into a given slot (its sound id), whether loaded or not.
    int LoadWaveAt(int slot, const char* name, u32 controlFlags);
    // Plays from the start, once or looping. A slot without a buffer (or a
    // number outside 0..99) does nothing and returns 1.
    int Play(int slot, u32 playFlags, int volume);
    // The slot's volume: ((masterVolume + 10000) / 100) * volume - 10000.
    int SetVolume(int slot, int volume);
    int Stop(int slot);
    void StopAll();
    // Stops the slot and drops its buffer; `loaded` stays as it was.
    int Release(int slot);
    void ReleaseAll();
    void Shutdown();
    // Whether the device is open (the MIDI player is handed it).
    bool GetDirectSound() const { return device; }

    bool device = false;
    Slot slots[kSoundSlotCount];
    i32 masterVolume = 0;  // hundredths of a decibel, -10000..0

  private:
    bool initCalled_ = false;
};
