// The data kit's audio folder: every effect of the table as a short, distinct,
// unclipped PCM wave file under its UTF-8 name; the music as MP3; ten MIDI files.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sound/sound_table.h"
#include "sound/wave_reader.h"
#include "tests/support/support.h"

namespace {

std::string AudioFolder() {
    return testsupport::DatakitFolder() + "/audio/";
}

TEST(SampleAudio, EveryEffectIsAShortDistinctPcmWave) {
    // Holds the sample bytes of the effects checked so far, without their headers, so two files
    // that differ only in the header still count as the same sound.
    std::set<std::vector<u8>> seen;
    for (int id = 0; id < kSoundCount; ++id) {
        std::string name = plat::Cp949ToUtf8(SoundFileName(id));
        std::vector<u8> file = testsupport::ReadBytes(AudioFolder() + name);
        WaveInfo w;
        ASSERT_TRUE(ParseWave(file.data(), file.size(), &w)) << id << " " << name;
        EXPECT_EQ(w.channels, 1) << id;
        EXPECT_EQ(w.sampleRate, 22050u) << id;
        EXPECT_EQ(w.blockAlign, w.bitsPerSample / 8) << id;
        ASSERT_TRUE(w.bitsPerSample == 8 || w.bitsPerSample == 16) << id;
        // Size over blockAlign is the number of frames, and 22050 frames last one second.
        double seconds = static_cast<double>(w.dataSize) / w.blockAlign / w.sampleRate;
        EXPECT_GT(seconds, 0.03) << id;
        EXPECT_LT(seconds, 1.0) << id;
        int peak = 0;
        for (std::size_t i = 0; i < w.dataSize; i += w.blockAlign) {
            const u8* p = file.data() + w.dataOffset + i;
            // 8-bit samples are unsigned around 128 and are scaled to the 16-bit range: 200 gives
            // 72 * 256 = 18432. For 16-bit samples the cast brings back the sign: bytes 00 C0 make
            // 0xC000, which is -16384.
            int v = w.bitsPerSample == 8 ? (p[0] - 128) * 256 : static_cast<i16>(p[0] | p[1] << 8);
            peak = std::max(peak, std::abs(v));
        }
        // Loud enough to hear, well short of clipping.
        EXPECT_GT(peak, 12000) << id;
        EXPECT_LT(peak, 21000) << id;
        std::vector<u8> samples(file.begin() + static_cast<long>(w.dataOffset),
                                file.begin() + static_cast<long>(w.dataOffset + w.dataSize));
        // insert reports false in second when the same samples are already in the set.
        EXPECT_TRUE(seen.insert(samples).second) << id << " sounds like another effect";
    }
}

TEST(SampleAudio, MusicIsMp3AndMidiIsMidi) {
    // The u8 prefix fixes these names as UTF-8, the form the files have on disk.
    const char8_t* music[] = {u8"opening.mp3",         u8"char.mp3",
                              u8"청비-배경음악.mp3",   u8"아수라-배경음악.mp3",
                              u8"가루다-배경음악.mp3", u8"시바-배경음악.mp3"};
    for (const char8_t* m : music) {
        std::string name(reinterpret_cast<const char*>(m));
        std::vector<u8> f = testsupport::ReadBytes(AudioFolder() + name);
        ASSERT_GT(f.size(), 20000u) << name;
        EXPECT_EQ(f[0], 0xFF) << name;  // an MPEG audio frame header
        // The frame sync is 11 set bits: the whole first byte and the top three bits of the
        // second.
        EXPECT_EQ(f[1] & 0xE0, 0xE0) << name;
    }
    for (int n = 0; n < 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "MIDIFILE%d.MID", n);
        std::vector<u8> f = testsupport::ReadBytes(AudioFolder() + name);
        // A 14-byte MThd chunk and the 8-byte head of the first track make 22, so the reads below
        // stay in bounds.
        ASSERT_GE(f.size(), 22u) << name;
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "MThd") << name;
        EXPECT_EQ(std::string(f.begin() + 14, f.begin() + 18), "MTrk") << name;
    }
}

}  // namespace
