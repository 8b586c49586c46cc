/*
 * Turns wave files into platform sound buffers and plays them by slot number. A slot's buffer
 * handle decides whether it can sound: with 0, playing, stopping and setting the volume do nothing
 * and return 1. The loaded flag is separate and only steers LoadWave's search for a slot.
 * masterVolume is read when a slot's volume is set, so a new value reaches a slot at its next Play
 * or SetVolume.
 */
#include "sound/sound_manager.h"

#include <string>

#include "core/install_settings.h"
#include "platform/files.h"
#include "sound/wave_reader.h"

namespace {

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSoundSlotCount;
}

}  // namespace

CSoundManager::CSoundManager() = default;

int CSoundManager::Init() {
    if (!initCalled_) {
        initCalled_ = true;
        for (Slot& s : slots) s = Slot{};
        device = plat::AudioOpen();
        if (!device) return 0;
    }
    for (Slot& s : slots) {
        if (s.buffer) {
            plat::SoundStop(s.buffer);
            plat::SoundDestroy(s.buffer);
        }
        s = Slot{};
    }
    return 1;
}

// The search goes by `loaded`, not by the buffer, so a slot emptied by Release is not used again
// here; Init clears the flag.
int CSoundManager::LoadWave(const char* name, u32 controlFlags) {
    for (int i = 0; i < kSoundSlotCount; ++i) {
        if (!slots[i].loaded) return LoadWaveAt(i, name, controlFlags);
    }
    return -1;
}

int CSoundManager::LoadWaveAt(int slot, const char* name, u32 /*controlFlags*/) {
    if (!device || !ValidSlot(slot) || !name) return -1;
    std::string bytes;
    const std::string path = InstallFile(std::string("\\audio\\") + name);
    // Reading and parsing come before the slot is touched, so a file that fails either leaves the
    // slot's earlier sound in place. A format refused further down has already cost the slot that
    // sound.
    if (!plat::ReadWholeFile(path, &bytes)) {
        ReportFileFault(path, "cannot be opened; this sound stays silent");
        return -1;
    }
    WaveInfo wave;
    const u8* data = reinterpret_cast<const u8*>(bytes.data());
    if (!ParseWave(data, bytes.size(), &wave)) {
        ReportFileFault(path, "is not a wave file this program can play");
        return -1;
    }
    Slot& s = slots[slot];
    s.loaded = 1;  // before the buffer exists: a failed buffer keeps the slot taken
    if (s.buffer) {
        plat::SoundStop(s.buffer);
        plat::SoundDestroy(s.buffer);
        s.buffer = 0;
    }
    // The buffer takes the file's channels, rate and sample size; a block
    // alignment that does not match them is a format no buffer can take.
    plat::PcmFormat format{wave.channels, wave.bitsPerSample, static_cast<int>(wave.sampleRate)};
    // The rate must fit the int field of the format. For 16-bit stereo the alignment must be 2 *
    // (16 / 8) = 4 bytes.
    if (wave.sampleRate > 0x7FFFFFFF ||
        wave.blockAlign != wave.channels * (wave.bitsPerSample / 8)) {
        ReportFileFault(path, "has a sample format this program cannot play");
        return -1;
    }
    std::string label = std::to_string(slot);
    s.buffer = plat::SoundCreate(format, data + wave.dataOffset, wave.dataSize, label.c_str());
    return s.buffer ? slot : -1;
}

int CSoundManager::SetVolume(int slot, int volume) {
    if (!ValidSlot(slot) || !slots[slot].buffer) return 1;
    // The division turns the master volume back into a level of 0..100 before scaling. With
    // masterVolume -2000 and volume 80 this is 80 * 80 - 10000 = -3600; with masterVolume -10000
    // the product is 0, so any volume gives -10000.
    int v = ((masterVolume + 10000) / 100) * volume - 10000;
    if (v < plat::kVolumeMin) v = plat::kVolumeMin;
    if (v > plat::kVolumeMax) v = plat::kVolumeMax;
    return plat::SoundSetVolume(slots[slot].buffer, v) ? 1 : 0;
}

int CSoundManager::Play(int slot, u32 playFlags, int volume) {
    if (!ValidSlot(slot) || !slots[slot].buffer) return 1;
    // Set before the start so that the sound does not begin at the slot's previous volume. The
    // result is ignored; only SoundPlay decides what Play returns.
    SetVolume(slot, volume);
    return plat::SoundPlay(slots[slot].buffer, (playFlags & kSoundPlayLooping) != 0) ? 1 : 0;
}

int CSoundManager::Stop(int slot) {
    if (ValidSlot(slot) && slots[slot].buffer) plat::SoundStop(slots[slot].buffer);
    return 1;
}

void CSoundManager::StopAll() {
    for (int i = 0; i < kSoundSlotCount; ++i) Stop(i);
}

int CSoundManager::Release(int slot) {
    if (!ValidSlot(slot)) return 1;
    Stop(slot);
    if (slots[slot].buffer) {
        plat::SoundDestroy(slots[slot].buffer);
        // The zeroed handle makes a second Release harmless, which SoundShutdown relies on when it
        // calls ReleaseAll and then Shutdown.
        slots[slot].buffer = 0;
    }
    return 1;
}

void CSoundManager::ReleaseAll() {
    for (int i = 0; i < kSoundSlotCount; ++i) Release(i);
}

// Buffers go before the device that plays them is closed.
void CSoundManager::Shutdown() {
    StopAll();
    ReleaseAll();
    if (device) plat::AudioClose();
    device = false;
}
