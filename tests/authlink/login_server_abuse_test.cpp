// The login server peer under abuse: silent and stalled connections, a
// request before the handshake, an account added twice, a bad port, and
// running out of descriptors.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "authlink/AuthLink.h"
#include "tests/authlink/peers.h"
#include "tests/support/support.h"

namespace {

using authtest::Le32;
using authtest::NowMs;

constexpr std::uint32_t kWord = 0x4B4E4C41;  // the handshake word the server expects

// A request frame (kind 2) with its checksum.
std::vector<std::uint8_t> Request(std::uint32_t type, std::int32_t seq,
                                  const std::vector<std::uint8_t>& body) {
    return authtest::Response(type, seq, body, true, 2);
}

std::vector<std::uint8_t> Handshake(std::int32_t seq) {
    return Request(0, seq, Le32(kWord));
}

std::vector<std::uint8_t> LoginBody(const char* id, const char* pw) {
    _DB_LOGIN_INFO r = authtest::LoginRecord(id, pw);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return std::vector<std::uint8_t>(p, p + sizeof r);
}

// A plain client socket on the server's port.
class Client {
  public:
    explicit Client(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~Client() {
        if (m_fd >= 0) close(m_fd);
    }
    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::vector<std::uint8_t>& bytes) {
        return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // The next whole frame, empty when the server closes or nothing comes in 3 s.
    std::vector<std::uint8_t> Frame() {
        std::vector<std::uint8_t> f = Read(4);
        if (f.size() < 4) return {};
        std::vector<std::uint8_t> rest = Read((f[0] | f[1] << 8) + ((f[2] & 4) ? 4 : 0));
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }
    // Milliseconds until the server closes the connection, or -1 when it is
    // still open after `limitMs` (anything the server sends is read and dropped).
    long long MsUntilClosed(int limitMs) {
        const long long start = NowMs();
        while (NowMs() - start < limitMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            if (recv(m_fd, buf, sizeof buf, 0) <= 0) return NowMs() - start;
        }
        return -1;
    }

  private:
    std::vector<std::uint8_t> Read(std::size_t n) {
        std::vector<std::uint8_t> out;
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) break;
            std::uint8_t buf[512];
            ssize_t k = recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (k <= 0) break;
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }
    int m_fd = -1;
};

// The i32 result of a response frame (after header, type and sequence).
std::int32_t Result(const std::vector<std::uint8_t>& frame) {
    return frame.size() >= 16 ? std::int32_t(authtest::Rd32(frame.data() + 12)) : INT32_MIN;
}

// True when a new client can still sign in.
bool Serves(int port) {
    Client c(port);
    if (!c.Connected() || !c.Send(Handshake(1))) return false;
    std::vector<std::uint8_t> f = c.Frame();
    return f.size() >= 16 && authtest::Rd32(f.data() + 12) == kWord;
}

class LoginServerAbuse : public ::testing::Test {
  protected:
    void Start(const std::vector<std::string>& switches) {
        server = std::make_unique<authtest::LoginServer>(switches, authtest::WriteAccounts(folder));
        ASSERT_GT(server->Port(), 0);
    }
    authtest::WorkFolder folder;
    std::unique_ptr<authtest::LoginServer> server;
};

TEST_F(LoginServerAbuse, SilentAndStalledConnectionsAreClosedAfterTheIdleTimeOut) {
    Start({"--idle", "400"});
    const std::vector<std::uint8_t> login = Request(105, 2, LoginBody("alice", "secret"));
    struct Case {
        const char* name;
        bool greet;                         // a handshake first
        std::vector<std::uint8_t> partial;  // then these bytes, and nothing more
    } cases[] = {
        {"nothing", false, {}},
        {"two header bytes", false, {login.begin(), login.begin() + 2}},
        {"half a payload", false, {login.begin(), login.begin() + 20}},
        {"no checksum", false, {login.begin(), login.end() - 4}},
        {"half a frame after the handshake", true, {login.begin(), login.begin() + 20}},
    };
    for (const Case& c : cases) {
        Client client(server->Port());
        ASSERT_TRUE(client.Connected()) << c.name;
        if (c.greet) {
            ASSERT_TRUE(client.Send(Handshake(1)));
            ASSERT_FALSE(client.Frame().empty()) << c.name;
        }
        if (!c.partial.empty()) ASSERT_TRUE(client.Send(c.partial));
        const long long ms = client.MsUntilClosed(5000);
        EXPECT_GE(ms, 300) << c.name;  // a time-out, not a refusal
        EXPECT_NE(ms, -1) << c.name << ": still open";
        EXPECT_LT(ms, 3000) << c.name;
    }
    EXPECT_TRUE(Serves(server->Port()));
}

TEST_F(LoginServerAbuse, ASignedInClientMayPauseBetweenRequests) {
    Start({"--idle", "300"});
    Client c(server->Port());
    ASSERT_TRUE(c.Send(Handshake(1)));
    ASSERT_FALSE(c.Frame().empty());
    EXPECT_EQ(c.MsUntilClosed(900), -1);  // three idle time-outs between requests
    ASSERT_TRUE(c.Send(Request(105, 2, LoginBody("alice", "secret"))));
    EXPECT_EQ(Result(c.Frame()), 1001);
}

TEST_F(LoginServerAbuse, ARequestBeforeTheHandshakeIsRefused) {
    Start({});
    for (std::uint32_t type : {105u, 102u, 103u, 100u}) {
        Client c(server->Port());
        std::vector<std::uint8_t> body(type == 102 ? 272 : type == 103 ? 32 : 36, 0);
        std::memcpy(body.data(), "alice", 5);
        ASSERT_TRUE(c.Send(Request(type, 1, body)));
        EXPECT_TRUE(c.Frame().empty()) << type << ": answered";
        EXPECT_NE(c.MsUntilClosed(2000), -1) << type << ": left open";
    }
    // With the handshake first, the same login is answered.
    Client c(server->Port());
    ASSERT_TRUE(c.Send(Handshake(1)));
    ASSERT_FALSE(c.Frame().empty());
    ASSERT_TRUE(c.Send(Request(105, 2, LoginBody("alice", "secret"))));
    EXPECT_EQ(Result(c.Frame()), 1001);
}

TEST_F(LoginServerAbuse, AddingAMemberThatExistsFailsAndKeepsTheAccount) {
    Start({});
    CAuthLink link;
    auto info = authtest::ExInfo(server->Port());
    ASSERT_EQ(link.Create(&info), 1);
    ASSERT_EQ(link.ConnectServer(), 1);
    auto member = [](const char* id, const char* pw) {
        _DB_MEMBER_INFO m{};
        std::strncpy(reinterpret_cast<char*>(&m), id, 12);
        std::strncpy(reinterpret_cast<char*>(&m) + 13, pw, 12);
        return m;
    };
    auto login = [&](const char* id, const char* pw) {
        _DB_LOGIN_INFO r = authtest::LoginRecord(id, pw);
        return link.Login(&r);
    };
    _DB_MEMBER_INFO taken = member("alice", "stolen");
    EXPECT_EQ(link.AddMember(&taken), -108);
    EXPECT_EQ(login("alice", "secret"), 1001);  // unchanged
    EXPECT_EQ(login("alice", "stolen"), -109);
    _DB_MEMBER_INFO fresh = member("carol", "pw1");
    EXPECT_EQ(link.AddMember(&fresh), 1);
    _DB_MEMBER_INFO again = member("carol", "pw2");
    EXPECT_EQ(link.AddMember(&again), -108);
    EXPECT_EQ(login("carol", "pw1"), 1);
    EXPECT_EQ(login("carol", "pw2"), -109);
}

TEST(LoginServerPort, PortsOutside1To65535AreRefusedWithAMessage) {
    const std::string dir = testsupport::TempDir();
    for (const char* port : {"65536", "70000", "-1", "abc", "15100x", ""}) {
        const std::string err = dir + "/err.txt";
        const int status = testsupport::Run(std::string("'") + VELMORA_LOGIN_SERVER_EXE +
                                            "' --port '" + port + "' >/dev/null 2>'" + err + "'");
        EXPECT_EQ(status, 2) << port;
        std::vector<u8> text = testsupport::ReadBytes(err);
        EXPECT_NE(std::string(text.begin(), text.end()).find("port must be"), std::string::npos)
            << port;
    }
}

// Processor ticks (user + system) the process has used.
long Ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// With a handful of descriptors the server's accept loop runs out while
// connections are held; it waits (using next to no processor) and serves
// again once the held connections time out.
TEST(LoginServerDescriptors, RunningOutMakesTheAcceptLoopWaitNotSpin) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        rlimit lim{16, 16};
        setrlimit(RLIMIT_NOFILE, &lim);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(VELMORA_LOGIN_SERVER_EXE, VELMORA_LOGIN_SERVER_EXE, "--port", "0", "--idle", "2000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[64] = {};
    size_t got = 0;
    pollfd p{out[0], POLLIN, 0};
    while (got < sizeof line - 1 && poll(&p, 1, 5000) > 0 && read(out[0], line + got, 1) == 1 &&
           line[got] != '\n')
        ++got;
    close(out[0]);
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "port %d", &port), 1);

    {
        std::vector<std::unique_ptr<Client>> held;
        for (int i = 0; i < 40; ++i) held.push_back(std::make_unique<Client>(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long before = Ticks(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const long used = Ticks(pid) - before;
        // A loop that spun on the failing accept would use the whole second.
        EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << used << " ticks in one second";
    }
    // The held connections are gone (closed here, or timed out there).
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
        served = Serves(port);
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace
