// The bytes the library puts on the wire and how it reads answers, checked
// against a peer driven by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "authlink/AuthLink.h"
#include "tests/authlink/peers.h"

namespace {

using authtest::Le32;
using authtest::RawPeer;
using authtest::Response;
using Bytes = std::vector<std::uint8_t>;

// Le32 sends this as 41 4C 4E 4B, the bytes the handshake test expects. Client and server both
// send the same word.
constexpr std::uint32_t kWord = 0x4B4E4C41;

class WireTest : public ::testing::Test {
  protected:
    void SetUp() override { authtest::ResetHost(); }
    // Connects, checks the handshake frame and answers it.
    void Connect(CAuthLink& link, std::int32_t expectedSeq, bool checksum = true) {
        // ConnectServer blocks until the handshake is answered, so it runs on a second thread
        // while this one plays the server. The future waits for that thread when destroyed, even
        // if an assertion leaves early.
        auto done = std::async(std::launch::async, [&] { return link.ConnectServer(); });
        ASSERT_TRUE(peer.Accept());
        Bytes hs = peer.ReadFrame();
        // Four header bytes plus type, sequence number and word make 16; the checksum brings it to
        // 20.
        ASSERT_EQ(hs.size(), checksum ? 20u : 16u);
        EXPECT_EQ(authtest::Rd32(hs.data() + 8), std::uint32_t(expectedSeq));
        peer.Write(Response(0, expectedSeq, Le32(kWord)));
        EXPECT_EQ(done.get(), 1);
    }
    authtest::WorkFolder folder;
    RawPeer peer;
};

// One security type with the header and checksum presence it must produce in the client's frames.
struct FrameCase {
    std::uint16_t securityType;
    Bytes handshakeHeader;
    bool checksum;
};

class HandshakeBytes : public WireTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(HandshakeBytes, HandshakeAndLoginAreByteExact) {
    const FrameCase& c = GetParam();
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port(), 2000, 2000, c.securityType);
    ASSERT_EQ(link.Create(&info), 1);

    auto connected = std::async(std::launch::async, [&] { return link.ConnectServer(); });
    ASSERT_TRUE(peer.Accept());
    Bytes hs = peer.ReadFrame();
    Bytes expected = c.handshakeHeader;
    // Type 0, sequence number 1 and the handshake word, each little-endian.
    for (std::uint8_t b : {0, 0, 0, 0, 1, 0, 0, 0, 0x41, 0x4C, 0x4E, 0x4B}) expected.push_back(b);
    // 1 + 0x41 + 0x4C + 0x4E + 0x4B = 295
    if (c.checksum)
        for (std::uint8_t b : {0x27, 0x01, 0x00, 0x00}) expected.push_back(b);
    EXPECT_EQ(hs, expected);
    peer.Write(Response(0, 1, Le32(kWord), c.checksum));
    EXPECT_EQ(connected.get(), 1);

    _DB_LOGIN_INFO record = authtest::LoginRecord("alice", "secret");
    auto login = std::async(std::launch::async, [&] { return link.Login(&record); });
    Bytes frame = peer.ReadFrame();
    // The payload is 44 bytes (0x2C): type, sequence number and the 36-byte login record. Header
    // and checksum add 4 each, giving 52.
    ASSERT_EQ(frame.size(), c.checksum ? 52u : 48u);
    EXPECT_EQ(frame[0], 0x2C);
    EXPECT_EQ(frame[1], 0x00);
    EXPECT_EQ(frame[2], c.handshakeHeader[2]);
    EXPECT_EQ(frame[3], 0x00);
    EXPECT_EQ(authtest::Rd32(frame.data() + 4), 105u);
    EXPECT_EQ(authtest::Rd32(frame.data() + 8), 2u);
    // The record travels as it lies in memory, so a change to its layout changes the protocol.
    EXPECT_EQ(0, std::memcmp(frame.data() + 12, &record, sizeof(record)));
    if (c.checksum) {
        std::int32_t sum = 0;
        // Bytes 4 to 47 are the payload; the header is not part of the sum.
        for (int i = 4; i < 48; ++i) sum += std::int8_t(frame[i]);
        EXPECT_EQ(std::int32_t(authtest::Rd32(frame.data() + 48)), sum);
    }
    peer.Write(Response(105, 2, Le32(4711), c.checksum));
    EXPECT_EQ(login.get(), 4711);
}

// In byte 2 of the header the checksum flag is 4 and the remaining 2 marks a request, so type 1
// gives 6 and type 0 gives 2. Answers built by Response use kind 3 instead.
INSTANTIATE_TEST_SUITE_P(SecurityTypes, HandshakeBytes,
                         ::testing::Values(FrameCase{1, {0x0C, 0x00, 0x06, 0x00}, true},
                                           FrameCase{0, {0x0C, 0x00, 0x02, 0x00}, false}));

TEST_F(WireTest, ChecksumOfAnswerIsCheckedOnlyWhenItsFlagIsSet) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port());
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);
    _DB_LOGIN_INFO record = authtest::LoginRecord("alice", "secret");
    auto login = std::async(std::launch::async, [&] { return link.Login(&record); });
    peer.ReadFrame();
    // Security type 1 on our side; the answer has bit 2 clear and no checksum.
    peer.Write(Response(105, 2, Le32(77), false));
    EXPECT_EQ(login.get(), 77);
}

TEST_F(WireTest, GetMemberNumSendsTwelveCharactersWithoutNulAndRefusesThirteen) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port());
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);

    char thirteen[] = "abcdefghijklm";
    // The refusal happens before anything is sent, which is why the peer must stay quiet.
    EXPECT_EQ(link.GetMemberNum(thirteen), -1);
    EXPECT_TRUE(peer.Quiet(100));

    char twelve[] = "abcdefghijkl";
    auto num = std::async(std::launch::async, [&] { return link.GetMemberNum(twelve); });
    Bytes frame = peer.ReadFrame();
    // Header 4, then type and sequence number 8 plus 12 name bytes, then checksum 4. There is no
    // room for a terminator.
    ASSERT_EQ(frame.size(), 4u + 20u + 4u);
    EXPECT_EQ(frame[0], 20);
    EXPECT_EQ(authtest::Rd32(frame.data() + 4), 100u);
    // The refused name did not count: this is request 2.
    EXPECT_EQ(authtest::Rd32(frame.data() + 8), 2u);
    EXPECT_EQ(0, std::memcmp(frame.data() + 12, "abcdefghijkl", 12));
    peer.Write(Response(100, 2, Le32(3)));
    EXPECT_EQ(num.get(), 3);
}

TEST_F(WireTest, GetMemberInfoFillsTheRecordOrLeavesMinusOne) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port(), 300);
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);

    _DB_GET_MEMBER_INFO in{};
    _DB_MEMBER_INFO out;
    // A recognizable fill shows which bytes the library writes when the request fails.
    std::memset(&out, 0x5A, sizeof(out));
    // No answer: 0, the first i32 is -1 and the rest untouched.
    EXPECT_EQ(link.GetMemberInfo(&in, &out), 0);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.data[0], 0x5A);
    // Takes request 2 out of the stream, so that the next ReadFrame returns request 3.
    peer.ReadFrame();

    // An answer of exactly 280 payload bytes fills the whole record. The
    // first request's answer never came, so this one waits for its gate:
    // the late answer to request 2 opens it and is ignored.
    Bytes body(272);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = std::uint8_t(i);
    auto got = std::async(std::launch::async, [&] { return link.GetMemberInfo(&in, &out); });
    // The 0xEE body would show up in the final comparison if this late answer were taken for the
    // new one.
    peer.Write(Response(103, 2, Bytes(272, 0xEE)));
    Bytes frame = peer.ReadFrame();
    ASSERT_EQ(authtest::Rd32(frame.data() + 8), 3u);
    peer.Write(Response(103, 3, body));
    EXPECT_EQ(got.get(), 1);
    EXPECT_EQ(0, std::memcmp(&out, body.data(), 272));
}

// The counter belongs to the link object and Close does not reset it. The handshake uses up a
// number too, so the second one carries 2.
TEST_F(WireTest, SequenceNumbersContinueAcrossCloseAndReconnect) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port());
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);
    link.Close();
    link.Close();
    Connect(link, 2);
}

TEST_F(WireTest, ResultTypesReadTheirBodies) {
    struct Case {
        std::uint32_t type;
        std::function<int(CAuthLink&)> call;
    };
    _DB_MEMBER_INFO member{};
    _DB_SET_MEMBER_INFO set{};
    _DB_CHANGE_PW_INFO pw{};
    std::vector<Case> cases = {
        {102, [&](CAuthLink& l) { return l.AddMember(&member); }},
        {116, [&](CAuthLink& l) { return l.SetMemberInfo(&set); }},
        {108, [&](CAuthLink& l) { return l.ChangePw(&pw); }},
    };
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port());
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);
    // The handshake took number 1, so the three calls use 2, 3 and 4 and expect -202, -203 and
    // -204. Different results expose an answer delivered to the wrong call.
    std::int32_t seq = 1;
    for (const Case& c : cases) {
        ++seq;
        auto r = std::async(std::launch::async, [&] { return c.call(link); });
        Bytes frame = peer.ReadFrame();
        ASSERT_GE(frame.size(), 12u);
        EXPECT_EQ(authtest::Rd32(frame.data() + 4), c.type);
        peer.Write(Response(c.type, seq, Le32(std::uint32_t(-200 - seq))));
        EXPECT_EQ(r.get(), -200 - seq) << c.type;
    }
}

// The sequence number is the right one, so only the type keeps this answer from being accepted;
// the login then runs into its 300-ms time-out.
TEST_F(WireTest, UnknownTypeIsLoggedAndAnswersNothing) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port(), 300);
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);
    _DB_LOGIN_INFO record = authtest::LoginRecord("alice", "secret");
    auto login = std::async(std::launch::async, [&] { return link.Login(&record); });
    peer.ReadFrame();
    peer.Write(Response(999, 2, Le32(5)));
    EXPECT_EQ(login.get(), -1);
    EXPECT_NE(folder.ReadFile("authLink.log").find("error data type"), std::string::npos);
}

}  // namespace

namespace {

// A race between reading the answer and noticing the close, hence the repeated rounds. Each round
// takes two sequence numbers, 2 * round + 1 for the handshake and 2 * round + 2 for the login:
// round 3 uses 7 and 8.
TEST_F(WireTest, AnswerThatArrivesWithTheCloseIsStillHandled) {
    CAuthLink link;
    auto info = authtest::ExInfo(peer.Port(), 5000);
    ASSERT_EQ(link.Create(&info), 1);
    Connect(link, 1);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round) Connect(link, 2 * round + 1);
        _DB_LOGIN_INFO record = authtest::LoginRecord("alice", "secret");
        auto login = std::async(std::launch::async, [&] { return link.Login(&record); });
        // The request must be read before the close: closing a TCP socket with unread data resets
        // the connection, which could discard the answer.
        peer.ReadFrame();
        // The answer and the close in one go.
        peer.Write(Response(105, 2 * round + 2, Le32(900 + round)));
        peer.CloseConnection();
        EXPECT_EQ(login.get(), 900 + round);
        // The link has to be closed on this side too, or the next ConnectServer would return 0.
        link.Close();
    }
}

}  // namespace
