// The connect time-out the library adds: against a listener whose backlog
// is full the server never completes the connection, so only the time-out
// ends the wait.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "authlink/AuthLink.h"
#include "tests/authlink/peers.h"

namespace {

using authtest::NowMs;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kWord = 0x4B4E4C41;

// A loopback listener with a backlog of 0 that nobody accepts on, filled
// with connections until the next one is left waiting.
class FullListener {
  public:
    FullListener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_fd, 0) != 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~FullListener() {
        Drain();
        if (m_fd >= 0) close(m_fd);
    }
    int Port() const { return m_port; }
    // True once a connection stays unanswered for 200 ms: the queue is full.
    bool Fill() {
        for (int i = 0; i < 16; ++i) {
            int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s < 0) return false;
            m_fillers.push_back(s);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(m_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
            if (errno != EINPROGRESS) return false;
            pollfd p{s, POLLOUT, 0};
            if (poll(&p, 1, 200) == 0) return true;
        }
        return false;
    }
    // Closes the fillers and takes what the queue holds, so it has room again.
    void Drain() {
        for (int s : m_fillers) close(s);
        m_fillers.clear();
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (m_fd < 0 || poll(&p, 1, 50) <= 0) break;
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) break;
            close(c);
        }
    }
    // Accepts one connection (5 s at most); -1 on time-out.
    int Accept() {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return -1;
        return accept(m_fd, nullptr, nullptr);
    }

  private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

Bytes ReadSome(int fd, std::size_t n) {
    Bytes out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        std::uint8_t buf[256];
        ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (got <= 0) break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

class ConnectTimeoutTest : public ::testing::Test {
  protected:
    void SetUp() override { authtest::ResetHost(); }
    std::string Log() { return folder.ReadFile("authLink.log"); }
    authtest::WorkFolder folder;
    FullListener listener;
};

TEST_F(ConnectTimeoutTest, FullBacklogEndsAfterTheReplyTimeOutAndALaterTryConnects) {
    ASSERT_GT(listener.Port(), 0);
    if (!listener.Fill()) GTEST_SKIP() << "this system accepts beyond the backlog";

    CAuthLink link;
    auto info = authtest::ExInfo(listener.Port(), 600);
    ASSERT_EQ(link.Create(&info), 1);
    const long long t0 = NowMs();
    EXPECT_EQ(link.ConnectServer(), 0);
    const long long took = NowMs() - t0;
    EXPECT_GE(took, 590);  // the time-out, not a refusal, ended it
    EXPECT_LT(took, 3000);
    EXPECT_NE(Log().find(std::strerror(ETIMEDOUT)), std::string::npos) << Log();
    EXPECT_NE(Log().find("서버와 접속 실패"), std::string::npos) << Log();
    EXPECT_EQ(authtest::Host().closes, 0);  // nothing was connected, nothing closes

    // Once the queue has room the same object connects; the failed try sent
    // no request, so the handshake carries sequence number 1.
    listener.Drain();
    auto done = std::async(std::launch::async, [&] { return link.ConnectServer(); });
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    Bytes hs = ReadSome(peer, 20);
    ASSERT_EQ(hs.size(), 20u);
    EXPECT_EQ(authtest::Rd32(hs.data() + 8), 1u);
    Bytes answer = authtest::Response(0, 1, authtest::Le32(kWord));
    ASSERT_EQ(write(peer, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    EXPECT_EQ(done.get(), 1);
    link.Close();
    close(peer);
}

}  // namespace
