// The background music under audio/: short synthesised loops (a melody on a
// pentatonic scale over bass and soft chords), encoded as MP3 with LAME.
#include <lame/lame.h>

#include <string>
#include <vector>

#include "tools/datakit/audio_synth.h"
#include "tools/datakit/datakit.h"

namespace {

using synth::Mix;
using synth::NoteHz;
using synth::Wave;

struct PieceSpec {
    const char8_t* name;
    int root;  // MIDI note of the key
    double bpm;
    bool minor;
    Wave lead;
    u32 seed;
};

// Renders four bars, one chord each. All random choices come from p.seed, so a piece is the same
// on each run; adding, dropping or reordering a next() call changes the whole melody after it.
std::vector<i16> Piece(const PieceSpec& p) {
    static const int kMajorScale[5] = {0, 2, 4, 7, 9};
    static const int kMinorScale[5] = {0, 3, 5, 7, 10};
    static const int kMajorChords[4] = {0, 9, 5, 7};   // I vi IV V
    static const int kMinorChords[4] = {0, 8, 3, 10};  // i VI III VII
    const int* scale = p.minor ? kMinorScale : kMajorScale;
    const int* chords = p.minor ? kMinorChords : kMajorChords;
    const double beat = 60.0 / p.bpm;
    constexpr int kBars = 4;
    Mix m(p.seed);
    u32 rng = p.seed;
    auto next = [&rng](int n) {
        rng = rng * 214013u + 2531011u;
        return static_cast<int>((rng >> 16) & 0x7FFF) % n;
    };
    int degree = 5;  // index into two octaves of the scale
    for (int bar = 0; bar < kBars; ++bar) {
        double t0 = bar * 4 * beat;
        int chord = p.root + chords[bar];
        // Only the vi of the major progression (bar 1) and the i of the minor one (bar 0) take a
        // minor third; the other chords are major.
        bool minorChord = p.minor ? (bar == 0) : (bar == 1);
        // Bass on each beat, chord held through the bar.
        for (int b = 0; b < 4; ++b)
            m.Add({.start = t0 + b * beat,
                   .dur = beat * 0.9,
                   .f0 = NoteHz(chord - 24 + (b == 2 ? 7 : 0)),
                   .amp = 0.5,
                   .wave = Wave::Triangle,
                   .attack = 0.01,
                   .decay = 2});
        for (int k : {0, minorChord ? 3 : 4, 7})
            m.Add({.start = t0,
                   .dur = 4 * beat,
                   .f0 = NoteHz(chord - 12 + k),
                   .amp = 0.12,
                   .attack = 0.3,
                   .decay = 0.3});
        // The melody: eighth notes walking the scale, some held or resting.
        for (int e = 0; e < 8; ++e) {
            // A step of -2 to 2 scale degrees, with the result held to 0..9 so that the octave and
            // scale lookups below stay in range.
            int move = next(5) - 2;
            degree = degree + move < 0 ? 0 : degree + move > 9 ? 9 : degree + move;
            // The walk has already moved, so a rest hides a step rather than cancelling it. It
            // also skips the length draw.
            if (next(6) == 0) continue;  // a rest
            int len = next(4) == 0 ? 2 : 1;
            // Degree 7 is the third scale note, one octave up: in major, root + 12 + 4.
            int note = p.root + 12 * (degree / 5) + scale[degree % 5];
            m.Add({.start = t0 + e * beat / 2,
                   .dur = len * beat / 2 * 0.95,
                   .f0 = NoteHz(note),
                   .amp = 0.45,
                   .wave = p.lead,
                   .attack = 0.01,
                   .decay = 2.5,
                   .vibHz = 5,
                   .vibDepth = 0.003});
        }
    }
    return m.Pcm16(0.5);
}

// Encodes mono samples at a constant 48 kbit/s. Returns false on any LAME error, and the encoder
// is closed on each path once it exists.
bool Mp3(const std::vector<i16>& pcm, std::vector<u8>* out) {
    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, synth::kRate);
    lame_set_out_samplerate(gf, synth::kRate);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, 48);
    lame_set_quality(gf, 5);
    // The tag frame would have to be filled in at the start of the file after encoding; this code
    // writes the stream straight through, so it is turned off.
    lame_set_bWriteVbrTag(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return false;
    }
    std::vector<short> in(pcm.begin(), pcm.end());
    // LAME's documented worst case for one call: 1.25 times the sample count plus 7200 bytes.
    std::vector<unsigned char> buf(in.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(gf, in.data(), in.data(), static_cast<int>(in.size()), buf.data(),
                               static_cast<int>(buf.size()));
    bool ok = n >= 0;
    // Copied out now because the flush reuses buf from its start.
    if (ok) out->assign(buf.begin(), buf.begin() + n);
    // LAME holds back samples until a frame is full; without the flush the end of the piece would
    // be lost.
    n = ok ? lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size())) : -1;
    ok = n >= 0;
    if (ok) out->insert(out->end(), buf.begin(), buf.begin() + n);
    lame_close(gf);
    return ok;
}

bool WriteMusic(const std::string& out) {
    static const PieceSpec kPieces[] = {
        {u8"opening.mp3", 62, 84, false, Wave::Soft, 11},
        {u8"char.mp3", 57, 72, false, Wave::Sine, 23},
        {u8"청비-배경음악.mp3", 60, 96, false, Wave::Triangle, 37},
        {u8"아수라-배경음악.mp3", 55, 88, true, Wave::Soft, 41},
        {u8"가루다-배경음악.mp3", 64, 104, false, Wave::Sine, 53},
        {u8"시바-배경음악.mp3", 59, 80, true, Wave::Triangle, 67},
    };
    for (const PieceSpec& p : kPieces) {
        std::vector<u8> mp3;
        if (!Mp3(Piece(p), &mp3)) return false;
        if (!datakit::WriteFile(out, "audio/" + datakit::Utf8(p.name), mp3)) return false;
    }
    return true;
}

}  // namespace

DATAKIT_WRITER(31, "music", WriteMusic);
