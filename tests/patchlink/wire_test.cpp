// The update library's frames held to fixed bytes: a peer inside the test
// reads what the library sends and answers with bytes written out by hand,
// checksums worked out by hand as well (the sum of the payload bytes taken
// as signed bytes), so a fault the library shares with the update server
// cannot hide.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "patchlink/PatchLink.h"
#include "tests/support/raw_peer.h"
#include "tests/support/support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const char* text) {
    return testsupport::HexBytes(text);
}

constexpr unsigned long kVersion = 2001121400;  // 0x7746B078: bytes 78 B0 46 77

// Handshake, type 200 (C8), sequence 1, the word 50 54 4C 4B:
// -56 + 1 + 80 + 84 + 76 + 75 = 260 = 0x104.
const char* const kHandshake = "0C 00 06 00  C8 00 00 00  01 00 00 00  50 54 4C 4B  04 01 00 00";
// Its answer: kind 3 with the checksum bit, the same payload.
const char* const kHandshakeReply =
    "0C 00 07 00  C8 00 00 00  01 00 00 00  50 54 4C 4B  04 01 00 00";

class WireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        old_ = buf;
        work_ = testsupport::TempDir();
        ASSERT_EQ(chdir(work_.c_str()), 0);
        ASSERT_TRUE(testsupport::WriteBytes(work_ + "/Update.ini",
                                            ":PATCHLINK\naddress\t127.0.0.1\nport\t" +
                                                std::to_string(peer_.Port()) +
                                                "\nconnect_timeout\t3000\nreply_timeout\t1500\n"
                                                "security_type\t1\n"));
        ASSERT_NO_FATAL_FAILURE(NewLink());
    }
    void TearDown() override {
        link_.reset();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    // A new library object: its requests are numbered from 1 again.
    void NewLink() {
        link_ = std::make_unique<CPatchLink>();
        _PATCHLINK_CREATE_INFO info{0, "velmora", "Update.ini", 0, 0};
        ASSERT_EQ(link_->Create(&info), 1);
    }
    // Runs the library's call beside the peer, which expects `request` and
    // answers with `reply` (nothing when it is empty); the call's result.
    template <typename Call>
    int Exchange(Call call, const Bytes& request, const std::vector<Bytes>& replies) {
        std::future<int> result = std::async(std::launch::async, call);
        EXPECT_EQ(peer_.ReadFrame(), request);
        for (const Bytes& r : replies) EXPECT_TRUE(peer_.Write(r));
        return result.get();
    }
    void Connect() {
        std::future<int> result =
            std::async(std::launch::async, [&] { return link_->ConnectServer(); });
        ASSERT_TRUE(peer_.Accept());
        EXPECT_EQ(peer_.ReadFrame(), Hex(kHandshake));
        EXPECT_TRUE(peer_.Write(Hex(kHandshakeReply)));
        ASSERT_EQ(result.get(), 1);
    }

    std::string old_, work_;
    testsupport::RawPeer peer_;
    std::unique_ptr<CPatchLink> link_;
};

// One session: the handshake, the version check, the file list and a chunk,
// each request and answer byte for byte.
TEST_F(WireTest, ASessionByteForByte) {
    ASSERT_NO_FATAL_FAILURE(Connect());

    // Version, type 201 (C9), sequence 2: -55 + 2 + 120 - 80 + 70 + 119 = 176.
    // The answer 1 (update needed): -55 + 2 + 1 = -52 = FF FF FF CC.
    EXPECT_EQ(Exchange([&] { return link_->IsUpdate(kVersion); },
                       Hex("0C 00 06 00  C9 00 00 00  02 00 00 00  78 B0 46 77  B0 00 00 00"),
                       {Hex("0C 00 07 00  C9 00 00 00  02 00 00 00  01 00 00 00  CC FF FF FF")}),
              1);

    // File list, type 202 (CA), sequence 3: -54 + 3 + 120 - 80 + 70 + 119 = 178.
    // The answer: result 0, 200 bytes in all, one file "data.lzf" of 200
    // bytes: -54 + 3 - 56 + 1 - 56 + 788 (the name's letters) = 626 = 0x272.
    _UPDATE_INFO info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(Exchange([&] { return link_->GetUpdateInfo(kVersion, &info); },
                       Hex("0C 00 06 00  CA 00 00 00  03 00 00 00  78 B0 46 77  B2 00 00 00"),
                       {Hex("28 00 07 00  CA 00 00 00  03 00 00 00  00 00 00 00  C8 00 00 00"
                            "  01 00 00 00  C8 00 00 00  64 61 74 61 2E 6C 7A 66"
                            "  00 00 00 00 00 00 00 00  72 02 00 00")}),
              0);
    EXPECT_EQ(info.totalBytes, 200u);
    ASSERT_EQ(info.fileCount, 1u);
    EXPECT_EQ(info.entries[0].size, 200u);
    EXPECT_STREQ(info.entries[0].name, "data.lzf");

    // Chunk, type 203 (CB), sequence 4: 4 bytes of "data.lzf" from offset
    // 128: -53 + 4 - 128 + 4 + 788 = 615 = 0x267. The answer: result 1,
    // length 4, FF 80 7F 01: -53 + 4 + 1 + 4 - 1 - 128 + 127 + 1 = -45.
    _UPDATE_GET_PACKET_INFO request{};
    request.offset = 128;
    request.length = 4;
    std::strcpy(request.name, "data.lzf");
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[4 + 11]);
    auto* packet = reinterpret_cast<_UPDATE_PACKET_INFO*>(buffer.get());
    EXPECT_EQ(Exchange([&] { return link_->GetFile(&request, packet); },
                       Hex("20 00 06 00  CB 00 00 00  04 00 00 00  80 00 00 00  04 00 00 00"
                           "  64 61 74 61 2E 6C 7A 66  00 00 00 00 00 00 00 00  67 02 00 00"),
                       {Hex("14 00 07 00  CB 00 00 00  04 00 00 00  01 00 00 00  04 00 00 00"
                            "  FF 80 7F 01  D3 FF FF FF")}),
              1);
    EXPECT_EQ(packet->offset, 128u);
    ASSERT_EQ(packet->length, 4u);
    EXPECT_EQ(Bytes(packet->data, packet->data + 4), Hex("FF 80 7F 01"));
}

// Answers the version check (sequence 2) can get, and what the library
// makes of each: only a response to this request with a sound checksum
// counts.
TEST_F(WireTest, OnlyTheAnswerToThisRequestWithItsChecksumCounts) {
    const Bytes request = Hex("0C 00 06 00  C9 00 00 00  02 00 00 00  78 B0 46 77  B0 00 00 00");
    // The right answer: 1, update needed.
    const Bytes answer = Hex("0C 00 07 00  C9 00 00 00  02 00 00 00  01 00 00 00  CC FF FF FF");
    struct Case {
        const char* what;
        std::vector<Bytes> replies;
        int want;
    } cases[] = {
        // An answer to the handshake's number, saying "current" (-55 + 1 + 0
        // = -54), comes first: it is skipped and the next one taken.
        {"stale sequence first",
         {Hex("0C 00 07 00  C9 00 00 00  01 00 00 00  00 00 00 00  CA FF FF FF"), answer},
         1},
        // A stale answer alone is no answer.
        {"stale sequence only",
         {Hex("0C 00 07 00  C9 00 00 00  01 00 00 00  00 00 00 00  CA FF FF FF")},
         -1},
        // The checksum of the same payload taken over unsigned bytes
        // (201 + 2 + 1 = 204) is refused and ends the connection.
        {"unsigned checksum",
         {Hex("0C 00 07 00  C9 00 00 00  02 00 00 00  01 00 00 00  CC 00 00 00")},
         -1},
        // Without the checksum bit no checksum follows, and none is asked for.
        {"no checksum", {Hex("0C 00 03 00  C9 00 00 00  02 00 00 00  01 00 00 00")}, 1},
        // A request echoed back (kind 2) is not an answer.
        {"kind 2",
         {Hex("0C 00 06 00  C9 00 00 00  02 00 00 00  00 00 00 00  CB FF FF FF"), answer},
         1},
        // An answer of another type with this number is not this answer.
        {"other type",
         {Hex("0C 00 07 00  CA 00 00 00  02 00 00 00  00 00 00 00  CC FF FF FF"), answer},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(NewLink());
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_EQ(Exchange([&] { return link_->IsUpdate(kVersion); }, request, c.replies), c.want);
    }
}

}  // namespace
