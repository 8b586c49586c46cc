/*
 * Runs the game server as a child process and connects tests to it, either through the client's
 * own login and receive thread or through a plain socket. A client test starts a server, which
 * logs its requests in a temporary folder, then calls Aim, Login and EnterWorld in that order, and
 * after that takes messages one at a time from the buffer shared with the receive thread. Waits
 * are bounded by real time, because the fixture switches the client to the virtual clock.
 */
#include "tests/net/game_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "tests/support/support.h"

namespace nettest {

long long RealMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd) {
    pid_t pid = fork();
    if (pid == 0) {
        // The server ends with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit and not exit, so a failed execv doesn't run the test process's exit handlers or
        // flush its copied buffers a second time.
        _exit(127);
    }
    return pid;
}

// The accounts the tests' servers know unless a test gives its own: the
// sample's (tools/datakit/game_files.cpp) in short.
const char kAccounts[] =
    "classes 12 8 10 6  8 7 9 12  9 12 7 8  14 6 12 4\n"
    "spawn 30 32\n"
    "account 1001 test\n"
    "character index=1 name=바람검객 class=0 level=12 stats=18,11,15,7 weapon=1 x=30 y=32\n"
    "character index=2 name=하늘궁수 class=2 level=7 stats=9,17,10,8 weapon=2 x=33 y=30 "
    "portrait=2\n"
    "account 1002 guest\n"
    "character index=3 name=나그네 class=1 level=3 x=31 y=33 portrait=1\n"
    "nearby index=10 x=28 y=31 class=3 weapon=3 name=문지기\n"
    "nearby index=11 x=34 y=34 class=1 guild=1 rank=255 name=상인\n";

}  // namespace

const char* const kSampleAccounts = "(the datakit's game-accounts.txt)";

// The accounts and script files are written before the process starts, because it gets their paths
// on its command line. Empty accounts mean kAccounts, and an empty script adds no switch.
GameServer::GameServer(const std::vector<std::string>& switches, const std::string& script,
                       const std::string& accounts) {
    dir_ = testsupport::TempDir();
    std::vector<std::string> args = {VELMORA_GAME_SERVER_EXE, "--port", "0", "--log",
                                     dir_ + "/requests.log"};
    args.push_back("--accounts");
    if (accounts == kSampleAccounts) {
        args.push_back(testsupport::DatakitFolder() + "/game-accounts.txt");
    } else {
        testsupport::WriteBytes(dir_ + "/accounts.txt", accounts.empty() ? kAccounts : accounts);
        args.push_back(dir_ + "/accounts.txt");
    }
    if (!script.empty()) {
        testsupport::WriteBytes(dir_ + "/script.txt", script);
        args.push_back("--script");
        args.push_back(dir_ + "/script.txt");
    }
    args.insert(args.end(), switches.begin(), switches.end());
    peer_ = std::make_unique<testsupport::PeerProcess>(args, dir_ + "/stderr.txt");
}

GameServer::~GameServer() = default;

std::string GameServer::Stderr() const {
    std::vector<u8> b = testsupport::ReadBytes(dir_ + "/stderr.txt");
    return std::string(b.begin(), b.end());
}

std::vector<std::string> GameServer::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/requests.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> GameServer::RequestBytes() const {
    std::vector<std::string> out;
    for (const std::string& line : Log()) {
        // A line such as "request: 01 02 | chat length 2" gives "01 02". A colon found only after
        // the bar belongs to the parsed part, so such a line is skipped.
        size_t bar = line.find(" | ");
        size_t colon = line.find(": ");
        if (bar != std::string::npos && colon != std::string::npos && colon < bar)
            out.push_back(line.substr(colon + 2, bar - colon - 2));
    }
    return out;
}

bool GameServer::WaitForLog(const std::string& text, int ms) const {
    const long long end = RealMs() + ms;
    do {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos) return true;
        usleep(5000);
    } while (RealMs() < end);
    return false;
}

int GameServer::RunToEnd(const std::vector<std::string>& args, std::string* output) {
    std::string dir = testsupport::TempDir();
    int fd = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> all = {VELMORA_GAME_SERVER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = Spawn(all, fd, fd);
    close(fd);
    // A server that did start listens for ever: give it a moment, then end it.
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        usleep(10000);
        if (i == 199) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
    std::vector<u8> b = testsupport::ReadBytes(dir + "/out.txt");
    output->assign(b.begin(), b.end());
    // Gives -1 for a process that a signal ended, which can't be mistaken for an exit code, as
    // those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void GameConnection::SetUp() {
    plat::UseVirtualClock(true);
    CreateNetEvent();
    net::ResetReceiveState();
    g_inWorld = 0;
    g_playPhase = 1;
    g_connectionAlive = 0;
    std::memset(g_receiveBuffer, 0, sizeof g_receiveBuffer);
    std::memset(g_chatLines, 0, sizeof g_chatLines);
}

void GameConnection::TearDown() {
    g_inWorld = 0;
    // The thread stops before the socket is closed and the receive state reset, since it uses
    // both.
    StopReceiveThread();
    CloseGameSocket();
    net::SetRecvHook(nullptr);
    net::SetSendHook(nullptr);
    net::ResetReceiveState();
    g_playPhase = 1;
    g_connectionAlive = 0;
    plat::UseVirtualClock(false);
}

void GameConnection::Aim(int port, i32 key) {
    std::memset(g_serverAddresses, 0, sizeof g_serverAddresses);
    std::strcpy(g_serverAddresses[0], "127.0.0.1");
    g_selectedServer = 0;
    g_gameServerPort = static_cast<u16>(port);
    g_loginKey = key;
}

i32 GameConnection::Login() {
    // -1 means no socket could be made; otherwise the result is the verdict of the connection, and
    // only kVerdictEntered marks it alive.
    if (CreateGameSocket() == 0) return -1;
    i32 v = ConnectGameServer();
    if (v == kVerdictEntered) g_connectionAlive = 1;
    return v;
}

void GameConnection::SendLobby(u8 sub, u8 slot) {
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    g_sendBuffer[0] = 2;
    g_sendBuffer[1] = 0xFE;
    g_sendBuffer[2] = 0x6F;
    g_sendBuffer[3] = sub;
    g_sendBuffer[4] = 0xFE;
    g_sendBuffer[5] = slot;
    g_sendBuffer[9] = 0xFE;
    SendRaw(g_sendBuffer, 10);
}

// Reads the answer in three parts: the own record of 2088 bytes with a check value at 2080, a
// 7-byte header with the length in bytes 2 to 5, and the body of that length. This is done before
// the receive thread starts, as both read the same socket and the thread could take bytes meant
// for these calls.
bool GameConnection::EnterWorld(u8 slot, bool inWorld) {
    SendLobby(4, slot);
    static u8 own[2088];
    if (WaitAndReceive(own, sizeof own) != 1 || Rd32(own + 2080) != 123456789) return false;
    if (WaitAndReceive(g_receiveBuffer, 7) != 1 || g_receiveBuffer[6] != 6) return false;
    const u32 length = Rd32(g_receiveBuffer + 2);
    // The length is passed on as a u16, so a larger one would be cut: 65536 would become 0.
    if (length > 65535) return false;
    if (length && WaitAndReceive(g_receiveBuffer, static_cast<u16>(length)) != 1) return false;
    g_receiveState = 0;
    g_receivePartial = 0;
    g_receiveStatus = 0;
    if (!StartReceiveThread()) return false;
    if (inWorld) g_inWorld = 1;
    return true;
}

// State 2 means a whole message is waiting. The acquire load makes the thread's writes to the
// buffer visible, and the body is copied before the release store of 0 hands the buffer back.
// False means that the time ran out or that no zero byte followed the message; in the second case
// body is filled all the same.
bool GameConnection::TakeMessage(std::vector<u8>* body, int ms) {
    const long long end = RealMs() + ms;
    while (RealMs() < end) {
        if (g_receiveState.load(std::memory_order_acquire) == 2) {
            body->assign(g_receiveBuffer, g_receiveBuffer + g_messageLength);
            const bool terminated = g_receiveBuffer[g_messageLength] == 0;
            g_receiveStatus = 0;
            g_receiveState.store(0, std::memory_order_release);
            return terminated;
        }
        plat::Sleep(1);
    }
    return false;
}

void GameConnection::Idle(int ms) {
    const long long end = RealMs() + ms;
    while (RealMs() < end) plat::Sleep(1);
}

std::vector<u8> Bytes(std::initializer_list<int> values) {
    std::vector<u8> out;
    for (int v : values) out.push_back(static_cast<u8>(v));
    return out;
}

u32 Rd32(const u8* p) {
    // Low byte first: 15 CD 5B 07 is 123456789, the check value in EnterWorld. The casts come
    // before the shifts because a u8 would become a signed int, and << 24 could reach its sign
    // bit.
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

u16 Rd16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}

RawClient::RawClient(int port) {
    fd_ = plat::TcpSocket();
    connected_ = plat::TcpConnect(fd_, "127.0.0.1", static_cast<u16>(port), 2000) == 0;
}

RawClient::~RawClient() {
    plat::CloseSocket(fd_);
}

void RawClient::Send(const std::vector<u8>& bytes) {
    plat::SocketSend(fd_, bytes.data(), int(bytes.size()));
}

std::vector<u8> RawClient::Read(size_t n) {
    std::vector<u8> out;
    while (out.size() < n) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        u8 buf[4096];
        // Asks for no more than is still missing, so later bytes stay in the socket. The result is
        // shorter than n when the peer closes or nothing comes for 5 s.
        int k = plat::SocketRecv(fd_, buf, int(std::min(sizeof buf, n - out.size())));
        if (k <= 0) break;
        out.insert(out.end(), buf, buf + k);
    }
    return out;
}

// True once the peer has closed or the read fails. A byte that does arrive is used up and gives
// false, as does 5 s of silence.
bool RawClient::Ended() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    u8 b;
    return plat::SocketRecv(fd_, &b, 1) <= 0;
}

}  // namespace nettest
