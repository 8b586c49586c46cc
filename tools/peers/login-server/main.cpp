// A login server on loopback. It answers the handshake, logins (the result
// comes from the accounts file) and the member requests, and can misbehave
// in the ways the client's tests need.
//
//   velmora-login-server [--port N] [--accounts FILE] [fault switches]
//
// It prints "port N" on stdout once it listens (N is the chosen port when
// --port is 0; another port outside 1..65535 is refused) and serves
// connections until it is killed.
//
// It stays up under abuse: a connection must start with the handshake (a
// request before it closes the connection); a connection that sends nothing,
// or stops in the middle of a frame, for --idle MS (default 30 s) is closed,
// and so is one that sends no new request for 10 minutes after the
// handshake; when descriptors run out the accept loop waits. Adding a member
// whose id exists returns -108 and keeps the account; a request body too
// short for its record returns -102.
//
// Accounts file: one account per line, "id password result"; the result is
// what a login with that id and password returns (a login key above 0, or a
// code of 0 or less). Lines starting with '#' are comments. A wrong password
// gives -109, an unknown id -107.
//
// Fault switches act on the requests of one type (--on TYPE, default 105,
// the login; -1 for every type), on the first --count N of them (default all):
//   --delay MS          answer after MS milliseconds
//   --no-reply          never answer
//   --wrong-seq         answer with the previous sequence number
//   --wrong-kind        answer with frame kind 2 instead of 3
//   --wrong-word        answer the handshake with another word (type 0 only)
//   --bad-checksum      answer with a wrong checksum
//   --two-frames        send a stale answer and the real one in one write
//   --split             send the answer one byte at a time
//   --close             close the connection instead of answering
//   --oversized         answer with a length larger than any receive buffer
//   --tiny-length       answer with a length shorter than type and sequence
//   --short-payload     answer with type and sequence but no body
// Other switches:
//   --idle MS           the idle time-out before the handshake and inside a frame
//   --checksum on|off   whether answers carry a checksum (default on)
//   --close-on-accept   close every connection right after accepting it
//   --word HEX          the handshake word to expect and echo
//   --log FILE          one line per login: "login id ID server N result R",
//                       N the record's server number (its i32 at 28)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/peers/common/peer_net.h"

namespace {

struct Account {
    std::string password;
    int32_t result;
};

struct Options {
    int port = 0;
    std::string accountsFile;
    int64_t on = 105;
    int count = -1;
    int delayMs = 0;
    bool noReply = false, wrongSeq = false, wrongKind = false, wrongWord = false;
    bool badChecksum = false, twoFrames = false, split = false, closeInstead = false;
    bool oversized = false, tinyLength = false, shortPayload = false;
    bool checksum = true, closeOnAccept = false;
    uint32_t word = 0x4B4E4C41;
    int idleMs = peers::kIdleTimeoutMs;
    std::string logFile;
};

// How long a signed-in connection may wait between requests: the player may
// retype a password over the same connection.
constexpr int kSessionIdleMs = 10 * 60 * 1000;

// AddMember's answer when the id is taken, and a request too short for its record.
constexpr int32_t kIdInUse = -108;
constexpr int32_t kBadInput = -102;

Options g_opt;
std::mutex g_mutex;
std::FILE* g_log = nullptr;  // --log; written under g_mutex
std::map<std::string, Account> g_accounts;
std::atomic<int> g_faultsUsed{0};

uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put32(std::vector<uint8_t>* v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>* v, uint16_t x) {
    v->push_back(uint8_t(x));
    v->push_back(uint8_t(x >> 8));
}
int32_t Checksum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += uint32_t(int32_t(int8_t(p[i])));
    return int32_t(s);
}

bool SendAll(int fd, const uint8_t* p, size_t n) {
    return peers::SendAll(fd, p, n);
}

std::string Field(const uint8_t* p, size_t n) {
    size_t k = strnlen(reinterpret_cast<const char*>(p), n);
    return std::string(reinterpret_cast<const char*>(p), k);
}

void LoadAccounts(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "login-server: cannot read %s\n", path.c_str());
        return;
    }
    char line[512];
    while (std::fgets(line, sizeof(line), f)) {
        if (line[0] == '#') continue;
        char id[64], pw[64];
        long result;
        if (std::sscanf(line, "%63s %63s %ld", id, pw, &result) == 3)
            g_accounts[id] = Account{pw, int32_t(result)};
    }
    std::fclose(f);
}

// The response body for one request.
std::vector<uint8_t> Answer(uint32_t type, const uint8_t* body, size_t n) {
    std::vector<uint8_t> out;
    std::lock_guard<std::mutex> lock(g_mutex);
    switch (type) {
        case 0:
            Put32(&out, n >= 4 ? Rd32(body) : 0);
            break;
        case 100: {  // GetMemberNum: 1 when the name is an account
            std::string name = n >= 12 ? Field(body, 12) : "";
            Put32(&out, g_accounts.count(name) ? 1 : 0);
            break;
        }
        case 102: {  // AddMember: id and password in the first 26 bytes
            int32_t result = kBadInput;
            if (n >= 26) {
                // An existing account is never overwritten.
                result =
                    g_accounts.emplace(Field(body, 13), Account{Field(body + 13, 13), 1}).second
                        ? 1
                        : kIdInUse;
            }
            Put32(&out, uint32_t(result));
            break;
        }
        case 103: {  // GetMemberInfo: i32 1 when known, then the request's id
            std::string id = n >= 13 ? Field(body, 13) : "";
            out.assign(272, 0);
            uint32_t found = g_accounts.count(id) ? 1 : 0;
            for (int i = 0; i < 4; ++i) out[i] = uint8_t(found >> (8 * i));
            std::memcpy(out.data() + 4, id.data(), std::min<size_t>(id.size(), 12));
            break;
        }
        case 105: {
            int32_t result = -100;
            if (n >= 36) {
                auto it = g_accounts.find(Field(body, 13));
                if (it == g_accounts.end())
                    result = -107;
                else if (it->second.password != Field(body + 13, 13))
                    result = -109;
                else
                    result = it->second.result;
            }
            if (g_log) {
                std::fprintf(g_log, "login id %s server %d result %d\n",
                             n >= 13 ? Field(body, 13).c_str() : "",
                             n >= 32 ? int32_t(Rd32(body + 28)) : 0, result);
                std::fflush(g_log);
            }
            Put32(&out, uint32_t(result));
            break;
        }
        case 108:
        case 116:
            Put32(&out, 1);
            break;
        default:
            Put32(&out, uint32_t(-1));
            break;
    }
    return out;
}

std::vector<uint8_t> Frame(uint16_t kind, uint32_t type, uint32_t seq,
                           const std::vector<uint8_t>& body, bool badSum) {
    std::vector<uint8_t> payload;
    Put32(&payload, type);
    Put32(&payload, seq);
    payload.insert(payload.end(), body.begin(), body.end());
    std::vector<uint8_t> f;
    Put16(&f, uint16_t(payload.size()));
    Put16(&f, uint16_t((g_opt.checksum ? 4 : 0) | kind));
    f.insert(f.end(), payload.begin(), payload.end());
    if (g_opt.checksum) Put32(&f, uint32_t(Checksum(payload.data(), payload.size()) + badSum));
    return f;
}

// Returns false when the connection is to end.
bool Serve(int fd, uint32_t type, uint32_t seq, const uint8_t* body, size_t n) {
    bool fault = (g_opt.on < 0 || int64_t(type) == g_opt.on) &&
                 (g_opt.count < 0 || g_faultsUsed.fetch_add(1) < g_opt.count);
    std::vector<uint8_t> answer = Answer(type, body, n);
    if (type == 0 && g_opt.wrongWord && (g_opt.count < 0 || fault)) {
        answer.assign(4, 0);
        answer[0] = 0x55;
    }
    if (!fault)
        return SendAll(fd, Frame(3, type, seq, answer, false).data(),
                       Frame(3, type, seq, answer, false).size());
    if (g_opt.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(g_opt.delayMs));
    if (g_opt.noReply) return true;
    if (g_opt.closeInstead) return false;
    uint16_t kind = g_opt.wrongKind ? 2 : 3;
    uint32_t s = g_opt.wrongSeq ? seq - 1 : seq;
    if (g_opt.shortPayload) answer.clear();
    std::vector<uint8_t> out = Frame(kind, type, s, answer, g_opt.badChecksum);
    if (g_opt.oversized) {
        out[0] = 0xF0;
        out[1] = 0xFF;
    }
    if (g_opt.tinyLength) {
        out[0] = 4;
        out[1] = 0;
    }
    if (g_opt.twoFrames) {
        std::vector<uint8_t> stale = Frame(3, type, seq - 1, Answer(type, body, n), false);
        stale.insert(stale.end(), out.begin(), out.end());
        out.swap(stale);
    }
    if (g_opt.split) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        for (uint8_t b : out) {
            if (!SendAll(fd, &b, 1)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    return SendAll(fd, out.data(), out.size());
}

void Connection(int fd) {
    bool greeted = false;  // the handshake came
    for (;;) {
        uint8_t header[4];
        // The first byte of a frame may keep a signed-in client waiting; the
        // rest of the frame must follow without a long pause.
        if (!peers::RecvAll(fd, header, 1, greeted ? kSessionIdleMs : g_opt.idleMs)) break;
        if (!peers::RecvAll(fd, header + 1, 3, g_opt.idleMs)) break;
        uint16_t n = uint16_t(header[0] | header[1] << 8);
        uint16_t flags = uint16_t(header[2] | header[3] << 8);
        std::vector<uint8_t> payload(n);
        if (!peers::RecvAll(fd, payload.data(), n, g_opt.idleMs)) break;
        if (flags & 4) {
            uint8_t sum[4];
            if (!peers::RecvAll(fd, sum, 4, g_opt.idleMs)) break;
            if (int32_t(Rd32(sum)) != Checksum(payload.data(), n)) {
                std::fprintf(stderr, "login-server: bad checksum from client\n");
                break;
            }
        }
        if ((flags & 3) != 2 || n < 8) continue;
        uint32_t type = Rd32(payload.data()), seq = Rd32(payload.data() + 4);
        if (type == 0 && (n < 12 || Rd32(payload.data() + 8) != g_opt.word)) {
            std::fprintf(stderr, "login-server: unknown handshake word\n");
            break;
        }
        if (type != 0 && !greeted) {
            std::fprintf(stderr, "login-server: request %u before the handshake refused\n", type);
            break;
        }
        greeted = true;
        if (!Serve(fd, type, seq, payload.data() + 8, n - 8u)) break;
    }
    close(fd);
}

bool Flag(const char* a, const char* name) {
    return std::strcmp(a, name) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (Flag(a, "--port")) {
            if (!peers::ParsePort(next, &g_opt.port)) return 2;
            ++i;
        } else if (Flag(a, "--idle"))
            g_opt.idleMs = std::atoi(next), ++i;
        else if (Flag(a, "--accounts"))
            g_opt.accountsFile = next, ++i;
        else if (Flag(a, "--log"))
            g_opt.logFile = next, ++i;
        else if (Flag(a, "--on"))
            g_opt.on = std::atoll(next), ++i;
        else if (Flag(a, "--count"))
            g_opt.count = std::atoi(next), ++i;
        else if (Flag(a, "--delay"))
            g_opt.delayMs = std::atoi(next), ++i;
        else if (Flag(a, "--word"))
            g_opt.word = uint32_t(std::strtoul(next, nullptr, 16)), ++i;
        else if (Flag(a, "--checksum"))
            g_opt.checksum = std::strcmp(next, "off") != 0, ++i;
        else if (Flag(a, "--no-reply"))
            g_opt.noReply = true;
        else if (Flag(a, "--wrong-seq"))
            g_opt.wrongSeq = true;
        else if (Flag(a, "--wrong-kind"))
            g_opt.wrongKind = true;
        else if (Flag(a, "--wrong-word"))
            g_opt.wrongWord = true;
        else if (Flag(a, "--bad-checksum"))
            g_opt.badChecksum = true;
        else if (Flag(a, "--two-frames"))
            g_opt.twoFrames = true;
        else if (Flag(a, "--split"))
            g_opt.split = true;
        else if (Flag(a, "--close"))
            g_opt.closeInstead = true;
        else if (Flag(a, "--close-on-accept"))
            g_opt.closeOnAccept = true;
        else if (Flag(a, "--oversized"))
            g_opt.oversized = true;
        else if (Flag(a, "--tiny-length"))
            g_opt.tinyLength = true;
        else if (Flag(a, "--short-payload"))
            g_opt.shortPayload = true;
        else {
            std::fprintf(stderr, "login-server: unknown switch %s\n", a);
            return 2;
        }
    }
    if (g_opt.wrongWord && g_opt.on == 105) g_opt.on = 0;
    if (!g_opt.accountsFile.empty()) LoadAccounts(g_opt.accountsFile);
    if (!g_opt.logFile.empty() && !(g_log = std::fopen(g_opt.logFile.c_str(), "w"))) {
        std::fprintf(stderr, "login-server: cannot write the log %s\n", g_opt.logFile.c_str());
        return 2;
    }

    int port = 0;
    int ls = peers::ListenLoopback(g_opt.port, &port);
    if (ls < 0) return 1;
    std::printf("port %d\n", port);
    std::fflush(stdout);
    peers::AcceptLoop(ls, [](int fd) {
        if (g_opt.closeOnAccept)
            close(fd);
        else
            Connection(fd);
    });
}
