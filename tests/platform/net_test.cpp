// TCP sockets and event selection, all on 127.0.0.1 with system-chosen ports.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"

using plat::kInvalidSocket;
using plat::kNetClose;
using plat::kNetRead;
using plat::NetEvent;
using plat::NetworkEvents;
using plat::Socket;
using plat::WaitResult;

namespace {

i64 NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return i64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// CPU time of the calling thread: a wait that spins burns it, a wait that
// sleeps does not.
i64 ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return i64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Blocks until the socket shows that the peer has ended the stream, so that
// tests do not race the loopback delivery of the peer's close.
bool PeerEnded(Socket s) {
    pollfd p{s, POLLRDHUP, 0};
    return poll(&p, 1, 5000) == 1 && (p.revents & (POLLRDHUP | POLLERR | POLLHUP));
}

// Blocks until bytes can be read.
bool Readable(Socket s) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, 5000) == 1 && (p.revents & POLLIN);
}

// Makes the next close of s an abortive one (RST instead of FIN).
void ResetOnClose(Socket s) {
    linger l{1, 0};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

u32 Events(NetEvent& ev) {
    NetworkEvents e;
    e.events = 0xFFFF;
    EXPECT_TRUE(ev.Enumerate(&e));
    EXPECT_EQ(e.readError, 0);
    return e.events;
}

// A connected pair: `client` made by TcpSocket/TcpConnect, `server` accepted.
class NetPair : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Connect(&client, &server)); }
    void TearDown() override {
        plat::CloseSocket(client);
        plat::CloseSocket(server);
    }

    static bool Connect(Socket* c, Socket* s) {
        u16 port = 0;
        Socket listener = plat::TcpListen(0, &port);
        if (listener == kInvalidSocket || port == 0) return false;
        *c = plat::TcpSocket();
        bool ok = *c != kInvalidSocket && plat::TcpConnect(*c, "127.0.0.1", port, 2000) == 0;
        *s = ok ? plat::TcpAccept(listener, 2000) : kInvalidSocket;
        plat::CloseSocket(listener);
        return ok && *s != kInvalidSocket;
    }

    void ServerSends(const std::string& bytes) {
        ASSERT_EQ(plat::SocketSend(server, bytes.data(), int(bytes.size())), int(bytes.size()));
    }
    void ServerCloses() {
        plat::CloseSocket(server);
        ASSERT_TRUE(PeerEnded(client));
    }

    // Waits timeoutMs expecting a time-out, and checks the wait slept.
    void ExpectQuietWait(NetEvent& ev, int timeoutMs) {
        i64 t0 = NowMs(), cpu0 = ThreadCpuMs();
        EXPECT_EQ(ev.Wait(timeoutMs), WaitResult::Timeout);
        EXPECT_GE(NowMs() - t0, timeoutMs - 5);
        EXPECT_LT(ThreadCpuMs() - cpu0, timeoutMs / 3) << "the wait spun";
    }

    Socket client = kInvalidSocket;
    Socket server = kInvalidSocket;
    NetEvent ev;
};

TEST(NetAddress, ParsesDottedQuadsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        u32 hostOrder;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"192.168.10.200", true, 0xC0A80AC8},
        {"", false, 0},
        {"localhost", false, 0},
        {"garbage", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.-4", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1..2.3", false, 0},
    };
    for (const Case& c : cases) {
        u32 out = 0x12345678;
        EXPECT_EQ(plat::ParseIPv4(c.text, &out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? htonl(c.hostOrder) : 0x12345678u) << '"' << c.text << '"';
    }
    u32 out = 1;
    EXPECT_FALSE(plat::ParseIPv4(nullptr, &out));
    EXPECT_EQ(out, 1u);
}

TEST_F(NetPair, BytesTravelBothWaysAndTheSocketStaysBlocking) {
    EXPECT_GT(client, 2);
    EXPECT_GT(server, 2);
    EXPECT_FALSE(fcntl(client, F_GETFL) & O_NONBLOCK);
    ASSERT_EQ(plat::SocketSend(client, "hello", 5), 5);
    char buf[16] = {};
    ASSERT_EQ(plat::SocketRecv(server, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    ServerSends("\xDE\x01\x02\x03");
    ASSERT_EQ(plat::SocketRecv(client, buf, sizeof buf), 4);
    EXPECT_EQ(std::memcmp(buf, "\xDE\x01\x02\x03", 4), 0);
}

TEST(NetConnect, RefusedOnAClosedPortFailsAtOnce) {
    u16 port = 0;
    Socket listener = plat::TcpListen(0, &port);
    ASSERT_NE(listener, kInvalidSocket);
    plat::CloseSocket(listener);  // nothing listens on the port now
    for (int timeoutMs : {5000, -1}) {
        Socket s = plat::TcpSocket();
        ASSERT_NE(s, kInvalidSocket);
        i64 t0 = NowMs();
        errno = 0;
        EXPECT_EQ(plat::TcpConnect(s, "127.0.0.1", port, timeoutMs), -1) << timeoutMs;
        EXPECT_EQ(errno, ECONNREFUSED);
        EXPECT_LT(NowMs() - t0, 1000) << timeoutMs;
        EXPECT_FALSE(fcntl(s, F_GETFL) & O_NONBLOCK) << "blocking mode not restored";
        plat::CloseSocket(s);
    }
}

TEST(NetConnect, UnparsableAddressIsRefusedWithoutConnecting) {
    Socket s = plat::TcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(plat::TcpConnect(s, "999.0.0.1", 5001, 1000), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(plat::TcpConnect(s, nullptr, 5001, 1000), -1);
    plat::CloseSocket(s);
    EXPECT_EQ(plat::TcpConnect(kInvalidSocket, "127.0.0.1", 5001, 1000), -1);
}

// A loopback listener that never accepts and whose accept queue is full
// drops further connection requests, so the connect can only end by the
// time-out.
TEST(NetConnect, TimesOutAgainstAListenerThatNeverAccepts) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    u16 port = ntohs(addr.sin_port);

    std::vector<Socket> sockets;
    bool timedOut = false;
    for (int i = 0; i < 8 && !timedOut; ++i) {
        Socket s = plat::TcpSocket();
        ASSERT_NE(s, kInvalidSocket);
        sockets.push_back(s);
        i64 t0 = NowMs();
        if (plat::TcpConnect(s, "127.0.0.1", port, 300) == 0) continue;  // queue not full yet
        ASSERT_EQ(errno, ETIMEDOUT);
        i64 took = NowMs() - t0;
        EXPECT_GE(took, 290);
        EXPECT_LT(took, 3000);
        EXPECT_FALSE(fcntl(s, F_GETFL) & O_NONBLOCK);
        timedOut = true;
    }
    for (Socket& s : sockets) plat::CloseSocket(s);
    close(listener);
    if (!timedOut) GTEST_SKIP() << "this system accepts beyond the backlog";
}

TEST(NetAccept, EndsAfterItsTimeOutWhenNobodyConnects) {
    Socket listener = plat::TcpListen(0, nullptr);
    ASSERT_NE(listener, kInvalidSocket);
    i64 t0 = NowMs();
    EXPECT_EQ(plat::TcpAccept(listener, 100), kInvalidSocket);
    EXPECT_GE(NowMs() - t0, 95);
    plat::CloseSocket(listener);
}

TEST_F(NetPair, RecvTellsBytesNothingThereEndOfStreamAndError) {
    ASSERT_EQ(ev.Select(client, kNetRead), 0);
    EXPECT_TRUE(fcntl(client, F_GETFL) & O_NONBLOCK);
    char buf[8];
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), -2);
    ServerSends("abc");
    ASSERT_TRUE(Readable(client));
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), 3);
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), -2);
    ServerCloses();
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), 0);
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), 0);
    EXPECT_EQ(plat::SocketRecv(kInvalidSocket, buf, sizeof buf), -1);
}

TEST_F(NetPair, RecvOnAResetConnectionIsAnError) {
    ResetOnClose(server);
    ServerCloses();
    char buf[8];
    errno = 0;
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST(NetClose, ClosesOnceAndNeverTouchesStandardDescriptors) {
    Socket s = plat::TcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    Socket copy = s;
    plat::CloseSocket(s);
    EXPECT_EQ(s, kInvalidSocket);
    EXPECT_FALSE(IsOpen(copy));
    plat::CloseSocket(s);  // a second close does nothing
    EXPECT_EQ(s, kInvalidSocket);

    for (int fd : {0, 1, 2}) {
        bool wasOpen = IsOpen(fd);
        Socket zero = fd;
        plat::CloseSocket(zero);
        EXPECT_EQ(zero, kInvalidSocket);
        EXPECT_EQ(IsOpen(fd), wasOpen) << fd;
    }
}

TEST(NetSocket, NeverHandsOutDescriptorZero) {
    int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);  // -1 when standard input is closed already
    if (saved >= 0) close(0);
    Socket s = plat::TcpSocket();
    bool zeroStillFree = !IsOpen(0);
    if (saved >= 0) {
        dup2(saved, 0);
        close(saved);
    }
    EXPECT_GT(s, 2);
    EXPECT_TRUE(zeroStillFree);
    plat::CloseSocket(s);
}

// A send to a peer that has gone fails with -1 and never raises SIGPIPE
// (whose default action would end this test program).
TEST_F(NetPair, SendToAClosedPeerFailsWithoutSigpipe) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "orderly close");
        if (reset) {
            TearDown();
            ASSERT_TRUE(Connect(&client, &server));
            ResetOnClose(server);
        }
        signal(SIGPIPE, SIG_DFL);
        ServerCloses();
        int result = 0;
        // After an orderly close the first bytes still leave; the peer's
        // reset then makes the next send fail.
        for (int i = 0; i < 100 && result != -1; ++i) {
            result = plat::SocketSend(client, "x", 1);
            if (result != -1) SleepMs(5);
        }
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
    }
}

TEST_F(NetPair, SelectingAnInvalidSocketBindsNothing) {
    EXPECT_EQ(ev.Wait(0), WaitResult::Failed);  // nothing selected yet
    EXPECT_EQ(ev.Select(kInvalidSocket, kNetRead), -1);
    EXPECT_EQ(ev.Wait(0), WaitResult::Failed);
    NetworkEvents e;
    e.events = 7;
    EXPECT_FALSE(ev.Enumerate(&e));
    EXPECT_EQ(e.events, 0u);
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    EXPECT_EQ(ev.Select(kInvalidSocket, kNetRead), -1);  // replaces the good selection
    ServerSends("a");
    EXPECT_EQ(ev.Wait(100), WaitResult::Failed);
}

TEST_F(NetPair, ReadIsSignalledWhileDataRemain) {
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    EXPECT_EQ(ev.Wait(0), WaitResult::Timeout);
    ExpectQuietWait(ev, 100);
    ServerSends("0123456789");
    ASSERT_EQ(ev.Wait(2000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetRead);
    char buf[16];
    ASSERT_EQ(plat::SocketRecv(client, buf, 4), 4);
    EXPECT_EQ(ev.Wait(0), WaitResult::Signalled);  // six bytes remain
    EXPECT_EQ(Events(ev), kNetRead);
    EXPECT_EQ(ev.Wait(0), WaitResult::Signalled);  // enumerating reads nothing
    ASSERT_EQ(plat::SocketRecv(client, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    ExpectQuietWait(ev, 100);
    EXPECT_EQ(Events(ev), 0u);
    ServerSends("z");  // new bytes signal again
    EXPECT_EQ(ev.Wait(2000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetRead);
}

TEST_F(NetPair, CloseIsReportedOnceTogetherWithTheDataBeforeIt) {
    ServerSends("12345");
    ServerCloses();
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ASSERT_EQ(ev.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(ev.Wait(0), WaitResult::Signalled);  // waiting again changes nothing
    NetworkEvents e;
    ASSERT_TRUE(ev.Enumerate(&e));
    EXPECT_EQ(e.events, kNetRead | kNetClose);
    EXPECT_EQ(e.closeError, 0);
    EXPECT_EQ(ev.Wait(0), WaitResult::Signalled);  // the bytes are still there
    EXPECT_EQ(Events(ev), kNetRead);
    char buf[8];
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), 5);
    EXPECT_EQ(plat::SocketRecv(client, buf, sizeof buf), 0);
    ExpectQuietWait(ev, 150);
    EXPECT_EQ(Events(ev), 0u);
    // Selecting the same socket again, as a receive loop does each turn,
    // does not bring the close back.
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ExpectQuietWait(ev, 100);
    EXPECT_EQ(Events(ev), 0u);
}

TEST_F(NetPair, ConditionsThatWereNotSelectedAreNeverSignalled) {
    struct Case {
        const char* name;
        u32 selected;
        bool data, close;
        u32 reported;  // 0: the wait times out
    } cases[] = {
        {"close selected, bytes arrive", kNetClose, true, false, 0},
        {"read selected, peer closes without bytes", kNetRead, false, true, 0},
        {"nothing selected, bytes and close", 0, true, true, 0},
        {"close selected, bytes and close", kNetClose, true, true, kNetClose},
        {"read selected, bytes and close", kNetRead, true, true, kNetRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ASSERT_TRUE(Connect(&client, &server));
        ASSERT_EQ(ev.Select(client, c.selected), 0);
        if (c.data) ServerSends("data");
        if (c.close) ServerCloses();
        if (c.data) {
            ASSERT_TRUE(Readable(client));
        }
        if (c.reported) {
            ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
            EXPECT_EQ(Events(ev), c.reported);
        } else {
            ExpectQuietWait(ev, 150);
            EXPECT_EQ(Events(ev), 0u);
        }
    }
}

// The synchronous reply read: only "read" selected, the peer has closed and
// every byte has been read. Poll reports such a socket readable for ever; the
// wait must sleep until its time-out.
TEST_F(NetPair, OnlyReadSelectedOnADrainedClosedPeerTimesOut) {
    ServerSends("v");
    ServerCloses();
    ASSERT_EQ(ev.Select(client, kNetRead), 0);
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetRead);
    char buf[4];
    ASSERT_EQ(plat::SocketRecv(client, buf, sizeof buf), 1);
    ASSERT_EQ(plat::SocketRecv(client, buf, sizeof buf), 0);
    ExpectQuietWait(ev, 200);
}

// A close that came while only "read" was selected is reported once "close"
// is selected (the receive loop taking over from the synchronous reads).
TEST_F(NetPair, ACloseThatCameUnselectedIsReportedWhenSelected) {
    ASSERT_EQ(ev.Select(client, kNetRead), 0);
    ServerCloses();
    ExpectQuietWait(ev, 100);
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetClose);
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ExpectQuietWait(ev, 100);
}

TEST_F(NetPair, AResetIsReportedAsCloseWithItsError) {
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ResetOnClose(server);
    plat::CloseSocket(server);
    ASSERT_EQ(ev.Wait(2000), WaitResult::Signalled);
    NetworkEvents e;
    ASSERT_TRUE(ev.Enumerate(&e));
    EXPECT_EQ(e.events, kNetClose);
    EXPECT_EQ(e.closeError, ECONNRESET);
    ExpectQuietWait(ev, 100);
}

// The close of a new connection is reported even when its socket got the
// descriptor number of an earlier one whose close was reported.
TEST_F(NetPair, ANewSocketOnTheSameEventReportsItsOwnClose) {
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ServerCloses();
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetClose);
    plat::CloseSocket(client);
    EXPECT_EQ(ev.Wait(0), WaitResult::Failed);  // its socket is gone

    ASSERT_TRUE(Connect(&client, &server));
    ServerCloses();
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    EXPECT_EQ(Events(ev), kNetClose);
}

TEST_F(NetPair, StopWakesABlockedWaitAtOnceAndHoldsUntilCleared) {
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    // Two waiters: the stop wakes every one of them.
    std::atomic<i64> returnedAt[2] = {0, 0};
    WaitResult result[2] = {WaitResult::Signalled, WaitResult::Signalled};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, i] {
            result[i] = ev.Wait(i == 0 ? -1 : 60000);
            returnedAt[i] = NowMs();
        });
    SleepMs(100);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(returnedAt[i].load(), 0) << "a wait ended before Stop";
    i64 stoppedAt = NowMs();
    ev.Stop();
    for (std::thread& t : waiters) t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(result[i], WaitResult::Stopped) << i;
        EXPECT_LT(returnedAt[i] - stoppedAt, 500) << i;
    }

    ServerSends("x");
    ASSERT_TRUE(Readable(client));
    EXPECT_EQ(ev.Wait(0), WaitResult::Stopped);  // the stop wins over a condition
    EXPECT_EQ(ev.Wait(-1), WaitResult::Stopped);
    ev.ClearStop();
    EXPECT_EQ(ev.Wait(0), WaitResult::Signalled);
    char buf[2];
    ASSERT_EQ(plat::SocketRecv(client, buf, sizeof buf), 1);
    ExpectQuietWait(ev, 50);
}

TEST_F(NetPair, StopWakesAWaitWhoseSocketWasClosedUnderIt) {
    ASSERT_EQ(ev.Select(client, kNetRead | kNetClose), 0);
    std::atomic<bool> done{false};
    WaitResult result = WaitResult::Signalled;
    std::thread waiter([&] {
        result = ev.Wait(-1);
        done = true;
    });
    SleepMs(50);
    plat::CloseSocket(client);
    SleepMs(50);
    ev.Stop();
    for (int i = 0; i < 200 && !done; ++i) SleepMs(10);
    EXPECT_TRUE(done) << "the wait did not end on Stop";
    waiter.join();
    EXPECT_EQ(result, WaitResult::Stopped);
    ev.ClearStop();
    EXPECT_EQ(ev.Wait(0), WaitResult::Failed);
}

// One thread waits and receives while another sends on the same socket; the
// peer echoes, so the receiver must get back exactly what was sent.
TEST_F(NetPair, OneThreadReceivesWhileAnotherSends) {
    constexpr int kTotal = 200000;
    std::string sent(kTotal, '\0');
    for (int i = 0; i < kTotal; ++i) sent[i] = char(i * 7 + i / 251);

    std::thread echo([&] {
        char buf[4096];
        for (;;) {
            int n = plat::SocketRecv(server, buf, sizeof buf);
            if (n <= 0) break;
            for (int off = 0; off < n;) {
                int m = plat::SocketSend(server, buf + off, n - off);
                if (m <= 0) return;
                off += m;
            }
        }
    });
    std::string got;
    std::atomic<bool> receiverFailed{false};
    std::thread receiver([&] {
        char buf[1000];
        while (int(got.size()) < kTotal) {
            ev.Select(client, kNetRead | kNetClose);  // re-selected each turn, as the game does
            if (ev.Wait(5000) != WaitResult::Signalled) break;
            NetworkEvents e;
            ev.Enumerate(&e);
            if (e.events & kNetClose) break;
            if (!(e.events & kNetRead)) continue;
            int n;
            while ((n = plat::SocketRecv(client, buf, sizeof buf)) > 0) got.append(buf, n);
            if (n != -2) break;
        }
        receiverFailed = int(got.size()) != kTotal;
    });
    for (int off = 0; off < kTotal;) {
        int n = plat::SocketSend(client, sent.data() + off, std::min(100, kTotal - off));
        if (n > 0) {
            off += n;
        } else if (errno == EAGAIN) {  // the socket is non-blocking once selected
            SleepMs(1);
        } else {
            ADD_FAILURE() << "send failed: " << std::strerror(errno);
            break;
        }
    }
    receiver.join();
    shutdown(server, SHUT_RDWR);
    echo.join();
    EXPECT_FALSE(receiverFailed);
    EXPECT_TRUE(got == sent) << "received " << got.size() << " bytes, not the sent ones";
}

}  // namespace
