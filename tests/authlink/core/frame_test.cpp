// Checksums, the frame parser and the byte buffer.
#include <gtest/gtest.h>

#include <vector>

#include "authlink/_HEADER/_socket.h"

namespace {

using authlink::ComputeChecksum;
using authlink::FrameStatus;
using authlink::FrameView;
using authlink::ParseFrame;

// Checks the frame format from both sides. BuildFrame's output is compared byte by byte, while
// ParseFrame is fed by the local Frame helper, which works out header and checksum itself, so a
// mistake shared by builder and parser would still show. Both sides rest on ComputeChecksum, a sum
// over signed bytes. The remaining tests follow the byte buffer through growth and removal, and
// compare socket error texts.
TEST(Checksum, Vectors) {
    struct Case {
        std::vector<unsigned char> bytes;
        // Bytes count as signed, so 0x80 adds -128 rather than 128: {0x7F, 0x80} gives 127 - 128 =
        // -1.
        std::int32_t sum;
    } cases[] = {
        {{'a', 'b', 'c'}, 294}, {{0xFF, 0xFF}, -2}, {{}, 0}, {{0x80}, -128}, {{0x7F, 0x80}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeChecksum(c.bytes.data(), c.bytes.size()), c.sum);
    // The sum wraps in 32 bits: 2^25 bytes of 0x7F is 127 * 2^25 = 0xFE000000.
    std::vector<unsigned char> big(std::size_t(1) << 25, 0x7F);
    EXPECT_EQ(ComputeChecksum(big.data(), big.size()), std::int32_t(0xFE000000u));
}

TEST(Checksum, FrameCarriesItLittleEndian) {
    authlink::CByteBuffer out;
    const unsigned char payload[] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    // 4 header bytes, 8 payload bytes and 4 checksum bytes make 16.
    EXPECT_EQ(authlink::BuildFrame(payload, 8, 2, 1, &out), 16u);
    const unsigned char* f = out.Data();
    EXPECT_EQ(f[0], 8);
    // The third argument, 2, together with the checksum flag, 4.
    EXPECT_EQ(f[2], 6);
    // The sum is -1 + -1 = -2, or 0xFFFFFFFE, stored lowest byte first.
    EXPECT_EQ(f[12], 0xFE);
    EXPECT_EQ(f[13], 0xFF);
    EXPECT_EQ(f[14], 0xFF);
    EXPECT_EQ(f[15], 0xFF);
    // Security type bits above bit 0 travel in bits 3..15 of the flags.
    authlink::CByteBuffer plain;
    // Bit 0 is clear, so no checksum follows and the frame ends at 4 + 8 = 12 bytes. The other
    // bits move up two places: bit 1 lands on bit 3, giving 2 | 8 = 0x0A, while bit 14 would land
    // on bit 16 and drops out of the 16-bit field.
    authlink::BuildFrame(payload, 8, 2, 0x4002, &plain);
    EXPECT_EQ(plain.Held(), 12u);
    EXPECT_EQ(plain.Data()[2], 0x0A);
    EXPECT_EQ(plain.Data()[3], 0x00);
}

std::vector<unsigned char> Frame(std::uint16_t n, std::uint16_t flags, bool goodSum = true) {
    std::vector<unsigned char> f = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(flags),
                                    std::uint8_t(flags >> 8)};
    std::int32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        f.push_back(std::uint8_t(i * 37));
        sum += std::int8_t(std::uint8_t(i * 37));
    }
    if (flags & 4) {
        // One added to the sum makes a checksum that is wrong while the frame length stays right.
        std::uint32_t s = std::uint32_t(sum + (goodSum ? 0 : 1));
        for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(s >> (8 * i)));
    }
    return f;
}

// The limit covers the whole frame: 4088 + 8 = 4096 passes, 4089 + 8 does not. Refused cases hold
// just the 4 header bytes, so the parser has to decide from length and flags before any payload
// arrives.
TEST(ParseFrame, Cases) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t held;  // 0: all
        std::size_t limit;
        FrameStatus status;
        bool checksumOk;
        // For a refused frame, 0 means the total is not compared.
        std::uint32_t total;
    } cases[] = {
        {"header incomplete", Frame(12, 7), 3, 4096, FrameStatus::NeedMore, true, 0},
        {"payload incomplete", Frame(12, 7), 10, 4096, FrameStatus::NeedMore, true, 0},
        {"checksum incomplete", Frame(12, 7), 19, 4096, FrameStatus::NeedMore, true, 0},
        {"whole with checksum", Frame(12, 7), 0, 4096, FrameStatus::Whole, true, 20},
        {"whole without checksum", Frame(12, 3), 0, 4096, FrameStatus::Whole, true, 16},
        {"bad checksum", Frame(12, 7, false), 0, 4096, FrameStatus::Whole, false, 20},
        {"fits exactly", Frame(4088, 7), 0, 4096, FrameStatus::Whole, true, 4096},
        {"one byte too large", Frame(4089, 7), 4, 4096, FrameStatus::Refused, true, 4097},
        {"no room for type and sequence", Frame(7, 3), 4, 4096, FrameStatus::Refused, true, 11},
        {"empty payload", Frame(0, 7), 4, 4096, FrameStatus::Refused, true, 8},
        {"huge length", Frame(0xFFFF, 7), 4, 4096, FrameStatus::Refused, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameView v;
        std::size_t held = c.held ? c.held : c.bytes.size();
        EXPECT_EQ(ParseFrame(c.bytes.data(), held, c.limit, &v), c.status);
        if (c.status == FrameStatus::Whole) {
            EXPECT_EQ(v.checksumOk, c.checksumOk);
            EXPECT_EQ(v.total, c.total);
        }
        if (c.status == FrameStatus::Refused && c.total) {
            EXPECT_EQ(v.total, c.total);
        }
    }
}

TEST(ByteBuffer, GrowsByWholeBlocksAndKeepsItsBytes) {
    authlink::CByteBuffer b;
    // Sets the block size: 8 bytes fit in one block of 10, 13 need two.
    b.Resize(10);
    b.Append("abcdefgh", 8);
    EXPECT_EQ(b.Capacity(), 10u);
    b.Append("ijklm", 5);
    EXPECT_EQ(b.Capacity(), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), b.Held()), "abcdefghijklm");
    char two[2];
    EXPECT_EQ(b.Read(two, 2), 2u);
    // Read already removed 2 of the 13 bytes, and asking for too many is cut to the 11 left.
    EXPECT_EQ(b.Consume(100), 11u);
    EXPECT_EQ(b.Held(), 0u);
    // A block size of 0 would never grow: it becomes 4.
    b.Resize(0);
    b.Append("xyz12", 5);
    EXPECT_EQ(b.Capacity(), 8u);
}

TEST(WsaErrorText, KnownAndUnknownCodes) {
    EXPECT_EQ(authlink::GetWsaErrorText(10061), "Connection refused.");
    EXPECT_EQ(authlink::GetWsaErrorText(-1), "test mode");
    EXPECT_EQ(authlink::GetWsaErrorText(12345), "Unknown Error(12345)");
    EXPECT_EQ(authlink::ErrnoText(ECONNREFUSED), "Connection refused.");
    EXPECT_EQ(authlink::ErrnoText(ECONNRESET), "Connection reset by peer.");
}

}  // namespace
