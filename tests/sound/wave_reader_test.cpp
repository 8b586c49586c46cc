/*
 * Checks ParseWave against small RIFF files built in memory. Le writes little-endian numbers,
 * Chunk puts a header before a body, Fmt builds the format chunk and Riff wraps the chunks in the
 * outer header. The tests compare the verdict and, for accepted files, where the samples lie or
 * what the format fields hold.
 */
#include "sound/wave_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Le(u32 v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + Le(static_cast<u32>(body.size()), 4) + body;
    // The size field leaves the pad out: "abc" is stored with size 3 but takes 8 + 3 + 1 = 12
    // bytes.
    if (pad && (body.size() & 1)) c.push_back('\0');
    return c;
}

std::string Fmt(u16 tag = 1, u16 channels = 1, u32 rate = 22050, u16 bits = 16, int size = 16) {
    std::string f = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) +
                    Le(channels * bits / 8, 2) + Le(bits, 2);
    if (size >= 18) f += Le(0, 2);
    // Sets the exact body length: 40 fills the rest with zeros, while 14 cuts off the last two
    // bytes, which hold bits.
    f.resize(static_cast<std::size_t>(size), '\0');
    return Chunk("fmt ", f);
}

std::string Riff(const std::string& chunks, const std::string& form = "WAVE") {
    // The RIFF size counts the form's 4 bytes but not the 8 bytes before it.
    return "RIFF" + Le(static_cast<u32>(4 + chunks.size()), 4) + form + chunks;
}

const std::string kSamples("\x01\x02\x03\x04", 4);

struct Case {
    const char* what;
    std::string file;
    bool ok;
    std::size_t offset = 0, size = 0;
};

TEST(WaveReader, ChunkRules) {
    std::string riffTooLong = Riff(Fmt() + Chunk("data", kSamples));
    riffTooLong.replace(4, 4, Le(100000, 4));
    // 12 bytes of RIFF header and 8 of chunk header leave only 10 of the 16 fmt bytes.
    std::string truncatedFmt = Riff(Fmt()).substr(0, 30);
    std::string pastEnd = Riff(Fmt() + Chunk("data", kSamples));
    // The data size field is at 12 + 24 + 4 = 40; it now claims 5 bytes where 4 remain.
    pastEnd.replace(40, 4, Le(5, 4));
    // With a 16-byte fmt the samples start at 12 + (8 + 16) + 8 = 44. A chunk in between moves
    // them by its header, body and pad: LIST by 8 + 16 = 24. Rejected files leave offset and size
    // at 0, which are not compared.
    const Case cases[] = {
        {"16-byte fmt", Riff(Fmt() + Chunk("data", kSamples)), true, 44, 4},
        {"18-byte fmt", Riff(Fmt(1, 2, 44100, 16, 18) + Chunk("data", kSamples)), true, 46, 4},
        {"LIST before data",
         Riff(Fmt() + Chunk("LIST", std::string("INFOISFT\4\0\0\0abc\0", 16)) +
              Chunk("data", kSamples)),
         true, 44 + 24, 4},
        {"odd chunk and its pad byte", Riff(Fmt() + Chunk("junk", "abc") + Chunk("data", kSamples)),
         true, 44 + 12, 4},
        {"odd data at the end without pad", Riff(Fmt() + Chunk("data", "abc", false)), true, 44, 3},
        {"zero-byte data", Riff(Fmt() + Chunk("data", "")), true, 44, 0},
        {"RIFF size past the end", riffTooLong, true, 44, 4},
        {"format tag 3", Riff(Fmt(3, 1, 22050, 32) + Chunk("data", kSamples)), false},
        {"extensible format", Riff(Fmt(0xFFFE, 2, 22050, 16, 40) + Chunk("data", kSamples)), false},
        {"RIFF that is not WAVE", Riff(Fmt() + Chunk("data", kSamples), "AVI "), false},
        {"no data chunk", Riff(Fmt() + Chunk("LIST", "INFO")), false},
        {"no fmt chunk", Riff(Chunk("data", kSamples)), false},
        {"data before fmt", Riff(Chunk("data", kSamples) + Fmt()), false},
        {"14-byte fmt", Riff(Fmt(1, 1, 22050, 16, 14) + Chunk("data", kSamples)), false},
        {"file ends inside fmt", truncatedFmt, false},
        {"data size past the end", pastEnd, false},
        {"huge data size", Riff(Fmt() + "data" + Le(0xFFFFFFFFu, 4) + kSamples), false},
        {"empty file", "", false},
        {"only RIFF", "RIFF", false},
        {"not RIFF", "RIFX" + Riff(Fmt() + Chunk("data", kSamples)).substr(4), false},
    };
    for (const Case& c : cases) {
        WaveInfo w;
        bool ok = ParseWave(reinterpret_cast<const u8*>(c.file.data()), c.file.size(), &w);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok && c.ok) {
            EXPECT_EQ(w.dataOffset, c.offset) << c.what;
            EXPECT_EQ(w.dataSize, c.size) << c.what;
            EXPECT_LE(w.dataOffset + w.dataSize, c.file.size()) << c.what;
        }
    }
}

TEST(WaveReader, ReadsTheFormatFields) {
    std::string f = Riff(Fmt(1, 2, 11025, 8, 18) + Chunk("data", kSamples));
    WaveInfo w;
    ASSERT_TRUE(ParseWave(reinterpret_cast<const u8*>(f.data()), f.size(), &w));
    EXPECT_EQ(w.formatTag, 1);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 11025u);
    // 11025 samples a second x 2 channels x 8 bits / 8 = 22050.
    EXPECT_EQ(w.bytesPerSecond, 22050u);
    EXPECT_EQ(w.blockAlign, 2);
    EXPECT_EQ(w.bitsPerSample, 8);
}

// A RIFF of another form first, then the wave: the wave is found.
TEST(WaveReader, SkipsAnotherRiffFormFirst) {
    // The first RIFF takes 12 + 10 = 22 bytes, so the samples lie at 22 + 44 = 66, counted from
    // the start of the buffer.
    std::string f = Riff(Chunk("junk", "xy"), "AVI ") + Riff(Fmt() + Chunk("data", kSamples));
    WaveInfo w;
    ASSERT_TRUE(ParseWave(reinterpret_cast<const u8*>(f.data()), f.size(), &w));
    EXPECT_EQ(w.dataSize, 4u);
    EXPECT_EQ(f.substr(w.dataOffset, 4), kSamples);
}

// Every prefix of a good file is read without going past its end.
TEST(WaveReader, EveryTruncationIsSafe) {
    std::string f = Riff(Fmt() + Chunk("LIST", "INFO") + Chunk("data", std::string(40, 'x')));
    for (std::size_t n = 0; n <= f.size(); ++n) {
        // A copy of exactly n bytes lets a memory checker notice a read past the prefix; a pointer
        // into f would still find valid bytes there.
        std::vector<u8> copy(f.begin(), f.begin() + static_cast<long>(n));
        WaveInfo w;
        bool ok = ParseWave(copy.data(), copy.size(), &w);
        // The data chunk comes last, so even the longest proper prefix lacks one of its 40 bytes
        // and must be rejected.
        EXPECT_EQ(ok, n == f.size()) << n;
    }
}

}  // namespace
