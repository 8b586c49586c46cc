// The receive side: the framing of one turn on scripted reads, and the
// receive thread with its mailbox against the game server.
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "core/game_state.h"
#include "core/player.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/net/game_server.h"

namespace {

using namespace nettest;

// Each element is the most that one read can return, so the border between two chunks plays the
// part of a segment border.
std::deque<std::vector<u8>> g_chunks;

// Each turn's reads come from the queued chunks; -2 (nothing now) after.
int ChunkRecv(u8* data, int length) {
    if (g_chunks.empty()) return -2;
    std::vector<u8>& c = g_chunks.front();
    const int n = std::min<int>(length, static_cast<int>(c.size()));
    std::memcpy(data, c.data(), n);
    // A short read takes only the front of a chunk: a read of 10 from a 13-byte chunk leaves 3
    // bytes for the next read.
    c.erase(c.begin(), c.begin() + n);
    if (c.empty()) g_chunks.pop_front();
    return n;
}

// Builds a ten-byte header and the body behind it. Bytes 4 and 5 hold the body length, low byte
// first, so 300 becomes 2C 01. Bytes 6 to 9 keep the filler 9, which shows that the length is
// taken from two bytes only.
std::vector<u8> Message(const std::vector<u8>& body) {
    std::vector<u8> m(10 + body.size(), 9);
    const u8 magic[4] = {0xDE, 0x01, 0x02, 0x03};
    std::memcpy(m.data(), magic, 4);
    m[4] = static_cast<u8>(body.size());
    m[5] = static_cast<u8>(body.size() >> 8);
    std::copy(body.begin(), body.end(), m.begin() + 10);
    return m;
}

const plat::NetworkEvents kRead{plat::kNetRead, 0, 0};
const plat::NetworkEvents kReadAndClose{plat::kNetRead | plat::kNetClose, 0, 0};

// One turn of the thread's event handling at a time, fed by hand.
class Framing : public ::testing::Test {
  protected:
    // The length test also calls this by hand between its rounds, so it has to undo whatever an
    // earlier turn left behind. The 0xAA fill makes a written terminator, and a write beyond it,
    // visible.
    void SetUp() override {
        g_chunks.clear();
        net::ResetReceiveState();
        net::SetRecvHook(ChunkRecv);
        g_playPhase = 1;
        g_connectionAlive = 1;
        std::memset(g_receiveBuffer, 0xAA, sizeof g_receiveBuffer);
        std::memset(g_chatLines, 0, sizeof g_chatLines);
    }
    void TearDown() override {
        // The hook outlasts the fixture object, and the tests against the real server further down
        // must not read from g_chunks.
        net::SetRecvHook(nullptr);
        net::ResetReceiveState();
        g_playPhase = 1;
        g_connectionAlive = 0;
    }
    // Runs one event turn. An empty vector queues no chunk, because ChunkRecv would return 0 for
    // it instead of the -2 that means nothing now. Bytes left over from an earlier turn stay
    // queued ahead of the new ones.
    void Turn(std::vector<u8> bytes, const plat::NetworkEvents& ev = kRead) {
        if (!bytes.empty()) g_chunks.push_back(std::move(bytes));
        net::HandleReceiveEvents(ev);
    }
};

TEST_F(Framing, AHeaderAndItsBodyInOneSegmentAreHandedOverInOneTurn) {
    Turn(Message({0x2C, 0x01, 0x02}));
    // State 0 is waiting for a header, 1 is inside a body, and 2 is a whole message in the
    // mailbox.
    EXPECT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_messageLength, 3);
    EXPECT_EQ(g_receiveBuffer[0], 0x2C);
    EXPECT_EQ(g_receiveBuffer[2], 0x02);
    EXPECT_EQ(g_receiveBuffer[3], 0);  // the terminator
}

TEST_F(Framing, AHeaderInFourAndSixBytesIsCompletedAndItsBodyReadInTheSameTurn) {
    std::vector<u8> m = Message({7, 8});
    Turn({m.begin(), m.begin() + 4});
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_EQ(g_receivePartial, 4);
    // This chunk carries the last six header bytes and the two body bytes, so the turn has to go
    // on reading after it completes the header.
    Turn({m.begin() + 4, m.end()});
    EXPECT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_receiveBuffer[0], 7);
    EXPECT_EQ(g_receiveBuffer[1], 8);
}

TEST_F(Framing, ABodyInPiecesIsContinuedOverTurns) {
    std::vector<u8> body(300);
    // The pattern repeats only after 256 bytes, so a piece stored at a wrong offset shows up in
    // the comparison.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<u8>(i * 7);
    std::vector<u8> m = Message(body);
    // 110 bytes are the header and 100 of the body. The partial count starts again at the body,
    // hence 100 below.
    Turn({m.begin(), m.begin() + 110});
    EXPECT_EQ(g_receiveState.load(), 1);
    EXPECT_EQ(g_receivePartial, 100);
    Turn({m.begin() + 110, m.begin() + 200});
    EXPECT_EQ(g_receiveState.load(), 1);
    Turn({m.begin() + 200, m.end()});
    ASSERT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(0, std::memcmp(g_receiveBuffer, body.data(), body.size()));
    EXPECT_EQ(g_receiveBuffer[300], 0);
}

TEST_F(Framing, BodiesOfNoneAndOfTheLargestLengthAreTerminated) {
    for (size_t length : {size_t(0), size_t(65535)}) {
        // The first round leaves state 2 and a written terminator, so the second needs a fresh
        // state and a fresh 0xAA fill.
        SetUp();
        Turn(Message(std::vector<u8>(length, 0x5B)));
        ASSERT_EQ(g_receiveState.load(), 2) << length;
        EXPECT_EQ(g_messageLength, length);
        EXPECT_EQ(g_receiveBuffer[length], 0) << length;
        // With no body there is no last byte, and length - 1 would wrap around. For 65535 the
        // second check reads index 65536, so the buffer has to be larger than the body and its
        // terminator.
        if (length) {
            EXPECT_EQ(g_receiveBuffer[length - 1], 0x5B);
            EXPECT_EQ(g_receiveBuffer[length + 1], 0xAA);  // nothing written past it
        }
    }
}

// The page right after a body is made read-only, so the store of the
// body's terminator stops in a handler that reads the mailbox at that
// moment and then lets the store through.
u8* g_guardPage = nullptr;
long g_pageSize = 0;
std::atomic<int> g_stateAtTerminator{-1};

void OnGuardFault(int, siginfo_t* info, void*) {
    u8* const at = static_cast<u8*>(info->si_addr);
    if (!g_guardPage || at < g_guardPage || at >= g_guardPage + g_pageSize) {
        signal(SIGSEGV, SIG_DFL);  // not ours: the fault repeats and ends the run
        return;
    }
    g_stateAtTerminator = g_receiveState.load();
    mprotect(g_guardPage, g_pageSize, PROT_READ | PROT_WRITE);
}

// A main thread that sees the mailbox full must find the body ended: the
// terminator is written before the hand-over, not after it.
TEST_F(Framing, TheBodyIsEndedBeforeItIsHandedOver) {
    g_pageSize = sysconf(_SC_PAGESIZE);
    const auto address = reinterpret_cast<uintptr_t>(g_receiveBuffer);
    size_t length = (g_pageSize - address % g_pageSize) % g_pageSize;
    if (length < kMessageHeaderSize) length += g_pageSize;  // the header stays off the page
    ASSERT_LE(length + g_pageSize, sizeof g_receiveBuffer);
    g_guardPage = g_receiveBuffer + length;

    struct sigaction action = {};
    struct sigaction old = {};
    action.sa_sigaction = OnGuardFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &action, &old), 0);
    g_stateAtTerminator = -1;
    ASSERT_EQ(mprotect(g_guardPage, g_pageSize, PROT_READ), 0);
    Turn(Message(std::vector<u8>(length, 0x3C)));
    mprotect(g_guardPage, g_pageSize, PROT_READ | PROT_WRITE);
    sigaction(SIGSEGV, &old, nullptr);
    g_guardPage = nullptr;

    EXPECT_EQ(g_stateAtTerminator.load(), 1);  // the terminator came while the body was pending
    EXPECT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_receiveBuffer[length], 0);
    EXPECT_EQ(g_receiveBuffer[length - 1], 0x3C);
}

TEST_F(Framing, ReadAndCloseTogetherTakeTheDataFirst) {
    // Set beforehand to prove that the disconnection line leaves the kind of its row as it was.
    g_chatKinds[0] = 7;
    Turn(Message({0x11, 0x22}), kReadAndClose);
    EXPECT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_receiveBuffer[0], 0x11);
    EXPECT_TRUE(net::ReceiveConnectionLost());
    EXPECT_EQ(g_connectionAlive.load(), 0);
    EXPECT_EQ(g_playPhase.load(), 2);
    // The line is the main thread's to write.
    EXPECT_EQ(g_chatLines[0][0], 0);
    ApplyDisconnectionLine();
    EXPECT_STREQ(g_chatLines[0], "Disconnected from Server");
    EXPECT_EQ(g_chatKinds[0], 7);
}

TEST_F(Framing, AHeaderWithoutItsMagicEndsTheConnection) {
    std::vector<u8> m = Message({1, 2, 3});
    // The first three bytes stay right, so the fourth must be compared too for this header to be
    // refused.
    m[3] = 0x04;
    Turn(m);
    EXPECT_EQ(g_receiveState.load(), 0);  // no length taken, nothing handed over
    EXPECT_TRUE(net::ReceiveConnectionLost());
    EXPECT_EQ(g_connectionAlive.load(), 0);
    EXPECT_EQ(g_playPhase.load(), 2);
    ApplyDisconnectionLine();
    EXPECT_STREQ(g_chatLines[0], "Disconnected from Server");
}

TEST_F(Framing, AReadReportedWithAnErrorReadsNothing) {
    Turn(Message({1}), plat::NetworkEvents{plat::kNetRead, 10054, 0});
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_EQ(g_receivePartial, 0);
    // The chunk is still queued, so the error stopped the turn before any read.
    EXPECT_EQ(g_chunks.size(), 1u);
}

// A main thread that waits for its next stamp is woken by a whole message
// handed over and by the connection's end, not by a part of a message.
TEST_F(Framing, TheHandOverAndALostConnectionWakeTheWaitingMainThread) {
    std::vector<u8> m = Message({0x2C, 0x01});
    std::vector<u8> bad = Message({1});
    bad[0] = 0;
    struct Case {
        const char* what;
        std::vector<std::vector<u8>> turns;
        plat::NetworkEvents events;
        bool wakes;
    } cases[] = {
        {"a whole message", {m}, kRead, true},
        {"a header only", {{m.begin(), m.begin() + 10}}, kRead, false},
        {"a part of the header", {{m.begin(), m.begin() + 4}}, kRead, false},
        {"the header, then the body",
         {{m.begin(), m.begin() + 10}, {m.begin() + 10, m.end()}},
         kRead,
         true},
        {"a close", {{}}, plat::NetworkEvents{plat::kNetClose, 0, 0}, true},
        {"a header without its magic", {bad}, kRead, true},
    };
    ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
    ASSERT_NE(plat::CreateMainWindow(
                  "t", [](plat::WindowId w, u32 msg, plat::WParam wp,
                          plat::LParam lp) { return plat::DefWindowProc(w, msg, wp, lp); }),
              0);
    for (const Case& c : cases) {
        SetUp();
        for (const std::vector<u8>& t : c.turns) Turn(t, c.events);
        const u32 start = plat::TimeGetTime();
        EXPECT_EQ(plat::WaitMessageUntil(start + 100), c.wakes) << c.what;
        EXPECT_EQ(plat::TimeGetTime() - start, c.wakes ? 0u : 100u) << c.what;
        ApplyDisconnectionLine();
    }
    plat::Shutdown();
}

// The thread and the mailbox against the game server.
class ReceiveThreadTest : public GameConnection {
  protected:
    // The server has to exist before its port can be aimed at, and the login comes before the
    // world. With inWorld false the thread runs but g_inWorld stays 0.
    void Enter(const std::vector<std::string>& switches, const std::string& script,
               bool inWorld = true) {
        server_ = std::make_unique<GameServer>(switches, script);
        Aim(server_->Port());
        ASSERT_EQ(Login(), 99);
        ASSERT_TRUE(EnterWorld(0, inWorld));
    }
    std::unique_ptr<GameServer> server_;
};

TEST_F(ReceiveThreadTest, AMessageIsHandedOverWhole) {
    Enter({}, "at 0 hex 2C 01 02 03\n");
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));
    EXPECT_EQ(body, Bytes({0x2C, 1, 2, 3}));
}

TEST_F(ReceiveThreadTest, AHeaderSplitFourAndSixIsAssembled) {
    // The first write ends right after the magic. The second brings the length 2, the rest of the
    // header and the body.
    Enter({}, "at 0 raw DE 01 02 03\nat 60 raw 02 00 00 00 00 00 AB CD\n");
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));
    EXPECT_EQ(body, Bytes({0xAB, 0xCD}));
}

TEST_F(ReceiveThreadTest, TheLargestBodyFits) {
    Enter({}, "at 0 hex 5A*65535\n");
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));  // checks the terminator at 65,535
    ASSERT_EQ(body.size(), 65535u);
    EXPECT_EQ(body.front(), 0x5A);
    EXPECT_EQ(body.back(), 0x5A);
}

TEST_F(ReceiveThreadTest, ASecondMessageWaitsWhileTheFirstIsInTheMailbox) {
    Enter({"--coalesce"}, "at 0 hex 01\nat 0 hex 02 02\n");
    // The deadline turns a message that never comes into a failed check instead of a hang.
    const long long end = RealMs() + 5000;
    while (g_receiveState.load() != 2 && RealMs() < end) plat::Sleep(1);
    ASSERT_EQ(g_receiveState.load(), 2);
    // Gives the thread time to overwrite the mailbox, if it were to read on while state 2 stands.
    Idle(200);
    EXPECT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_messageLength, 1);
    EXPECT_EQ(g_receiveBuffer[0], 1);
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));
    EXPECT_EQ(body, Bytes({1}));
    ASSERT_TRUE(TakeMessage(&body));
    EXPECT_EQ(body, Bytes({2, 2}));
}

TEST_F(ReceiveThreadTest, ABurstOfMessagesIsHandedOverWholeAndInOrder) {
    std::string script;
    for (int i = 0; i < 200; ++i) {
        char line[64];
        // Message i is the byte i and then 1 + i % 37 copies of i ^ 0x55. For i = 40 that is 28
        // and four times 7D, five bytes in all, so lost, merged or swapped messages are noticed.
        std::snprintf(line, sizeof line, "at 0 hex %02X %02X*%d\n", i, i ^ 0x55, 1 + i % 37);
        script += line;
    }
    Enter({"--coalesce"}, script);
    for (int i = 0; i < 200; ++i) {
        std::vector<u8> body;
        ASSERT_TRUE(TakeMessage(&body)) << i;
        ASSERT_EQ(body.size(), 2u + i % 37) << i;
        EXPECT_EQ(body[0], i);
        EXPECT_EQ(body.back(), i ^ 0x55);
    }
}

TEST_F(ReceiveThreadTest, NothingIsReadOutsideTheWorld) {
    Enter({}, "at 0 hex 33\n", false);  // the thread runs, g_inWorld stays 0
    Idle(300);
    EXPECT_EQ(g_receiveState.load(), 0);
    u8 peek[4];
    // Peeking proves that the bytes have arrived and leaves them in the socket, so the thread can
    // still take them once g_inWorld is set.
    EXPECT_GT(::recv(g_gameSocket, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT), 0);
    g_inWorld = 1;
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));
    EXPECT_EQ(body, Bytes({0x33}));
}

TEST_F(ReceiveThreadTest, TheServerClosingEndsTheRun) {
    Enter({"--close-in-world", "50"}, "at 0 hex 44\n");
    std::vector<u8> body;
    ASSERT_TRUE(TakeMessage(&body));  // data before the close is still read
    const long long end = RealMs() + 5000;
    while (g_playPhase.load() != 2 && RealMs() < end) plat::Sleep(1);
    // The loop waits for the phase alone and the next checks follow at once, so they count on the
    // alive flag and the socket being dealt with before the phase becomes 2.
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_EQ(g_connectionAlive.load(), 0);
    EXPECT_FALSE(GameSocketOpen());
    StopReceiveThread();  // hands the line over, as the shutdown does
    EXPECT_STREQ(g_chatLines[0], "Disconnected from Server");
}

TEST_F(ReceiveThreadTest, ABadMagicEndsTheConnection) {
    Enter({"--bad-magic"}, "at 0 hex 01 02\n");
    const long long end = RealMs() + 5000;
    while (g_playPhase.load() != 2 && RealMs() < end) plat::Sleep(1);
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_EQ(g_connectionAlive.load(), 0);
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_FALSE(GameSocketOpen());
}

TEST_F(ReceiveThreadTest, AnAnnouncedBodyLongerThanWhatCameIsNeverHandedOver) {
    Enter({"--oversized"}, "at 0 hex 01 02 03\n");
    Idle(200);
    EXPECT_EQ(g_receiveState.load(), 1);
    EXPECT_EQ(g_messageLength, 65535);
    // Three bytes of the announced 65535 came, so the body stays open in state 1.
    EXPECT_EQ(g_receivePartial, 3);
}

TEST_F(ReceiveThreadTest, ShutdownWakesTheThreadFromItsWait) {
    // With an empty script no data arrives that could end the wait in place of the shutdown.
    Enter({}, "");
    Idle(100);  // the thread is waiting on the socket now
    StopReceiveThread();
    EXPECT_FALSE(ReceiveThreadRunning());
    EXPECT_TRUE(GameSocketOpen());  // the shutdown closes it afterwards
}

TEST_F(ReceiveThreadTest, LeavingTheWorldHandsTheSocketBackToTheLobbyReads) {
    Enter({}, "");
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    const u8 leave[10] = {3, 0xFE, 0, 0, 0xFE, 0, 0, 0, 0, 0xFE};
    std::memcpy(g_sendBuffer, leave, sizeof leave);
    SendRaw(g_sendBuffer, 10);
    // The dispatcher clears g_inWorld for the own leave record before the
    // mailbox is freed.
    const long long end = RealMs() + 5000;
    while (g_receiveState.load(std::memory_order_acquire) != 2 && RealMs() < end) plat::Sleep(1);
    ASSERT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_receiveBuffer[0], 100);
    EXPECT_EQ(Rd16(g_receiveBuffer + 1), 1);
    // This must come before the mailbox is freed. A thread that found state 0 while still in the
    // world could read the lobby's answer. The release store below makes the cleared flag visible
    // to a thread that acquires the new state.
    g_inWorld = 0;
    g_receiveStatus = 0;
    g_receiveState.store(0, std::memory_order_release);
    Idle(50);

    // The character selection's reads have the socket to themselves.
    for (int round = 0; round < 3; ++round) {
        SendLobby(1);
        u8 list[136] = {};
        ASSERT_EQ(WaitAndReceive(list, sizeof list), 1) << round;
        EXPECT_EQ(Rd32(list), 123456789u);
    }
    // And back into the world.
    ASSERT_TRUE(EnterWorld(1));
    // Enter used slot 0, so this log line can only come from the second entry.
    EXPECT_TRUE(server_->WaitForLog("start slot 1"));
}

}  // namespace
