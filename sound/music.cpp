/*
 * Plays one background piece through the platform's music calls and keeps loaded MIDI files in a
 * fixed table of slots. Init sets ready_ in either player; until then the music calls reach no
 * platform function and Load gives -1. Paths differ: music comes from the install folder, MIDI
 * files from the current folder.
 */
#include "sound/music.h"

#include "core/install_settings.h"
#include "platform/files.h"
#include "platform/sound.h"

namespace {

std::string AudioPath(const char* name) {
    return InstallFile(std::string("\\audio\\") + name);
}

}  // namespace

CMusicPlayer::~CMusicPlayer() {
    if (!ready_) return;
    plat::MusicStop();
    plat::MusicClose();
}

int CMusicPlayer::Init() {
    ready_ = true;
    return 1;
}

bool CMusicPlayer::HasFile(const char* name) {
    return name && plat::FileExists(AudioPath(name));
}

int CMusicPlayer::Play(const char* name) {
    if (!ready_) return 1;
    if (!HasFile(name)) {
        if (name) ReportFileFault(AudioPath(name), "cannot be opened; no music plays");
        return 2;
    }
    // Opening the new piece closes the previous one: one piece is held.
    current_ = name;
    // A failed open only skips the start: current_ already names the new piece, so CurrentPiece()
    // can name one that is silent.
    if (plat::MusicOpen(plat::ResolvePath(AudioPath(name)).c_str())) plat::MusicPlay();
    return 1;
}

int CMusicPlayer::Stop() {
    if (ready_) plat::MusicStop();
    return 1;
}

// Looping depends on this call, because MusicPlay is not asked to repeat; a piece that ends stays
// silent until the next Poll.
void CMusicPlayer::Poll() {
    if (!ready_) return;
    if (plat::MusicPollFinished()) {
        plat::MusicStop();
        plat::MusicPlay();
    }
}

int CMusicPlayer::SetVolume(int v) {
    if (!ready_) return 1;
    return plat::MusicSetVolume(v) ? 1 : 0;
}

CMidiPlayer::~CMidiPlayer() {
    UnloadAll();
}

int CMidiPlayer::Init(bool /*device*/) {
    for (Slot& s : segments) s = Slot{};
    ready_ = true;
    return 1;
}

int CMidiPlayer::Load(const char* name) {
    if (!ready_ || !name) return -1;
    for (int i = 0; i < kMidiSlotCount; ++i) {
        if (segments[i].state != 0) continue;
        // The audio folder of the current folder.
        std::string path = plat::ResolvePath(std::string("audio\\") + name);
        int handle = plat::MidiLoad(path.c_str());
        // A failed load leaves the slot free for the next file, so slot numbers need not match
        // file numbers: if the first file fails, the second gets slot 0.
        if (!handle) {
            ReportFileFault(path, "cannot be opened or is not a MIDI file");
            return -1;
        }
        segments[i].segment = handle;
        segments[i].state = 1;
        return i;
    }
    return -1;
}

void CMidiPlayer::UnloadAll() {
    for (Slot& s : segments) {
        if (s.segment) plat::MidiRelease(s.segment);
        s = Slot{};
    }
}

void CMidiPlayer::Shutdown() {
    UnloadAll();
    ready_ = false;
}
