#include "tests/authlink/peers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "tests/support/support.h"

namespace authtest {

LoginServer::LoginServer(const std::vector<std::string>& switches,
                         const std::string& accountsFile) {
    std::vector<std::string> args = {VELMORA_LOGIN_SERVER_EXE, "--port", "0"};
    if (!accountsFile.empty()) {
        args.push_back("--accounts");
        args.push_back(accountsFile);
    }
    args.insert(args.end(), switches.begin(), switches.end());
    m_peer = std::make_unique<testsupport::PeerProcess>(args);
}

LoginServer::~LoginServer() = default;

std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

std::uint32_t Rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The length covers type, sequence number and body, not the checksum: a 4-byte body gives 12, and
// kind 3 with checksum gives flags 7.
std::vector<std::uint8_t> Response(std::uint32_t type, std::int32_t seq,
                                   const std::vector<std::uint8_t>& body, bool checksum,
                                   std::uint16_t kind) {
    std::vector<std::uint8_t> payload = Le32(type);
    std::vector<std::uint8_t> s = Le32(std::uint32_t(seq));
    payload.insert(payload.end(), s.begin(), s.end());
    payload.insert(payload.end(), body.begin(), body.end());
    std::vector<std::uint8_t> f = {std::uint8_t(payload.size()), std::uint8_t(payload.size() >> 8),
                                   std::uint8_t((checksum ? 4 : 0) | kind), 0};
    f.insert(f.end(), payload.begin(), payload.end());
    if (checksum) {
        std::int32_t sum = 0;
        // Bytes are summed as signed values, so 0xEE adds -18 rather than 238.
        for (std::uint8_t b : payload) sum += std::int8_t(b);
        std::vector<std::uint8_t> c = Le32(std::uint32_t(sum));
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

// The working directory belongs to the whole process, so two of these objects must be destroyed in
// reverse order of creation.
WorkFolder::WorkFolder() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof(buf))) m_old = buf;
    m_path = testsupport::TempDir();
    if (chdir(m_path.c_str()) != 0) std::perror("chdir");
}

WorkFolder::~WorkFolder() {
    if (!m_old.empty() && chdir(m_old.c_str()) != 0) std::perror("chdir");
}

std::string WorkFolder::ReadFile(const std::string& name) const {
    std::vector<u8> b = testsupport::ReadBytes(m_path + "/" + name);
    return std::string(b.begin(), b.end());
}

void WorkFolder::WriteFile(const std::string& name, const std::string& text) const {
    testsupport::WriteBytes(m_path + "/" + name, text);
}

namespace {
HostRecorder g_host;
// Keeps overlapping RecordBox calls from writing the string at the same time; the counters are
// atomic.
std::mutex g_boxMutex;

void RecordPost(std::intptr_t window, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (message == kAuthLinkNotifyMessage) ++g_host.posts;
    g_host.lastWindow = window;
}
void RecordSignal(void*) {
    ++g_host.closes;
}
void RecordBox(const char*, const char* text) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_host.lastBox = text;
    ++g_host.boxes;
}
}  // namespace

HostRecorder& Host() {
    return g_host;
}

void ResetHost() {
    g_host.posts = 0;
    g_host.closes = 0;
    g_host.lastWindow = -1;
    g_host.boxes = 0;
    g_host.lastBox.clear();
}

AuthLinkHostHooks RecordingHooks() {
    return AuthLinkHostHooks{&RecordPost, &RecordSignal, &RecordBox};
}

_AUTHLINK_CREATE_EX_INFO ExInfo(int port, std::uint32_t returnTimeout, std::uint32_t sendTimeout,
                                std::uint16_t securityType) {
    // Static so that the pointer in the record stays valid after the return. Only its address
    // matters, as RecordSignal ignores its argument.
    static int closeEvent;
    _AUTHLINK_CREATE_EX_INFO info{};
    info.hostWindow = 7;
    info.caption = "velmora";
    info.iniPath = "Login.ini";
    info.notifyMode = 1;
    info.closeNotify = &closeEvent;
    info.address = "127.0.0.1";
    info.return_timeout = returnTimeout;
    info.send_timeout = sendTimeout;
    info.recv_timeout = 2000;
    info.send_packet_size = 0;
    info.recv_packet_size = 65000;
    info.max_send_data_size = 4096;
    info.max_recv_data_size = 4096;
    info.port = std::uint16_t(port);
    info.security_type = securityType;
    info.hooks = RecordingHooks();
    return info;
}

_DB_LOGIN_INFO LoginRecord(const char* id, const char* password) {
    _DB_LOGIN_INFO r{};
    // A text of 12 or more characters is copied without a terminator.
    std::strncpy(r.id, id, 12);
    std::strncpy(r.password, password, 12);
    r.serverNumber = 1;
    return r;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string WriteAccounts(const WorkFolder& folder) {
    folder.WriteFile("accounts.txt",
                     "# id password result\nalice secret 1001\nbob hunter2 2002\n"
                     "frozen pw -104\nbusy pw -110\n");
    return folder.Path() + "/accounts.txt";
}

}  // namespace authtest
