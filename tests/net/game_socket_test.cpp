// The game connection: the exact read, the game login and its verdicts, the
// lobby's synchronous reads (whole, in pieces, byte by byte, silent, cut
// off), and the one owner of the socket.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <deque>

#include "net/game_socket.h"
#include "platform/clock.h"
#include "tests/net/game_server.h"

namespace {

using namespace nettest;

// Scripted results of the socket reads: chunks of bytes, or a bare result
// (-2 nothing now, 0 end of stream, -1 error) when the chunk is empty.
struct Feed {
    std::deque<std::vector<u8>> chunks;
    std::deque<int> bare;  // used when chunks run out
    int calls = 0;
};
Feed g_feed;

int FeedRecv(u8* data, int length) {
    ++g_feed.calls;
    if (g_feed.chunks.empty()) {
        if (g_feed.bare.empty()) return -2;
        int r = g_feed.bare.front();
        g_feed.bare.pop_front();
        return r;
    }
    std::vector<u8>& c = g_feed.chunks.front();
    const int n = std::min<int>(length, static_cast<int>(c.size()));
    std::memcpy(data, c.data(), n);
    c.erase(c.begin(), c.begin() + n);
    if (c.empty()) g_feed.chunks.pop_front();
    return n;
}

class ExactRead : public ::testing::Test {
  protected:
    void SetUp() override {
        g_feed = Feed{};
        g_receivePartial = 0;
        g_receiveStatus = 0;
        net::SetRecvHook(FeedRecv);
    }
    void TearDown() override { net::SetRecvHook(nullptr); }
};

TEST_F(ExactRead, PiecesWithinOneCallFillTheBlockInOrder) {
    g_feed.chunks = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    u8 buf[12];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(ReceiveExact(buf, 10), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i);
    EXPECT_EQ(buf[10], 0xEE);  // nothing past the block
    EXPECT_EQ(g_receivePartial, 0);
    EXPECT_EQ(g_receiveStatus, 2);
}

TEST_F(ExactRead, AShortBlockIsKeptAndContinuedWhereItStopped) {
    g_feed.chunks = {{10, 11, 12, 13, 14, 15}};
    u8 buf[10] = {};
    EXPECT_EQ(ReceiveExact(buf, 10), -1);
    EXPECT_EQ(g_receivePartial, 6);
    EXPECT_EQ(g_receiveStatus, 1);
    g_feed.chunks = {{16, 17, 18, 19}};
    EXPECT_EQ(ReceiveExact(buf, 10 - g_receivePartial), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], 10 + i);
    EXPECT_EQ(g_receivePartial, 0);
    EXPECT_EQ(g_receiveStatus, 2);
}

TEST_F(ExactRead, EndOfStreamAndErrorsLeaveTheBlockIncomplete) {
    for (int bare : {0, -1, -2}) {
        SetUp();
        g_feed.chunks = {{1, 2}};
        g_feed.bare = {bare};
        u8 buf[4] = {};
        EXPECT_EQ(ReceiveExact(buf, 4), -1) << bare;
        EXPECT_EQ(g_receivePartial, 2) << bare;
        EXPECT_EQ(g_receiveStatus, 1) << bare;
    }
}

TEST_F(ExactRead, ZeroBytesCompleteWithoutReading) {
    u8 buf[1] = {};
    EXPECT_EQ(ReceiveExact(buf, 0), 1);
    EXPECT_EQ(g_feed.calls, 0);
    EXPECT_EQ(g_receiveStatus, 2);
}

class GameLogin : public GameConnection {};

TEST_F(GameLogin, EachVerdictGivesItsResult) {
    struct Case {
        int verdict;
        i32 result;
        bool socketOpen;
    };
    // The server keeps the connection after every verdict: only 23 makes
    // the client close it.
    const Case cases[] = {{99, 99, true},  {23, 23, false}, {33, 33, true},
                          {0, -999, true}, {1, -999, true}, {98, -999, true}};
    for (const Case& c : cases) {
        GameServer server({"--verdict", std::to_string(c.verdict)});
        Aim(server.Port());
        EXPECT_EQ(Login(), c.result) << c.verdict;
        EXPECT_EQ(GameSocketOpen(), c.socketOpen) << c.verdict;
        CloseGameSocket();
    }
}

TEST_F(GameLogin, TheLoginCommandCarriesTheKey) {
    GameServer server;
    Aim(server.Port(), 1001);
    ASSERT_EQ(Login(), 99);
    ASSERT_TRUE(server.WaitForLog("login"));
    EXPECT_EQ(server.RequestBytes().at(0), "02 FE 6F 0B FE E9 03 00 00 FE");
}

TEST_F(GameLogin, AnUnknownKeyIsNotEntered) {
    GameServer server;
    Aim(server.Port(), 4242);
    EXPECT_EQ(Login(), -999);
    EXPECT_TRUE(server.WaitForLog("login key 4242 (unknown) verdict 0"));
}

int g_sends = 0;
void CountSend(const u8*, int) {
    ++g_sends;
}

TEST_F(GameLogin, ARefusedConnectionFailsWithoutASend) {
    u16 port = 0;
    plat::Socket probe = plat::TcpListen(0, &port);
    plat::CloseSocket(probe);  // nobody listens there now
    Aim(port);
    g_sends = 0;
    net::SetSendHook(CountSend);
    EXPECT_EQ(Login(), -999);
    EXPECT_EQ(g_sends, 0);
}

TEST_F(GameLogin, SilenceReachesTheTimeOutOnTheVirtualClock) {
    GameServer server({"--on", "11", "--silent"});
    Aim(server.Port());
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(Login(), -999);
    const u32 waited = plat::TimeGetTime() - start;
    EXPECT_GE(waited, 1000u + 15000u);  // two half-second pauses and the wait
    EXPECT_LT(waited, 1000u + 16000u);
}

TEST_F(GameLogin, AServerThatClosesEndsTheWaitAtOnce) {
    GameServer server({"--close-after-accept"});
    Aim(server.Port());
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(Login(), -999);
    EXPECT_LT(plat::TimeGetTime() - start, 1000u + 5000u);
    EXPECT_FALSE(GameSocketOpen());
    EXPECT_EQ(g_connectionAlive.load(), 0);
}

TEST_F(GameLogin, ANewSocketClosesTheOldOne) {
    GameServer server;
    Aim(server.Port());
    ASSERT_EQ(Login(), 99);
    ASSERT_NE(CreateGameSocket(), 0);
    EXPECT_TRUE(server.WaitForLog("conn 1: closed by the client"));
}

// The reply read of the lobby, as the character screens use it.
class LobbyRead : public GameConnection {
  protected:
    void Start(const std::vector<std::string>& switches) {
        server_ = std::make_unique<GameServer>(switches);
        Aim(server_->Port());
        ASSERT_EQ(Login(), 99);
    }
    std::unique_ptr<GameServer> server_;
};

TEST_F(LobbyRead, TheCharacterListArrivesWholeAndInPieces) {
    const std::vector<std::vector<std::string>> ways = {
        {},
        {"--on", "1", "--bytewise"},
        {"--on", "1", "--pieces", "3", "--gap", "20"},
        {"--on", "1", "--delay", "100"}};
    for (const auto& way : ways) {
        Start(way);
        SendLobby(1);
        u8 list[136] = {};
        EXPECT_EQ(WaitAndReceive(list, sizeof list), 1);
        EXPECT_EQ(g_receiveStatus, 2);
        EXPECT_EQ(Rd32(list), 123456789u);
        EXPECT_EQ(Rd32(list + 4), 2u);  // test has two characters
        EXPECT_STREQ(reinterpret_cast<const char*>(list + 8 + 4), "바람검객");
        EXPECT_STREQ(reinterpret_cast<const char*>(list + 40 + 4), "하늘궁수");
        EXPECT_EQ(Rd16(list + 8 + 20), 12);  // the first figure: the level
        CloseGameSocket();
    }
}

TEST_F(LobbyRead, AnOwnRecordInTwoPartsTwentyMsApartIsCompleted) {
    Start({"--on", "4", "--pieces", "2", "--gap", "20"});
    SendLobby(4, 0);
    static u8 own[2088];
    EXPECT_EQ(WaitAndReceive(own, sizeof own), 1);
    EXPECT_EQ(Rd32(own + 2080), 123456789u);
    EXPECT_EQ(Rd16(own + 2084), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(own), "바람검객");
}

TEST_F(LobbyRead, ASilentServerTimesOutAfterFifteenSeconds) {
    Start({"--on", "2", "--silent"});
    SendLobby(2);
    u8 figures[16];
    std::memset(figures, 0x5A, sizeof figures);
    g_receiveStatus = 0;  // as the lobby code sets it before its exchanges
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(WaitAndReceive(figures, sizeof figures), -1);
    EXPECT_GE(plat::TimeGetTime() - start, 15000u);
    EXPECT_NE(g_receiveStatus, 2);
    EXPECT_EQ(figures[0], 0x5A);  // the buffer keeps what it held
    EXPECT_EQ(g_connectionAlive.load(), 1);
}

TEST_F(LobbyRead, AServerThatClosesInAReplyEndsTheReadAtOnce) {
    Start({"--on", "1", "--close-in-reply"});
    SendLobby(1);
    u8 list[136] = {};
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(WaitAndReceive(list, sizeof list), -1);
    EXPECT_LT(plat::TimeGetTime() - start, 5000u);
    EXPECT_EQ(g_receivePartial, 68);  // the half that came
    EXPECT_EQ(Rd32(list), 123456789u);
    EXPECT_EQ(g_connectionAlive.load(), 0);
    EXPECT_FALSE(GameSocketOpen());
    // Later requests and reads fail cleanly and at once.
    SendLobby(1);
    EXPECT_EQ(WaitAndReceive(list, sizeof list), -1);
}

TEST_F(LobbyRead, FiguresCreateAndDelete) {
    Start({});
    SendLobby(2);
    u8 figures[16] = {};
    ASSERT_EQ(WaitAndReceive(figures, sizeof figures), 1);
    EXPECT_EQ(figures[0], 12);
    EXPECT_EQ(figures[15], 4);

    auto create = [](u8 cls, const char* name) {
        std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
        const u8 head[10] = {2, 0xFE, 0x6F, 3, 0xFE, cls, 0, 0, 0, 0xFE};
        std::memcpy(g_sendBuffer, head, sizeof head);
        std::memcpy(g_sendBuffer + 10, name, std::strlen(name));
        SendRaw(g_sendBuffer, 22);
        u8 reply[4] = {};
        EXPECT_EQ(WaitAndReceive(reply, 4), 1);
        return static_cast<i32>(Rd32(reply));
    };
    EXPECT_EQ(create(3, "새내기"), 2);     // the third slot
    EXPECT_EQ(create(1, "나그네"), -201);  // guest's character has that name
    EXPECT_EQ(create(1, "넷째"), 3);
    EXPECT_EQ(create(1, "다섯째"), -202);  // all four slots hold characters

    SendLobby(5, 0);
    u8 list[136] = {};
    ASSERT_EQ(WaitAndReceive(list, sizeof list), 1);
    EXPECT_EQ(Rd32(list + 4), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 8 + 4), "하늘궁수");  // moved up
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 40 + 4), "새내기");
    EXPECT_EQ(list[72 + 4], 0xB3);  // "넷째" begins with B3 DD
}

TEST_F(LobbyRead, TheWorldEntryRepliesFollowTheStart) {
    Start({});
    SendLobby(4, 1);
    static u8 own[2088];
    ASSERT_EQ(WaitAndReceive(own, sizeof own), 1);
    EXPECT_EQ(Rd16(own + 2084), 2);  // 하늘궁수
    EXPECT_EQ(own[14], 2);           // class
    EXPECT_EQ(Rd16(own + 1996), 33);
    EXPECT_EQ(Rd16(own + 1998), 30);
    u8 head[7] = {};
    ASSERT_EQ(WaitAndReceive(head, 7), 1);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 1);
    EXPECT_EQ(head[6], 6);
    ASSERT_EQ(Rd32(head + 2), 54u);  // two nearby characters
    u8 list[54] = {};
    ASSERT_EQ(WaitAndReceive(list, 54), 1);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(list[27 * j], 99);
        EXPECT_EQ(list[27 * j + 1], 0xFE);
    }
    EXPECT_EQ(Rd16(list + 2), 10);
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 27 + 15), "상인");
}

TEST_F(LobbyRead, AnOversizedListHeadIsReadAsSent) {
    Start({"--oversized-list"});
    SendLobby(4, 0);
    static u8 own[2088];
    ASSERT_EQ(WaitAndReceive(own, sizeof own), 1);
    u8 head[7] = {};
    ASSERT_EQ(WaitAndReceive(head, 7), 1);
    EXPECT_EQ(Rd32(head + 2), 70000u);  // the world entry refuses it
}

TEST_F(LobbyRead, AnEmptySlotStartsWithoutTheMagic) {
    Start({});
    SendLobby(4, 3);
    static u8 own[2088];
    ASSERT_EQ(WaitAndReceive(own, sizeof own), 1);
    EXPECT_EQ(Rd32(own + 2080), 0u);
}

// The socket has one owner and is closed once.
class SocketOwner : public GameConnection {};

TEST_F(SocketOwner, AClosedSocketIsNeverUsedAgainThroughAReusedDescriptor) {
    GameServer server;
    Aim(server.Port());
    ASSERT_EQ(Login(), 99);
    const plat::Socket old = g_gameSocket;
    CloseGameSocket();

    // Another connection of the process now takes the freed number.
    plat::Socket other = plat::TcpSocket();
    ASSERT_EQ(other, old);
    u16 port = 0;
    plat::Socket listener = plat::TcpListen(0, &port);
    ASSERT_EQ(plat::TcpConnect(other, "127.0.0.1", port, 2000), 0);
    plat::Socket accepted = plat::TcpAccept(listener, 2000);
    ASSERT_NE(accepted, plat::kInvalidSocket);

    CloseGameSocket();  // a second close does nothing
    SendLobby(1);       // nor does a send after the close
    EXPECT_GE(fcntl(other, F_GETFD), 0);
    pollfd p{accepted, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0);  // nothing arrived on the other connection
    plat::CloseSocket(accepted);
    plat::CloseSocket(other);
    plat::CloseSocket(listener);
}

TEST_F(SocketOwner, SendingToAClosedPeerRaisesNoSignal) {
    GameServer server({"--on", "1", "--close-in-reply"});
    Aim(server.Port());
    ASSERT_EQ(Login(), 99);
    SendLobby(1);
    ASSERT_TRUE(server.WaitForLog("closed by the server (in a reply"));
    // The socket is still ours (nothing read the close): the first send may
    // reach the closed peer, the next ones meet its reset.
    for (int i = 0; i < 5; ++i) {
        SendLobby(1);
        Idle(10);
    }
    EXPECT_TRUE(GameSocketOpen());
}

}  // namespace
