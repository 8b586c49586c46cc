// The library against the login server peer: results, time-outs, cancel,
// closes, stale and malformed answers, segmentation.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "authlink/AuthLink.h"
#include "tests/authlink/peers.h"

namespace {

using authtest::Host;
using authtest::NowMs;

// The members are destroyed in reverse order: the link ends its connection while the server still
// runs, and the folder changes back last, after the library has stopped using it.
class ServerTest : public ::testing::Test {
  protected:
    // The recorder is global, so counts from an earlier test would otherwise spoil the exact
    // checks on closes.
    void SetUp() override { authtest::ResetHost(); }
    // Starts the server with switches and a library object connected to it.
    void Start(const std::vector<std::string>& switches, std::uint32_t returnTimeout = 2000,
               std::uint32_t sendTimeout = 2000, std::uint16_t securityType = 1) {
        // Can be called again within a test: the new server replaces the old one and Create points
        // the same link at the new port. Callers close the link first.
        server = std::make_unique<authtest::LoginServer>(switches, authtest::WriteAccounts(folder));
        ASSERT_GT(server->Port(), 0);
        auto info = authtest::ExInfo(server->Port(), returnTimeout, sendTimeout, securityType);
        ASSERT_EQ(link.Create(&info), 1);
    }
    int Login(const char* id, const char* pw) {
        _DB_LOGIN_INFO r = authtest::LoginRecord(id, pw);
        return link.Login(&r);
    }
    std::string Log() { return folder.ReadFile("authLink.log"); }
    bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }

    authtest::WorkFolder folder;
    std::unique_ptr<authtest::LoginServer> server;
    CAuthLink link;
};

// The first four results are the numbers in the accounts file; -109 for a wrong password and -107
// for an unknown id come from the server itself. Negative results thus stay distinct from the -1
// the library gives when no answer arrives.
TEST_F(ServerTest, LoginResultsArePassedOnUnchanged) {
    Start({});
    ASSERT_EQ(link.ConnectServer(), 1);
    struct Case {
        const char* id;
        const char* pw;
        int result;
    } cases[] = {
        {"alice", "secret", 1001}, {"bob", "hunter2", 2002}, {"frozen", "pw", -104},
        {"busy", "pw", -110},      {"alice", "wrong", -109}, {"nobody", "x", -107},
    };
    for (const Case& c : cases) EXPECT_EQ(Login(c.id, c.pw), c.result) << c.id;
    // Nothing secret reaches the log.
    EXPECT_FALSE(LogHas("secret"));
    EXPECT_FALSE(LogHas("hunter2"));
}

// Two time-outs are told apart by their lengths: the first login waits out the 300 ms for a reply,
// the second never gets past the 400 ms send wait. The lower limits sit 50 ms below those values.
// ConnectServer still succeeds because --no-reply leaves the handshake alone unless --on 0 is
// given.
TEST_F(ServerTest, NoAnswerGivesMinusOneAfterTheReplyTimeOutAndBlocksTheNextSend) {
    Start({"--no-reply"}, 300, 400);
    ASSERT_EQ(link.ConnectServer(), 1);
    long long t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    long long waited = NowMs() - t0;
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 2000);
    // The response gate stays closed: the next request fails in its send.
    t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_GE(NowMs() - t0, 350);
    // Close and a new connection clear it.
    link.Close();
    ASSERT_EQ(link.ConnectServer(), 1);
}

TEST_F(ServerTest, CancelFromAnotherThreadEndsTheWaitAtOnce) {
    Start({"--no-reply"}, 10000);
    ASSERT_EQ(link.ConnectServer(), 1);
    long long t0 = NowMs();
    auto login = std::async(std::launch::async, [&] { return Login("alice", "secret"); });
    // Gives the login time to be sent and start waiting, so that Cancel meets a wait in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    link.Cancel();
    EXPECT_EQ(login.get(), -1);
    // Far below the 10-second reply time-out, so only the cancel can have ended the wait.
    EXPECT_LT(NowMs() - t0, 3000);
}

TEST_F(ServerTest, ServerClosingDuringLoginGivesMinusOneAtOnceAndTheCloseEvent) {
    Start({"--close"}, 10000);
    ASSERT_EQ(link.ConnectServer(), 1);
    long long t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_LT(NowMs() - t0, 3000);
    // The close event may come after Login has returned, so allow it up to a second (100 times 10
    // ms).
    for (int i = 0; i < 100 && Host().closes == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Host().closes, 1);
    // Requests on the ended connection fail without waiting.
    t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_LT(NowMs() - t0, 1000);
}

// With pause 0 the second login starts about 300 ms in and is held at the gate until the late
// answer comes at 700 ms. With pause 900 it starts at about 1200 ms, when that answer is already
// in. The 3000-ms send time-out must outlast the first case's wait.
TEST_F(ServerTest, LateReplyNeitherAnswersNorEndsTheNextRequest) {
    // The first login's answer comes 700 ms late, after its 300-ms wait.
    for (int pause : {0, 900}) {
        SCOPED_TRACE(pause);
        authtest::ResetHost();
        // Runs before Start because Create is called again on the same object; in the first round
        // there is nothing to close yet.
        link.Close();
        Start({"--delay", "700", "--count", "1"}, 300, 3000);
        ASSERT_EQ(link.ConnectServer(), 1);
        EXPECT_EQ(Login("alice", "secret"), -1);
        // Either the next login is already waiting when the late answer comes,
        // or the late answer has been stored before the next login starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        EXPECT_EQ(Login("bob", "hunter2"), 2002);
        link.Close();
        server.reset();
    }
}

TEST_F(ServerTest, CloseBeforeConnectAndTwiceReturnsAtOnce) {
    Start({});
    link.Close();
    link.Close();
    ASSERT_EQ(link.ConnectServer(), 1);
    link.Close();
    link.Close();
    // Of the four Close calls only the one that ended a live connection notifies. The count is
    // read without waiting, so the notice has to be given before Close returns.
    EXPECT_EQ(Host().closes, 1);
    ASSERT_EQ(link.ConnectServer(), 1);
    EXPECT_EQ(Login("alice", "secret"), 1001);
}

TEST_F(ServerTest, ConnectWhileConnectedReturnsZeroAndKeepsTheConnection) {
    Start({});
    ASSERT_EQ(link.ConnectServer(), 1);
    // Zero here means that no new connection was made, not that the link is down, as the login
    // below shows.
    EXPECT_EQ(link.ConnectServer(), 0);
    EXPECT_EQ(Login("alice", "secret"), 1001);
}

TEST_F(ServerTest, BadChecksumIsLoggedAndDropsTheConnection) {
    Start({"--bad-checksum"}, 10000);
    ASSERT_EQ(link.ConnectServer(), 1);
    long long t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_LT(NowMs() - t0, 3000);
    std::string log = Log();
    // Size 12 is the payload of a login answer: type, sequence number and result, four bytes each.
    std::size_t checksum = log.find("checksum error(size:12,sum:");
    std::size_t recv = log.find("Error Recv Data");
    EXPECT_NE(checksum, std::string::npos) << log;
    EXPECT_NE(recv, std::string::npos);
    // The specific cause must be logged before the general receive error.
    EXPECT_LT(checksum, recv);
    EXPECT_NE(log.find("ip(127.0.0.1:" + std::to_string(server->Port()) + ")"), std::string::npos);
}

// The server's answers carry no checksum in both rounds, while security type 1 puts one on the
// requests and type 0 does not. Neither side's choice may bind the other.
TEST_F(ServerTest, AnswersWithoutChecksumAndRequestsWithoutChecksum) {
    for (std::uint16_t security : {1, 0}) {
        SCOPED_TRACE(security);
        link.Close();
        Start({"--checksum", "off"}, 2000, 2000, security);
        ASSERT_EQ(link.ConnectServer(), 1);
        EXPECT_EQ(Login("alice", "secret"), 1001);
    }
}

// The answer with the wrong number does not satisfy the first login, yet it counts as a response.
// The second login therefore goes out at once; with the gate closed it would use up the 5000-ms
// send time-out.
TEST_F(ServerTest, StaleSequenceIsIgnoredButOpensTheGate) {
    Start({"--wrong-seq", "--count", "1"}, 300, 5000);
    ASSERT_EQ(link.ConnectServer(), 1);
    EXPECT_EQ(Login("alice", "secret"), -1);
    long long t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), 1001);
    EXPECT_LT(NowMs() - t0, 2000);
}

// The counterpart of the stale sequence case: a frame of the wrong kind is not a response at all,
// so the second login fails after the 500-ms send time-out.
TEST_F(ServerTest, WrongKindIsIgnoredAndKeepsTheGateClosed) {
    Start({"--wrong-kind", "--count", "1"}, 300, 500);
    ASSERT_EQ(link.ConnectServer(), 1);
    EXPECT_EQ(Login("alice", "secret"), -1);
    long long t0 = NowMs();
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_GE(NowMs() - t0, 450);
}

// Frames may arrive in pieces or several at once, so the receiver has to find the boundaries from
// the lengths. The cases with --on 0 apply the same fault to the handshake answer instead of the
// login.
TEST_F(ServerTest, SegmentationDoesNotMatter) {
    struct Case {
        std::vector<std::string> switches;
    } cases[] = {
        {{"--two-frames"}},
        {{"--split"}},
        {{"--split", "--on", "0"}},
        {{"--two-frames", "--on", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches[0] + (c.switches.size() > 1 ? " handshake" : ""));
        link.Close();
        Start(c.switches, 3000);
        ASSERT_EQ(link.ConnectServer(), 1);
        EXPECT_EQ(Login("alice", "secret"), 1001);
        EXPECT_EQ(Login("bob", "hunter2"), 2002);
    }
}

TEST_F(ServerTest, WrongHandshakeWordFailsAndClosesSoTheNextTryStartsClean) {
    Start({"--wrong-word", "--count", "1"}, 2000);
    EXPECT_EQ(link.ConnectServer(), 0);
    // The failed connection was closed: a login is not sent on it.
    EXPECT_EQ(Login("alice", "secret"), -1);
    // Had the failed connection been kept, this call would return 0 as it does for a link already
    // connected.
    EXPECT_EQ(link.ConnectServer(), 1);
    EXPECT_EQ(Login("alice", "secret"), 1001);
}

// The reply time-out also limits the wait for the handshake answer.
TEST_F(ServerTest, HandshakeWithoutAnswerTimesOut) {
    Start({"--no-reply", "--on", "0"}, 300);
    long long t0 = NowMs();
    EXPECT_EQ(link.ConnectServer(), 0);
    EXPECT_LT(NowMs() - t0, 2000);
}

TEST_F(ServerTest, CloseRightAfterAcceptFailsTheConnect) {
    Start({"--close-on-accept"}, 1000);
    EXPECT_EQ(link.ConnectServer(), 0);
}

TEST_F(ServerTest, MalformedLengthsDropTheConnectionAtOnce) {
    for (const char* fault : {"--oversized", "--tiny-length"}) {
        SCOPED_TRACE(fault);
        // Each round expects exactly one close, so the count has to start from zero again.
        authtest::ResetHost();
        link.Close();
        Start({fault}, 10000);
        ASSERT_EQ(link.ConnectServer(), 1);
        long long t0 = NowMs();
        EXPECT_EQ(Login("alice", "secret"), -1);
        EXPECT_LT(NowMs() - t0, 3000);
        EXPECT_TRUE(LogHas("frame size error"));
        for (int i = 0; i < 100 && Host().closes == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Host().closes, 1);
    }
}

// Size 8 is a payload of type and sequence number with no result behind them. The second login
// also shows that such an answer does not leave the gate closed.
TEST_F(ServerTest, ShortBodyIsIgnoredAndLogged) {
    Start({"--short-payload", "--count", "1"}, 300);
    ASSERT_EQ(link.ConnectServer(), 1);
    EXPECT_EQ(Login("alice", "secret"), -1);
    EXPECT_TRUE(LogHas("short data(type:105,size:8)"));
    // The connection is still good.
    EXPECT_EQ(Login("alice", "secret"), 1001);
}

TEST_F(ServerTest, RefusedAndUnparsableAddresses) {
    authtest::RawPeer closed;  // a port nobody accepts on once the peer is gone
    int port = closed.Port();
    {
        // Leaving the block closes this socket, so connecting to its port is refused. The first
        // peer stays open and keeps its own port occupied meanwhile.
        authtest::RawPeer gone;
        port = gone.Port();
    }
    auto info = authtest::ExInfo(port, 1000);
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(link.ConnectServer(), 0);
    // The Korean text says that connecting to the server failed.
    EXPECT_TRUE(LogHas("서버와 접속 실패"));

    CAuthLink other;
    // 300 does not fit in one part of an IPv4 address, so the text fails to parse and no
    // connection is tried.
    info.address = "300.1.2.3";
    ASSERT_EQ(other.Create(&info), 1);
    EXPECT_EQ(other.ConnectServer(), 0);
    EXPECT_TRUE(LogHas("address error(300.1.2.3)"));
}

TEST_F(ServerTest, ConnectHasATimeOut) {
    // A documentation address nobody answers; whatever the network does, the
    // call returns within about the reply time-out.
    auto info = authtest::ExInfo(1000, 500);
    info.address = "192.0.2.1";
    ASSERT_EQ(link.Create(&info), 1);
    long long t0 = NowMs();
    EXPECT_EQ(link.ConnectServer(), 0);
    EXPECT_LT(NowMs() - t0, 2500);
}

TEST_F(ServerTest, MemberRequestsReachTheServer) {
    Start({});
    ASSERT_EQ(link.ConnectServer(), 1);
    char alice[] = "alice";
    char nobody[] = "nobody";
    // The answer is 1 for an id in the accounts file and 0 for an unknown one; neither is the -1
    // of a failed request.
    EXPECT_EQ(link.GetMemberNum(alice), 1);
    EXPECT_EQ(link.GetMemberNum(nobody), 0);
    _DB_GET_MEMBER_INFO in{};
    std::memcpy(in.data, "alice", 5);
    _DB_MEMBER_INFO out{};
    EXPECT_EQ(link.GetMemberInfo(&in, &out), 1);
    EXPECT_EQ(out.result, 1);
}

TEST_F(ServerTest, DestructorEndsTheConnectionAndNotifies) {
    Start({});
    {
        CAuthLink second;
        auto info = authtest::ExInfo(server->Port());
        ASSERT_EQ(second.Create(&info), 1);
        ASSERT_EQ(second.ConnectServer(), 1);
    }
    // The fixture's own link never connected, so the single close comes from the inner object, and
    // its destructor must have notified before returning.
    EXPECT_EQ(Host().closes, 1);
}

}  // namespace
