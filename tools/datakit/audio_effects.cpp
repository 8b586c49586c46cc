// The 88 sound effects under audio/, each a short synthesised PCM wave file
// named as the sound table names it (UTF-8 on disk).
#include <string>
#include <vector>

#include "platform/text.h"
#include "sound/sound_table.h"
#include "tools/datakit/audio_synth.h"
#include "tools/datakit/datakit.h"

namespace {

using synth::Mix;
using synth::Note;
using synth::NoteHz;
using synth::Wave;

// Builds the effects from layered tones and noise bursts and wraps them as mono wave files.
// WriteEffects walks the sound ids from 0 to kSoundCount - 1; Effect picks a family by id range,
// that family's function adds layers to a fresh Mix, and WaveFile puts a header on the finished
// samples. No state is carried from one effect to the next, so a sound depends on its id alone.
// The ids are literal numbers here and must stay in step with the order of the sound table. In the
// families that use a switch, the default branch takes the last id of the range.
constexpr int kMajor[4] = {0, 4, 7, 12};  // a major arpeggio, in semitones
// Frequencies in Hz for the cross of ice, played in this order; the zigzag keeps the strikes from
// sounding like a scale.
constexpr double kIce[4] = {2500, 3300, 2900, 3700};

// Handles ids 0 to 5. Layers that give no start begin together, and fields left out take the
// layer's defaults. Designated initialisers must follow the order in which the fields are
// declared, so a new field cannot be slotted in just anywhere.
void Weapon(Mix& m, int id) {
    switch (id) {
        case 0:  // hand: a soft thump
            m.Add({.dur = 0.14, .f0 = 150, .f1 = 60, .decay = 22});
            m.Add(
                {.dur = 0.05, .f0 = 900, .f1 = 200, .amp = 0.5, .wave = Wave::Noise, .decay = 40});
            break;
        case 1:  // sword: a swish and a ring
            m.Add({.dur = 0.18, .f0 = 6000, .f1 = 1500, .wave = Wave::Noise, .attack = 0.03});
            // The ring starts at 0.08 s, while the 0.18 s swish is still sounding, so the two
            // overlap. Its partials, 2400 and 3610 Hz, are slightly off a 2:3 ratio, which gives a
            // metallic rather than a musical tone.
            m.Add({.start = 0.08, .dur = 0.3, .f0 = 2400, .amp = 0.3, .decay = 12});
            m.Add({.start = 0.08, .dur = 0.3, .f0 = 3610, .amp = 0.15, .decay = 16});
            break;
        case 2:  // arrow: a rising whoosh
            m.Add({.dur = 0.26,
                   .f0 = 1500,
                   .f1 = 5000,
                   .amp = 0.8,
                   .wave = Wave::Noise,
                   .attack = 0.1,
                   .decay = 6});
            m.Add({.dur = 0.2, .f0 = 900, .f1 = 1300, .amp = 0.1, .wave = Wave::Triangle});
            break;
        case 3:  // axe: a heavy blow
            m.Add({.dur = 0.22, .f0 = 95, .f1 = 50, .decay = 14});
            m.Add(
                {.dur = 0.1, .f0 = 2000, .f1 = 300, .amp = 0.6, .wave = Wave::Noise, .decay = 25});
            m.Add({.start = 0.02, .dur = 0.22, .f0 = 1210, .amp = 0.2, .decay = 18});
            break;
        case 4:  // staff: a wooden knock
            m.Add({.dur = 0.1, .f0 = 330, .f1 = 280, .wave = Wave::Triangle, .decay = 30});
            m.Add({.dur = 0.08, .f0 = 660, .amp = 0.3, .decay = 40});
            break;
        default:  // spear: a quick thrust
            m.Add({.dur = 0.15, .f0 = 3000, .f1 = 800, .wave = Wave::Noise, .attack = 0.02});
            m.Add({.start = 0.05, .dur = 0.1, .f0 = 500, .f1 = 200, .amp = 0.3, .decay = 20});
            break;
    }
}

// Handles ids 14 to 19; the healing sound in the default branch is 19.
void Ambient(Mix& m, int id) {
    switch (id) {
        case 14:  // owl: two hoots
            for (double t : {0.0, 0.42})
                m.Add({.start = t,
                       .dur = 0.28,
                       .f0 = 420,
                       .f1 = 385,
                       .attack = 0.05,
                       .decay = 3,
                       .vibHz = 5,
                       .vibDepth = 0.01});
            break;
        case 15:  // bird: chirps
            // The chirps start at 2800, 2950, 3100 and 3250 Hz and all climb to 4200. The last
            // ends at 0.33 s, before the falling note at 0.4. The .0 in 2800.0 matters: an int
            // computed from k would be a narrowing conversion inside the braces and would not
            // compile.
            for (int k = 0; k < 4; ++k)
                m.Add({.start = 0.09 * k, .dur = 0.06, .f0 = 2800.0 + 150 * k, .f1 = 4200});
            m.Add({.start = 0.4, .dur = 0.12, .f0 = 3600, .f1 = 2500});
            break;
        case 16:  // a distant cry
            m.Add({.dur = 0.5,
                   .f0 = 900,
                   .f1 = 1300,
                   .wave = Wave::Triangle,
                   .attack = 0.05,
                   .decay = 3,
                   .vibHz = 9,
                   .vibDepth = 0.04});
            m.Add({.dur = 0.4, .f0 = 3000, .amp = 0.15, .wave = Wave::Noise, .decay = 6});
            break;
        case 17:  // coins
            for (int k = 0; k < 3; ++k) {
                // The correction on the last coin gives notes 100, 103 and 101, so the pitch goes
                // up and then partly back instead of climbing steadily. The second layer, at 2.7
                // times the frequency, is deliberately not a whole multiple, for a metallic
                // jingle.
                double f = NoteHz(100 + 3 * k - (k == 2 ? 5 : 0));
                m.Add({.start = 0.07 * k, .dur = 0.25, .f0 = f, .decay = 18});
                m.Add({.start = 0.07 * k, .dur = 0.15, .f0 = f * 2.7, .amp = 0.3, .decay = 30});
            }
            break;
        case 18:  // footstep
            m.Add({.dur = 0.08, .f0 = 500, .f1 = 150, .wave = Wave::Noise, .decay = 35});
            m.Add({.dur = 0.06, .f0 = 85, .amp = 0.5, .decay = 40});
            break;
        default:  // healing: a rising arpeggio
            for (int k = 0; k < 4; ++k)
                m.Add({.start = 0.08 * k,
                       .dur = 0.3,
                       .f0 = NoteHz(72 + kMajor[k]),
                       .amp = 0.6,
                       .attack = 0.01,
                       .decay = 6,
                       .vibHz = 6,
                       .vibDepth = 0.004});
            break;
    }
}

// Handles ids 6 to 13: four hits, then four deaths. Both halves index kVoice in the same order, so
// hit 7 and death 11 share the 160 Hz voice. An id outside the range would read beyond the table.
void Character(Mix& m, int id) {
    static const double kVoice[4] = {220, 160, 262, 190};
    if (id < 10) {  // hit: a short grunt
        double f = kVoice[id - 6];
        m.Add({.dur = 0.18,
               .f0 = f,
               .f1 = f * 0.7,
               .wave = Wave::Soft,
               .attack = 0.01,
               .decay = 10,
               .vibHz = 30,
               .vibDepth = 0.03});
        m.Add({.dur = 0.06, .f0 = 1200, .amp = 0.4, .wave = Wave::Noise, .decay = 30});
    } else {  // death: a falling moan
        // A death starts half as high again as the voice and falls to 0.4 of that: id 11 goes from
        // 240 Hz to 96 Hz.
        double f = kVoice[id - 10] * 1.5;
        m.Add({.dur = 0.7,
               .f0 = f,
               .f1 = f * 0.4,
               .wave = Wave::Soft,
               .attack = 0.02,
               .decay = 3,
               .vibHz = 6,
               .vibDepth = 0.03});
    }
}

// Handles ids 20 to 70, laid out as three runs of 17: all the attacks, then all the hits, then all
// the deaths. Id 45 is 25 past the base, so it is kind 8 in group 1, a hit. Changing the number of
// kinds means changing both 17s and the range in Effect.
void Monster(Mix& m, int id) {
    int kind = (id - 20) % 17;
    int group = (id - 20) / 17;  // 0 attack, 1 hit, 2 death
    // Only the growl uses this pitch, from 70 Hz for kind 0 to 262 Hz for kind 16. The other
    // groups derive their own frequencies from kind.
    double f = 70 + 12 * kind;
    if (group == 0) {  // a growl
        m.Add({.dur = 0.32,
               .f0 = f,
               .f1 = f * 1.3,
               .wave = Wave::Soft,
               .attack = 0.03,
               .decay = 4,
               .vibHz = 18.0 + kind,
               .vibDepth = 0.08});
        m.Add({.dur = 0.22,
               .f0 = 400.0 + 80 * kind,
               .amp = 0.4,
               .wave = Wave::Noise,
               .attack = 0.02,
               .decay = 8});
    } else if (group == 1) {  // a struck body
        // The thump starts lower as kind grows, yet still falls: kind 16 starts at 120 Hz, above
        // the end at 80. From kind 24 on it would be level or rise.
        m.Add({.dur = 0.12, .f0 = 200.0 - 5 * kind, .f1 = 80, .decay = 20});
        m.Add(
            {.dur = 0.06, .f0 = 1200.0 + 100 * kind, .amp = 0.5, .wave = Wave::Noise, .decay = 35});
        m.Add(
            {.dur = 0.1, .f0 = 300.0 + 25 * kind, .amp = 0.3, .wave = Wave::Triangle, .decay = 25});
    } else {  // a dying roar that falls away
        m.Add({.dur = 0.7,
               .f0 = 150.0 + 15 * kind,
               .f1 = 50.0 + 5 * kind,
               .wave = Wave::Soft,
               .attack = 0.02,
               .decay = 2.5,
               .vibHz = 7,
               .vibDepth = 0.06});
        m.Add({.dur = 0.5, .f0 = 300, .amp = 0.25, .wave = Wave::Noise, .decay = 4});
    }
}

// Handles ids 71 to 82; the exploding flame in the default branch is 82.
void Spell(Mix& m, int id) {
    switch (id) {
        case 71:  // fire strike
            m.Add({.dur = 0.5,
                   .f0 = 1500,
                   .f1 = 600,
                   .wave = Wave::Noise,
                   .attack = 0.03,
                   .decay = 4});
            m.Add({.dur = 0.5, .f0 = 110, .f1 = 70, .amp = 0.4, .decay = 4});
            break;
        case 72:  // hellfire
            m.Add({.dur = 0.8,
                   .f0 = 800,
                   .f1 = 300,
                   .wave = Wave::Noise,
                   .attack = 0.08,
                   .decay = 2});
            m.Add({.dur = 0.8, .f0 = 55, .amp = 0.4, .wave = Wave::Triangle, .decay = 2});
            break;
        case 73:  // flame
            m.Add({.dur = 0.6,
                   .f0 = 2500,
                   .f1 = 900,
                   .wave = Wave::Noise,
                   .attack = 0.1,
                   .decay = 3});
            break;
        case 74:  // ice bullet
            m.Add({.dur = 0.15, .f0 = 3000, .f1 = 1800, .decay = 8});
            m.Add({.start = 0.1, .dur = 0.2, .f0 = 4200, .amp = 0.4, .decay = 20});
            m.Add({.start = 0.16, .dur = 0.2, .f0 = 5000, .amp = 0.3, .decay = 20});
            break;
        case 75:  // cross of ice
            for (int k = 0; k < 4; ++k)
                m.Add({.start = 0.06 * k, .dur = 0.25, .f0 = kIce[k], .amp = 0.6, .decay = 15});
            m.Add({.dur = 0.25, .f0 = 6000, .amp = 0.2, .wave = Wave::Noise, .decay = 8});
            break;
        case 76:  // water and rock: bubbles over a low rumble
            // Multiplying by 5 modulo 6 shuffles the steps into 0, 5, 4, 3, 2, 1, so the bubbles
            // start at 400, 850, 760, 670, 580 and 490 Hz. Each lasts 0.05 s and the next begins
            // as it ends.
            for (int k = 0; k < 6; ++k)
                m.Add(
                    {.start = 0.05 * k, .dur = 0.05, .f0 = 400.0 + 90 * ((k * 5) % 6), .f1 = 900});
            m.Add({.dur = 0.35, .f0 = 70, .amp = 0.5, .decay = 6});
            break;
        case 77:  // wind bullet
            m.Add({.dur = 0.25, .f0 = 800, .f1 = 3500, .wave = Wave::Noise, .attack = 0.15});
            // Picks up at the time and frequency where the first gust stops, 0.25 s and 3500 Hz,
            // so the two read as one rise and fall.
            m.Add({.start = 0.25,
                   .dur = 0.2,
                   .f0 = 3500,
                   .f1 = 900,
                   .wave = Wave::Noise,
                   .decay = 6});
            break;
        case 78:  // twin palms
            for (double t : {0.0, 0.12}) {
                m.Add({.start = t, .dur = 0.12, .f0 = 160, .f1 = 70, .decay = 20});
                m.Add({.start = t, .dur = 0.05, .f0 = 1000, .amp = 0.5, .wave = Wave::Noise});
            }
            break;
        case 79:  // whirlwind
            m.Add({.dur = 0.8,
                   .f0 = 600,
                   .f1 = 2000,
                   .wave = Wave::Noise,
                   .attack = 0.2,
                   .decay = 1.5});
            m.Add({.dur = 0.8,
                   .f0 = 300,
                   .f1 = 600,
                   .amp = 0.2,
                   .wave = Wave::Triangle,
                   .attack = 0.1,
                   .decay = 2,
                   .vibHz = 4,
                   .vibDepth = 0.2});
            break;
        case 80:  // healing spell
            for (int k = 0; k < 4; ++k)
                m.Add({.start = 0.07 * k,
                       .dur = 0.4,
                       .f0 = NoteHz(67 + kMajor[k]),
                       .amp = 0.5,
                       .decay = 5});
            // Note 91 is an octave above the arpeggio's top note, 67 + 12 = 79, and comes in just
            // before it, at 0.2 s against 0.21, as a faint shimmer.
            m.Add({.start = 0.2, .dur = 0.4, .f0 = NoteHz(91), .amp = 0.1, .decay = 6});
            break;
        case 81:  // cure
            // Stops at three notes, 69, 73 and 76, leaving out the octave that the healing sounds
            // reach.
            for (int k = 0; k < 3; ++k)
                m.Add({.start = 0.09 * k,
                       .dur = 0.35,
                       .f0 = NoteHz(69 + kMajor[k]),
                       .amp = 0.5,
                       .wave = Wave::Triangle,
                       .attack = 0.02,
                       .decay = 5,
                       .vibHz = 5,
                       .vibDepth = 0.006});
            break;
        default:  // exploding flame
            m.Add({.dur = 0.9, .f0 = 3000, .f1 = 200, .wave = Wave::Noise, .decay = 4});
            m.Add({.dur = 0.8, .f0 = 60, .f1 = 35, .amp = 0.6, .decay = 4});
            break;
    }
}

// Handles ids 83 to 87. Cancel and choice mirror each other: cancel drops seven semitones, from 76
// to 69, and choice climbs seven, from 72 to 79.
void Interface(Mix& m, int id) {
    switch (id) {
        case 83:  // press
            m.Add({.dur = 0.035, .f0 = 1200, .decay = 60});
            m.Add({.dur = 0.025, .f0 = 2400, .amp = 0.3, .decay = 80});
            break;
        case 84:  // equip: a clink
            m.Add({.dur = 0.15, .f0 = 1800, .amp = 0.6, .decay = 25});
            m.Add({.dur = 0.15, .f0 = 2710, .amp = 0.3, .decay = 30});
            m.Add({.start = 0.05, .dur = 0.2, .f0 = 2200, .amp = 0.6, .decay = 20});
            break;
        case 85:  // cancel: falling
            m.Add({.dur = 0.08, .f0 = NoteHz(76), .wave = Wave::Triangle, .decay = 10});
            m.Add({.start = 0.08,
                   .dur = 0.12,
                   .f0 = NoteHz(69),
                   .wave = Wave::Triangle,
                   .decay = 10});
            break;
        case 86:  // choice: rising
            m.Add({.dur = 0.07, .f0 = NoteHz(72), .wave = Wave::Triangle, .decay = 10});
            m.Add(
                {.start = 0.07, .dur = 0.1, .f0 = NoteHz(79), .wave = Wave::Triangle, .decay = 10});
            break;
        default:  // game start: an arpeggio into a chord
            for (int k = 0; k < 4; ++k) {
                int note = 72 + kMajor[k];
                // Later notes are shortened by exactly their delay, so all four end together at
                // 0.7 s; the last starts at 0.24 and lasts 0.46. That is what turns the arpeggio
                // into a held chord.
                m.Add({.start = 0.08 * k,
                       .dur = 0.7 - 0.08 * k,
                       .f0 = NoteHz(note),
                       .amp = 0.4,
                       .attack = 0.01,
                       .decay = 3});
            }
            break;
    }
}

// The tests run in ascending order and each relies on the ones before it, so a family is given
// only ids from its own range. The family functions do not check this themselves.
std::vector<i16> Effect(int id) {
    // The seed comes from the id alone, so it is the same on each run and differs between effects.
    // Id 0 gives 17 and id 1 gives 7936.
    Mix m(static_cast<u32>(id) * 7919u + 17u);
    if (id < 6) {
        Weapon(m, id);
    } else if (id < 14) {
        Character(m, id);
    } else if (id < 20) {
        Ambient(m, id);
    } else if (id < 71) {
        Monster(m, id);
    } else if (id < 83) {
        Spell(m, id);
    } else {
        Interface(m, id);
    }
    return m.Pcm16(0.6);
}

// A mono PCM wave file at the synthesiser's rate. The weapon sounds carry
// the 18-byte format chunk older tools wrote; the interface sounds are 8-bit.
std::vector<u8> WaveFile(const std::vector<i16>& pcm, int bits, int fmtSize) {
    datakit::Bytes data;
    for (i16 s : pcm) {
        if (bits == 8) {
            // Eight-bit wave samples are unsigned with silence at 128, unlike the signed 16-bit
            // ones. The shift keeps the high byte, so -32768 becomes 0, 0 becomes 128 and 32767
            // becomes 255.
            data.u8v(static_cast<unsigned>((s >> 8) + 128));
        } else {
            data.u16v(static_cast<u16>(s));
        }
    }
    datakit::Bytes w;
    const u32 dataSize = static_cast<u32>(data.data.size());
    // RIFF chunks start on even offsets, so an odd data size needs one filler byte. This can
    // happen only with 8-bit samples, since 16-bit data is always even.
    const u32 pad = dataSize & 1;
    w.raw("RIFF");
    // Counts everything after this field: the WAVE tag, both chunk headers with their contents,
    // and the filler. With 1001 eight-bit samples and a 16-byte format chunk it is 4 + 8 + 16 + 8
    // + 1001 + 1 = 1038, in a file of 1046 bytes.
    w.u32v(4 + 8 + fmtSize + 8 + dataSize + pad);
    w.raw("WAVE");
    w.raw("fmt ");
    w.u32v(fmtSize);
    // Format tag 1 is plain PCM; the second 1 is the channel count. With one channel, the byte
    // rate and the block size below need no channel factor.
    w.u16v(1);
    w.u16v(1);
    w.u32v(synth::kRate);
    w.u32v(synth::kRate * bits / 8);
    w.u16v(bits / 8);
    w.u16v(bits);
    // The longer format chunk ends with the size of its extension, here none. Without these two
    // bytes a reader would skip into the data tag and lose the samples.
    if (fmtSize == 18) w.u16v(0);
    w.raw("data");
    // The filler is left out of this size, though the RIFF size includes it; otherwise it would
    // play as an extra sample.
    w.u32v(dataSize);
    w.data.insert(w.data.end(), data.data.begin(), data.data.end());
    if (pad) w.u8v(0);
    return w.data;
}

// Stops at the first file that cannot be written and returns false; files written before it are
// left in place.
bool WriteEffects(const std::string& out) {
    for (int id = 0; id < kSoundCount; ++id) {
        // Sample width and header size follow the sound table's bases, while Effect uses literal
        // bounds. Moving a group in the table means updating both.
        int bits = id >= g_soundBaseInterface ? 8 : 16;
        int fmtSize = id < g_soundBaseCharHit ? 18 : 16;
        std::string name = plat::Cp949ToUtf8(SoundFileName(id));
        if (!datakit::WriteFile(out, "audio/" + name, WaveFile(Effect(id), bits, fmtSize)))
            return false;
    }
    return true;
}

}  // namespace

// The only use of WriteEffects, which is local to this file; without this line no effects would be
// written.
DATAKIT_WRITER(30, "sound effects", WriteEffects);
