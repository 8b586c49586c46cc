// Background music (one MP3 piece at a time, restarted by Poll when it has
// played to its end) and the MIDI files (loaded at start-up, never played).
#pragma once
#include <string>

#include "platform/types.h"

class CMusicPlayer {
  public:
    CMusicPlayer() = default;
    ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    int Init();
    // Plays audio\name of the install folder from the start: 1, or 2 (and no
    // change) when the file does not exist. A file that exists but cannot be
    // decoded replaces the previous piece with silence and still gives 1.
    int Play(const char* name);
    int Stop();
    // Restarts a piece that has played to its end; a stopped piece stays stopped.
    void Poll();
    // v in hundredths of a decibel, -10000..0; 0 outside that range.
    int SetVolume(int v);

    // Whether audio\name exists in the install folder.
    static bool HasFile(const char* name);
    // The piece whose source is held ("" before the first Play).
    const std::string& CurrentPiece() const { return current_; }

  private:
    bool ready_ = false;
    std::string current_;
};

constexpr int kMidiSlotCount = 64;

class CMidiPlayer {
  public:
    struct Slot {
        int segment = 0;  // the loaded file, 0: none
        u32 state = 0;    // 0 free, 1 loaded
    };

    CMidiPlayer() = default;
    ~CMidiPlayer();
    CMidiPlayer(const CMidiPlayer&) = delete;
    CMidiPlayer& operator=(const CMidiPlayer&) = delete;

    // `device`: whether the sound manager's device is open; MIDI files are
    // kept either way.
    int Init(bool device);
    // Loads audio\name of the current folder into the first free slot: the
    // slot, or -1.
    int Load(const char* name);
    void UnloadAll();
    void Shutdown();

    Slot segments[kMidiSlotCount];

  private:
    bool ready_ = false;
};
