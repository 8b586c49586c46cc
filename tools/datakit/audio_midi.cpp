// Ten minimal standard MIDI files, audio/MIDIFILE0.MID to MIDIFILE9.MID: one
// track, one instrument, a short phrase each.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"

namespace {

// Appends the low `bytes` bytes of x, highest first, as MIDI requires: 500000 in three bytes
// becomes 07 A1 20.
void Be(std::vector<u8>* v, u32 x, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) v->push_back(static_cast<u8>((x >> (8 * i)) & 0xFF));
}

// Seven-bit groups are collected low first, then written high first with the top bit set on all
// but the last. 200 becomes 81 48; zero still yields one byte because the loop body runs before
// the test.
void VarLen(std::vector<u8>* v, u32 x) {
    u8 groups[5];
    int n = 0;
    do {
        groups[n++] = x & 0x7F;
        x >>= 7;
    } while (x);
    while (n--) v->push_back(static_cast<u8>(groups[n] | (n ? 0x80 : 0)));
}

std::vector<u8> MidiFile(int n) {
    static const int kPhrase[8] = {0, 2, 4, 7, 9, 7, 4, 2};
    std::vector<u8> track;
    VarLen(&track, 0);
    track.insert(track.end(), {0xFF, 0x51, 0x03});  // tempo
    // Microseconds per quarter note: 120 beats a minute for n = 0, about 88 for n = 9.
    Be(&track, 500000 + 20000 * static_cast<u32>(n), 3);
    VarLen(&track, 0);
    track.push_back(0xC0);
    track.push_back(static_cast<u8>(n * 8));  // instrument
    for (int i = 0; i < 8; ++i) {
        // n both transposes the phrase and rotates its starting point: n = 9, i = 0 gives 60 + 9 +
        // 2 = 71.
        u8 note = static_cast<u8>(60 + n + kPhrase[(i + n) % 8]);
        VarLen(&track, 0);
        track.insert(track.end(), {0x90, note, 0x50});
        VarLen(&track, 96);
        track.insert(track.end(), {0x80, note, 0x00});
    }
    VarLen(&track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<u8> f = {'M', 'T', 'h', 'd'};
    Be(&f, 6, 4);
    Be(&f, 0, 2);   // format 0
    Be(&f, 1, 2);   // one track
    Be(&f, 96, 2);  // ticks per quarter note
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    // The chunk length precedes the data, so the track has to be complete before this point.
    Be(&f, static_cast<u32>(track.size()), 4);
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

bool WriteMidi(const std::string& out) {
    for (int n = 0; n < 10; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "audio/MIDIFILE%d.MID", n);
        if (!datakit::WriteFile(out, name, MidiFile(n))) return false;
    }
    return true;
}

}  // namespace

DATAKIT_WRITER(32, "MIDI files", WriteMidi);
