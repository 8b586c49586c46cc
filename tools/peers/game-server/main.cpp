// A game server on loopback for the tests and ./run. It takes the game
// login, answers the lobby requests from its accounts file, takes a client
// into the world and then plays a script of timed messages, and can
// misbehave in the ways the client's tests need.
//
//   velmora-game-server [--port N] [--accounts FILE] [--script FILE] [--log FILE]
//                       [switches]
//
// It prints "port N" on stdout once it listens (N is the chosen port when
// --port is 0; the default is 5001) and serves connections, each on its own
// thread, until it is killed.
//
// Requests, as they arrive (all little-endian):
//   - 10-byte commands: group, FE, code, argument, FE, four argument bytes,
//     FE. Bytes 1, 4 and 9 must be FE; a command without its markers cannot
//     be framed, so the connection is closed.
//   - the chat record: 1, payload length n, payload; 2 + n bytes, at least 10.
//   - the create request: the lobby command with sub-code 3 followed by a
//     12-byte name (22 bytes).
// The first request must be the game login (02 FE 6F 0B FE key FE); anything
// else first is refused and the connection closed. A connection that sends
// nothing before its login, or stops inside a request, is closed after the
// idle time-out (--idle MS, default 30000).
//
// Game login: a key of the accounts file gets the verdict byte of --verdict
// (default 99: entered) and the connection stays open (after a verdict but
// 99 the client is not in and may only log in again); an unknown key gets 0
// and the connection is closed.
//
// Lobby (group 2, code 6F, the sub-code in byte 3, the slot in byte 5):
//   1 list     136 bytes: magic 123456789, count, four 32-byte slots (index,
//              name, portrait at 18, figures at 20: level and the four stats)
//   2 figures  16 signed bytes, four per class (the file's "classes" line)
//   3 create   i32: the new slot, -201 name taken, -202 no free slot,
//              -203 bad class or empty name
//   4 start    the 2,088-byte own record (magic 123456789 at 2080, own index
//              at 2084), the nearby-list head (00 01 u32-length 06) and the
//              27-byte records of the file's nearby characters; then the
//              client is in the world. An empty slot gets 2,088 zero bytes.
//   5 delete   the character leaves its slot (later ones move up); 136 bytes
//              as for the list
// In the world the script runs (see script.h for its format: timed framed
// messages "at MS", repeats "every MS", answers "on HEX... :", raw bytes and
// closes). Requests 03 FE 00 (leave to character selection) answer with the
// leave record 100 of the own index and go back to the lobby (the script
// stops; a new world entry starts it again); 03 FE 01 (quit) closes. The
// keep-alive reply 04 FE 2C is logged; --keepalive MS sends the keep-alive
// record (44) every MS ms.
//
// Trade (trade.h), before the script's answers: talking to NPC 1, 2 or 3
// (2/3) opens its service window (31), 2/6 sends its shop list (35), 2/7
// buys into free bag slots (78, then the figures 66 with the gold left),
// 2/5 sells bag slots (79, 66), 4/14 recharges a charged item at NPC 2 or 3
// (81, 66); 5/0 at a nearby character opens an exchange (37) in which that
// character offers a big red potion and 300 gold, 5/1, 5/2 and 5/4 change the
// own offer (37), 5/9 cancels (notice 49), and 5/11 confirms both sides
// (notices 50), hands the goods over (79, 78, 66) and ends it (notice 51).
// What does not fit the character's bag and gold is answered with the
// client's notice for it (9, 10, 11, 53, 70 to 72) or refused; the log
// names each outcome in a "trade:" line after the request's.
//
// Accounts file (velmora-datakit writes sample/game-accounts.txt):
//   classes F x16           the creation screen's figures, class c at 4c..4c+3
//   spawn X Y               where new characters start
//   account KEY NAME        an account, by the login key the login server gives
//   character name=N f=v... the account's next slot; fields (defaults in
//                           world_data.h): index class level attack defence
//                           stats=s,d,c,i stamina magic pairs=8 values
//                           equip=8 bag slots bag=slot:code[:charges],...
//                           spells=id:level,... hp mp maxhp maxmp exp nextexp
//                           gold guild rank weapon spell x y quick=4
//                           spellquick=4 statpoints spellpoints skills=5
//                           portrait
//   nearby index=I x=X y=Y class=C weapon=W state=S guild=G rank=R name=N
// Names are the file's bytes (Wansung), at most 12, without spaces.
//   --keep-accounts   the server writes its accounts back to the --accounts
//                     file after every change: a character made or deleted,
//                     a character back from the world (its place, figures and
//                     bag), and, on SIGTERM or SIGINT, the characters still in
//                     the world before it ends. Each write goes to FILE.tmp
//                     first and is renamed over FILE, so a server killed at
//                     any moment leaves the old file or the new one whole.
//
// The log (--log FILE) has one line per request, in the order they arrived:
//   conn N: HEX BYTES | what it is (login key 1001 verdict 99, list, create
//   class 0 name ... result 1, start slot 0, delete slot 1, chat length 5,
//   command 2/1 arg 0, keepalive reply, leave 0, bad markers, refused ...)
// and a line for each connection event (accepted, closed, idle time-out).
//
// Fault switches act on the replies chosen by --on (a lobby sub-code 1..5 or
// 11, "lobby" for every lobby reply and the verdict (the default), "head" for
// the nearby-list head and "nearby" for the nearby list of the start reply
// alone, "world" for the world messages, "all"), after the first --skip N of
// them (default 0) the next --count N (default all):
//   --delay MS        wait MS before the reply (logged as "reply sent after
//                     MS ms (N bytes)" when it goes)
//   --pieces N        send it in N pieces, --gap MS apart (default 20)
//   --bytewise        send it one byte at a time, --gap MS apart (default 1)
//   --silent          never send it
//   --hold            send it only once the next request has come, just
//                     before that request is handled (a reply that is late
//                     whatever the client's pace)
//   --close-in-reply  send the first half of it, then close
//   --stall-in-reply  send the first half of it, then nothing more
//   --close-instead   close the connection instead of sending it
// Other switches:
//   --coalesce        the start reply in one write, and world messages due
//                     at the same moment in one write
//   --close-after-accept   close each connection at once
//   --close-in-world MS    close MS after the world entry
//   --bad-magic       world messages start with 00 instead of DE
//   --oversized       world messages announce a body of 65,535 bytes
//   --oversized-list  the nearby-list head announces 70,000 bytes
// The living world (world.h says what lives there and how it answers):
//   --world SEED      the sample village, shared by every client in the world;
//                     it answers the requests in the world but the trade's
//                     (beside the script), and the trade works on its bag and gold
//   --world-calm      without its ambient life (for tests)
//   --world-tick MS   the length of its tick (default 100)
//                     (--world and --answers exclude each other)
//   --answers         answers walks, runs, chat lines and attacks on monsters
//                     (answers.h)
//   --after-leave N   N keep-alive messages right behind the leave record, in
//                     the same write (a world that had them under way)
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/peers/common/peer_net.h"
#include "tools/peers/game-server/answers.h"
#include "tools/peers/game-server/script.h"
#include "tools/peers/game-server/trade.h"
#include "tools/peers/game-server/world.h"
#include "tools/peers/game-server/world_data.h"

namespace gameserver {
namespace {

constexpr int kOnLobby = -1, kOnWorld = -2, kOnAll = -3, kOnHead = -4, kOnNearby = -5;

struct Options {
    int port = 5001;
    std::string accountsFile, scriptFile, logFile;
    int on = kOnLobby;
    int skip = 0;
    int count = -1;
    int delayMs = 0;
    int pieces = 1;
    int gapMs = -1;
    bool bytewise = false, silent = false, closeInReply = false, hold = false;
    bool stallInReply = false, closeInstead = false;
    bool coalesce = false, closeAfterAccept = false, badMagic = false, oversized = false;
    bool oversizedList = false;
    int closeInWorldMs = -1;
    int verdict = 99;
    int keepaliveMs = 0;
    int afterLeave = 0;
    int idleMs = peers::kIdleTimeoutMs;
    bool world = false;
    LivingOptions living;
    bool answers = false;
    bool keepAccounts = false;
};

Options g_opt;
World g_world;
std::vector<ScriptLine> g_script;
std::FILE* g_log = nullptr;
std::mutex g_logMutex;
std::atomic<int> g_connections{0};
std::atomic<int> g_faultsUsed{0};
std::atomic<int> g_faultsSeen{0};
LivingWorld* g_living = nullptr;

// --keep-accounts: the accounts back to their file; the caller holds the
// world's lock.
void KeepAccounts() {
    if (g_opt.keepAccounts) SaveWorld(g_opt.accountsFile, g_world);
}

int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

void Log(int conn, const std::string& text) {
    if (!g_log) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fprintf(g_log, "conn %d: %s\n", conn, text.c_str());
    std::fflush(g_log);
}

int32_t Rd32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

Bytes Le32(int32_t v) {
    Bytes b(4);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(v) >> (8 * i));
    return b;
}

// A name field as it goes into the log: the bytes up to the first NUL.
std::string NameOf(const uint8_t* p, size_t n) {
    size_t k = strnlen(reinterpret_cast<const char*>(p), n);
    return std::string(reinterpret_cast<const char*>(p), k);
}

class Connection {
  public:
    Connection(int fd, int id) : fd_(fd), id_(id) {}
    void Run();

  private:
    enum class Read { Ok, Closed, Idle, BadMarkers };
    Read ReadRequest(Bytes* out);
    bool HandleLogin(const Bytes& r);
    bool HandleLobby(const Bytes& r);
    bool HandleWorld(const Bytes& r);
    bool Fault(int target);
    bool SendBlock(const Bytes& bytes, bool fault);
    bool SendWorldMessage(const Bytes& body);
    void EnterWorld(int ownIndex);
    void LeaveWorld();
    void WorldLoop();
    void CloseNow(const char* why);

    int fd_;
    int id_;
    std::mutex sendMutex_;
    Bytes held_;  // --hold: the reply that goes out before the next request's
    std::atomic<bool> closed_{false};
    bool loggedIn_ = false;
    int32_t key_ = 0;
    bool inWorld_ = false;
    int ownIndex_ = 0;
    std::thread world_;
    std::atomic<bool> worldStop_{false};
    int session_ = 0;  // in the living world
    int slot_ = 0;
    Trade trade_;
    std::unique_ptr<Answers> answers_;  // --answers
};

bool Connection::Fault(int target) {
    const bool chosen =
        g_opt.on == kOnAll || g_opt.on == target || (g_opt.on == kOnLobby && target >= 0);
    if (!chosen || g_faultsSeen.fetch_add(1) < g_opt.skip) return false;
    return g_opt.count < 0 || g_faultsUsed.fetch_add(1) < g_opt.count;
}

void Connection::CloseNow(const char* why) {
    if (closed_.exchange(true)) return;
    Log(id_, std::string("closed by the server (") + why + ")");
    // Ends the stream; the reader sees it and the descriptor is closed once,
    // by the reader, when the connection ends.
    shutdown(fd_, SHUT_RDWR);
}

// Sends one reply or message, with the fault switches when `fault` is set.
// False when the connection is to end.
bool Connection::SendBlock(const Bytes& bytes, bool fault) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (closed_) return false;
    if (!fault) return peers::SendAll(fd_, bytes.data(), bytes.size());
    SleepMs(g_opt.delayMs);
    if (g_opt.delayMs > 0 && !g_opt.silent && !g_opt.hold)
        Log(id_, "reply sent after " + std::to_string(g_opt.delayMs) + " ms (" +
                     std::to_string(bytes.size()) + " bytes)");
    if (g_opt.silent) {
        Log(id_, "reply withheld (" + std::to_string(bytes.size()) + " bytes)");
        return true;
    }
    if (g_opt.hold) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        Log(id_, "reply held until the next request (" + std::to_string(bytes.size()) + " bytes)");
        return true;
    }
    if (g_opt.closeInstead) {
        closed_ = true;
        Log(id_, "closed by the server (instead of a reply of " + std::to_string(bytes.size()) +
                     " bytes)");
        shutdown(fd_, SHUT_RDWR);
        return false;
    }
    if (g_opt.stallInReply) {
        peers::SendAll(fd_, bytes.data(), bytes.size() / 2);
        Log(id_, "reply stalled after " + std::to_string(bytes.size() / 2) + " of " +
                     std::to_string(bytes.size()) + " bytes");
        return true;
    }
    if (g_opt.closeInReply) {
        peers::SendAll(fd_, bytes.data(), bytes.size() / 2);
        closed_ = true;
        Log(id_, "closed by the server (in a reply, after " + std::to_string(bytes.size() / 2) +
                     " of " + std::to_string(bytes.size()) + " bytes)");
        shutdown(fd_, SHUT_RDWR);
        return false;
    }
    size_t pieces = g_opt.bytewise ? bytes.size() : size_t(std::max(1, g_opt.pieces));
    pieces = std::max<size_t>(1, std::min(pieces, bytes.size()));
    const int gap = g_opt.gapMs >= 0 ? g_opt.gapMs : (g_opt.bytewise ? 1 : 20);
    size_t sent = 0;
    for (size_t i = 0; i < pieces; ++i) {
        const size_t end = bytes.size() * (i + 1) / pieces;
        if (i) SleepMs(gap);
        if (!peers::SendAll(fd_, bytes.data() + sent, end - sent)) return false;
        sent = end;
    }
    return true;
}

Bytes FrameWorld(const Bytes& body) {
    Bytes f = peers::FrameMessage(body);
    if (g_opt.badMagic) f[0] = 0x00;
    if (g_opt.oversized) f[4] = f[5] = 0xFF;
    return f;
}

bool Connection::SendWorldMessage(const Bytes& body) {
    return SendBlock(FrameWorld(body), Fault(kOnWorld));
}

// Reads up to n more bytes onto the end of *out; false when the peer closes
// or stays silent for the idle time-out before all n came (what did come is
// kept, for the log).
bool ReadMore(int fd, Bytes* out, size_t n) {
    while (n) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, g_opt.idleMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        uint8_t buf[256];
        ssize_t k = recv(fd, buf, std::min(n, sizeof buf), 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        out->insert(out->end(), buf, buf + k);
        n -= size_t(k);
    }
    return true;
}

Connection::Read Connection::ReadRequest(Bytes* out) {
    out->assign(1, 0);
    // Before the game login a silent client is shut out; after it the player
    // may idle on a screen for as long as it likes.
    if (!peers::RecvAll(fd_, out->data(), 1, loggedIn_ ? -1 : g_opt.idleMs)) {
        out->clear();
        return loggedIn_ || closed_ ? Read::Closed : Read::Idle;
    }
    size_t need = 10;
    if ((*out)[0] == 1) {  // the chat record carries its own length
        if (!ReadMore(fd_, out, 1)) return Read::Idle;
        need = std::max<size_t>(10, 2 + (*out)[1]);
    }
    if (!ReadMore(fd_, out, need - out->size())) return Read::Idle;
    if ((*out)[0] == 1) return Read::Ok;
    const Bytes& r = *out;
    if (r[1] != 0xFE || r[4] != 0xFE || r[9] != 0xFE) return Read::BadMarkers;
    // The create request's name follows its command.
    if (r[0] == 2 && r[2] == 0x6F && r[3] == 3 && !ReadMore(fd_, out, 12)) return Read::Idle;
    return Read::Ok;
}

// What a request outside the lobby is, for the log.
std::string Describe(const Bytes& r) {
    if (r[0] == 1) return "chat length " + std::to_string(r[1]);
    if (r[0] == 4 && r[2] == 44) return "keepalive reply";
    if (r[0] == 3) return "leave " + std::to_string(r[2]);
    return "command " + std::to_string(r[0]) + "/" + std::to_string(r[2]) + " arg " +
           std::to_string(r[3]);
}

bool IsLobby(const Bytes& r) {
    return r[0] == 2 && r[2] == 0x6F;
}

bool Connection::HandleLogin(const Bytes& r) {
    const std::string hex = Hex(r.data(), r.size());
    if (!(r[0] != 1 && IsLobby(r) && r[3] == 11)) {
        Log(id_, hex + " | refused before the game login");
        CloseNow("a request before the game login");
        return false;
    }
    key_ = Rd32(r.data() + 5);
    bool known;
    {
        std::lock_guard<std::mutex> lock(g_world.mutex);
        known = g_world.accounts.count(key_) != 0;
    }
    const int verdict = known ? g_opt.verdict : 0;
    Log(id_, hex + " | login key " + std::to_string(key_) + (known ? "" : " (unknown)") +
                 " verdict " + std::to_string(verdict));
    if (!SendBlock({uint8_t(verdict)}, Fault(11))) return false;
    if (!known) {
        CloseNow("an unknown key");
        return false;
    }
    // After another verdict the client is not in; it may try again.
    loggedIn_ = verdict == 99;
    return true;
}

bool Connection::HandleLobby(const Bytes& r) {
    const std::string hex = Hex(r.data(), r.size());
    if (r[0] == 1 || !IsLobby(r)) {
        Log(id_, hex + " | " + Describe(r) + " (outside the world, ignored)");
        return true;
    }
    const int sub = r[3], slot = r[5];
    std::unique_lock<std::mutex> lock(g_world.mutex);
    Account& account = g_world.accounts[key_];
    switch (sub) {
        case 1: {
            Bytes list = CharacterList(account);
            lock.unlock();
            Log(id_, hex + " | list");
            return SendBlock(list, Fault(1));
        }
        case 2: {
            Bytes figures = ClassFigures(g_world);
            lock.unlock();
            Log(id_, hex + " | figures");
            return SendBlock(figures, Fault(2));
        }
        case 3: {
            const std::string name = NameOf(r.data() + 10, 12);
            const int32_t result = CreateCharacter(&g_world, &account, r[5], name);
            if (g_living && result >= 0) {
                StarterKit(&account.characters[result]);
                SettleFigures(&account.characters[result]);
            }
            if (result >= 0) KeepAccounts();
            lock.unlock();
            Log(id_, hex + " | create class " + std::to_string(r[5]) + " name " + name +
                         " result " + std::to_string(result));
            return SendBlock(Le32(result), Fault(3));
        }
        case 4: {
            if (slot >= int(account.characters.size())) {
                lock.unlock();
                Log(id_, hex + " | start slot " + std::to_string(slot) + " (empty)");
                return SendBlock(Bytes(kOwnRecordSize, 0), Fault(4));
            }
            Character c = account.characters[slot];
            // The living world holds HP, MP and stamina within the maxima the
            // client computes (the own record already agrees).
            if (g_living) SettleFigures(&c);
            Bytes own = OwnCharacterRecord(c);
            Bytes list = g_living ? Bytes{} : NearbyList(g_world, c.index);
            trade_.Start(c, g_world.nearby);
            lock.unlock();
            if (g_living) list = g_living->NearbyList(c.index);
            Bytes head = NearbyHead(g_opt.oversizedList ? 70000u : uint32_t(list.size()));
            Log(id_, hex + " | start slot " + std::to_string(slot) + " index " +
                         std::to_string(c.index) + " nearby " +
                         std::to_string(list.size() / kNearbyRecordSize));
            const bool fault = Fault(4);
            // A reply withheld or stalled leaves the client outside the world.
            const bool loses = g_opt.silent || g_opt.stallInReply;
            bool lost = fault && loses;
            if (g_opt.coalesce) {
                own.insert(own.end(), head.begin(), head.end());
                own.insert(own.end(), list.begin(), list.end());
                if (!SendBlock(own, fault)) return false;
            } else {
                const bool headFault = !fault && Fault(kOnHead);
                if (!SendBlock(own, fault) || !SendBlock(head, fault || headFault)) return false;
                // A head that never comes whole is not followed by its list.
                lost |= headFault && loses;
                const bool listFault = !fault && !lost && !list.empty() && Fault(kOnNearby);
                if (!list.empty() && !lost && !SendBlock(list, fault || listFault)) return false;
                lost |= listFault && loses;
            }
            if (lost) {
                Log(id_, "start reply lost: the client stays outside the world");
                return true;
            }
            if (g_opt.answers)
                answers_ = std::make_unique<Answers>(
                    c, g_script, [this](const Bytes& body) { return SendWorldMessage(body); });
            EnterWorld(c.index);
            if (g_living) {
                slot_ = slot;
                session_ =
                    g_living->Enter(c, [this](const Bytes& b) { return SendWorldMessage(b); });
            }
            return true;
        }
        case 5: {
            if (slot < int(account.characters.size())) {
                account.characters.erase(account.characters.begin() + slot);
                KeepAccounts();
            }
            Bytes list = CharacterList(account);
            lock.unlock();
            Log(id_, hex + " | delete slot " + std::to_string(slot));
            return SendBlock(list, Fault(5));
        }
        case 11:
            lock.unlock();
            Log(id_, hex + " | refused: a second game login");
            return true;
        default:
            lock.unlock();
            Log(id_, hex + " | unknown lobby request " + std::to_string(sub));
            return true;
    }
}

bool Connection::HandleWorld(const Bytes& r) {
    const std::string hex = Hex(r.data(), r.size());
    if (r[0] != 1 && IsLobby(r)) {
        Log(id_, hex + " | refused in the world");
        return true;
    }
    Log(id_, hex + " | " + Describe(r));
    bool alive = true;
    // In the living world the trade works on the world's bag and gold.
    if (g_living && session_) g_living->ShareBelongings(session_, &trade_.Me());
    const bool traded = trade_.Handle(
        r, [this](const Bytes& body) { return SendWorldMessage(body); },
        [this](const std::string& line) { Log(id_, line); }, &alive);
    if (traded && g_living && session_) g_living->TakeBelongings(session_, trade_.Me());
    if (!alive) return false;
    for (const ScriptLine& s : g_script) {
        if (s.when != ScriptLine::On || s.prefix.size() > r.size() ||
            !std::equal(s.prefix.begin(), s.prefix.end(), r.begin()))
            continue;
        if (s.action.kind == ScriptAction::Close) {
            CloseNow("script, on a request");
            return false;
        }
        if (!SendWorldMessage(BuildBody(s.action.body, ownIndex_))) return false;
    }
    if (g_living && session_ && r[0] != 3 && !traded) g_living->Request(session_, r);
    if (answers_) answers_->Answer(r);
    if (r[0] == 3 && r[2] == 0) {  // leave to character selection
        LeaveWorld();
        Bytes leave(10, 0);
        leave[0] = 100;
        leave[1] = uint8_t(ownIndex_);
        leave[2] = uint8_t(ownIndex_ >> 8);
        leave[9] = 0xFE;
        Bytes out = FrameWorld(leave);
        for (int i = 0; i < g_opt.afterLeave; ++i) {
            const Bytes stray = FrameWorld({44});
            out.insert(out.end(), stray.begin(), stray.end());
        }
        return SendBlock(out, Fault(kOnWorld));
    }
    if (r[0] == 3 && r[2] == 1) {
        CloseNow("the client quits");
        return false;
    }
    return true;
}

void Connection::EnterWorld(int ownIndex) {
    ownIndex_ = ownIndex;
    inWorld_ = true;
    worldStop_ = false;
    world_ = std::thread([this] { WorldLoop(); });
}

void Connection::LeaveWorld() {
    inWorld_ = false;
    worldStop_ = true;
    if (world_.joinable()) world_.join();
    answers_.reset();
    if (!g_living || !session_) return;
    // The character keeps what the world made of it for the next entry.
    const Character c = g_living->Leave(session_);
    session_ = 0;
    std::lock_guard<std::mutex> lock(g_world.mutex);
    std::vector<Character>& slots = g_world.accounts[key_].characters;
    if (slot_ < int(slots.size()) && slots[slot_].index == c.index) slots[slot_] = c;
    KeepAccounts();
}

// Plays the script's timed lines, the keep-alives and the timed close from
// the world entry on, until the client leaves the world or the connection ends.
void Connection::WorldLoop() {
    struct Due {
        int64_t at;
        int line;  // index into g_script; -1 keep-alive; -2 close
        int period;
    };
    const int64_t start = NowMs();
    std::vector<Due> due;
    for (size_t i = 0; i < g_script.size(); ++i) {
        const ScriptLine& s = g_script[i];
        if (s.when == ScriptLine::At) due.push_back({start + s.ms, int(i), 0});
        if (s.when == ScriptLine::Every) due.push_back({start + s.ms, int(i), s.ms});
    }
    if (g_opt.keepaliveMs > 0) due.push_back({start + g_opt.keepaliveMs, -1, g_opt.keepaliveMs});
    if (g_opt.closeInWorldMs >= 0) due.push_back({start + g_opt.closeInWorldMs, -2, 0});
    // Equal times keep the script's order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.at < b.at; });
    while (!due.empty() && !worldStop_ && !closed_) {
        const int64_t next = due.front().at;
        while (!worldStop_ && !closed_ && NowMs() < next)
            SleepMs(int(std::min<int64_t>(5, next - NowMs())));
        if (worldStop_ || closed_) return;
        Bytes batch;  // --coalesce: the messages of this moment in one write
        std::vector<Due> again;
        while (!due.empty() && due.front().at == next) {
            Due d = due.front();
            due.erase(due.begin());
            if (d.period > 0) again.push_back({d.at + d.period, d.line, d.period});
            if (d.line == -2) {
                CloseNow("in the world, after the set time");
                return;
            }
            Bytes out;
            bool raw = false;
            if (d.line == -1) {
                out = FrameWorld({44});
            } else {
                const ScriptAction& a = g_script[d.line].action;
                if (a.kind == ScriptAction::Close) {
                    if (!batch.empty()) SendBlock(batch, Fault(kOnWorld));
                    CloseNow("script");
                    return;
                }
                raw = a.kind == ScriptAction::Raw;
                out = raw ? a.raw : FrameWorld(BuildBody(a.body, ownIndex_));
            }
            if (g_opt.coalesce && !raw) {
                batch.insert(batch.end(), out.begin(), out.end());
            } else if (!(raw ? SendBlock(out, false) : SendBlock(out, Fault(kOnWorld)))) {
                return;
            }
        }
        if (!batch.empty() && !SendBlock(batch, Fault(kOnWorld))) return;
        for (const Due& d : again) {
            auto at = std::upper_bound(due.begin(), due.end(), d,
                                       [](const Due& a, const Due& b) { return a.at < b.at; });
            due.insert(at, d);
        }
    }
}

void Connection::Run() {
    Log(id_, "accepted");
    if (g_opt.closeAfterAccept) {
        CloseNow("after accept");
    } else {
        for (;;) {
            Bytes r;
            const Read got = ReadRequest(&r);
            if (got == Read::Idle) {
                Log(id_, r.empty() ? "closed: idle time-out or end of stream"
                                   : "closed: half a request (" + Hex(r.data(), r.size()) + ")");
                break;
            }
            if (got == Read::Closed) {
                Log(id_, "closed by the client");
                break;
            }
            if (got == Read::BadMarkers) {
                Log(id_, Hex(r.data(), r.size()) + " | bad markers");
                CloseNow("a request without its markers");
                break;
            }
            {
                std::lock_guard<std::mutex> lock(sendMutex_);
                if (!held_.empty()) {
                    Log(id_, "held reply sent (" + std::to_string(held_.size()) + " bytes)");
                    if (!peers::SendAll(fd_, held_.data(), held_.size())) break;
                    held_.clear();
                }
            }
            const bool go = !loggedIn_ ? HandleLogin(r)
                            : inWorld_ ? HandleWorld(r)
                                       : HandleLobby(r);
            if (!go) break;
        }
    }
    closed_ = true;
    LeaveWorld();
    close(fd_);
}

// SIGTERM and SIGINT are taken by a thread of their own (blocked in every
// other thread, so this runs before any other starts): the characters still
// in the world go into their accounts, the accounts to their file, and the
// server ends.
void KeepAccountsWhenStopped() {
    static sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([] {
        int sig = 0;
        sigwait(&stops, &sig);
        const std::vector<Character> inWorld =
            g_living ? g_living->Clients() : std::vector<Character>{};
        std::lock_guard<std::mutex> lock(g_world.mutex);
        for (const Character& c : inWorld)
            for (auto& [key, account] : g_world.accounts)
                for (Character& slot : account.characters)
                    if (slot.index == c.index) slot = c;
        const bool saved = SaveWorld(g_opt.accountsFile, g_world);
        _exit(saved ? 0 : 1);
    }).detach();
}

bool IntArg(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

int Usage(const char* what) {
    std::fprintf(stderr, "game-server: %s (the switches are listed in main.cpp)\n", what);
    return 2;
}

}  // namespace

int Main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasNext = i + 1 < argc;
        const char* next = hasNext ? argv[i + 1] : "";
        auto number = [&](int lo, int hi, int* out) {
            if (!hasNext || !IntArg(next, lo, hi, out)) return false;
            ++i;
            return true;
        };
        bool ok = true;
        if (a == "--port") {
            ok = hasNext && peers::ParsePort(next, &g_opt.port);
            ++i;
        } else if (a == "--accounts" || a == "--script" || a == "--log") {
            if (!hasNext) return Usage(("a file name after " + a).c_str());
            (a == "--accounts" ? g_opt.accountsFile
             : a == "--script" ? g_opt.scriptFile
                               : g_opt.logFile) = next;
            ++i;
        } else if (a == "--on") {
            const std::string v = next;
            ++i;
            if (v == "lobby")
                g_opt.on = kOnLobby;
            else if (v == "world")
                g_opt.on = kOnWorld;
            else if (v == "all")
                g_opt.on = kOnAll;
            else if (v == "head")
                g_opt.on = kOnHead;
            else if (v == "nearby")
                g_opt.on = kOnNearby;
            else
                ok = IntArg(v.c_str(), 1, 11, &g_opt.on);
        } else if (a == "--skip") {
            ok = number(0, 1000000, &g_opt.skip);
        } else if (a == "--count") {
            ok = number(0, 1000000, &g_opt.count);
        } else if (a == "--delay") {
            ok = number(0, 600000, &g_opt.delayMs);
        } else if (a == "--pieces") {
            ok = number(1, 100000, &g_opt.pieces);
        } else if (a == "--gap") {
            ok = number(0, 600000, &g_opt.gapMs);
        } else if (a == "--verdict") {
            ok = number(0, 255, &g_opt.verdict);
        } else if (a == "--after-leave") {
            ok = number(0, 100, &g_opt.afterLeave);
        } else if (a == "--keepalive") {
            ok = number(1, 3600000, &g_opt.keepaliveMs);
        } else if (a == "--idle") {
            ok = number(1, 3600000, &g_opt.idleMs);
        } else if (a == "--world") {
            int seed = 0;
            ok = number(0, INT32_MAX, &seed);
            g_opt.world = true;
            g_opt.living.seed = uint32_t(seed);
        } else if (a == "--world-calm") {
            g_opt.living.life = false;
        } else if (a == "--world-tick") {
            ok = number(1, 60000, &g_opt.living.tickMs);
        } else if (a == "--close-in-world") {
            ok = number(0, 3600000, &g_opt.closeInWorldMs);
        } else if (a == "--bytewise") {
            g_opt.bytewise = true;
        } else if (a == "--silent") {
            g_opt.silent = true;
        } else if (a == "--hold") {
            g_opt.hold = true;
        } else if (a == "--close-in-reply") {
            g_opt.closeInReply = true;
        } else if (a == "--stall-in-reply") {
            g_opt.stallInReply = true;
        } else if (a == "--close-instead") {
            g_opt.closeInstead = true;
        } else if (a == "--coalesce") {
            g_opt.coalesce = true;
        } else if (a == "--close-after-accept") {
            g_opt.closeAfterAccept = true;
        } else if (a == "--bad-magic") {
            g_opt.badMagic = true;
        } else if (a == "--oversized") {
            g_opt.oversized = true;
        } else if (a == "--oversized-list") {
            g_opt.oversizedList = true;
        } else if (a == "--answers") {
            g_opt.answers = true;
        } else if (a == "--keep-accounts") {
            g_opt.keepAccounts = true;
        } else {
            return Usage(("unknown switch " + a).c_str());
        }
        if (!ok) return Usage(("a bad value for " + a).c_str());
    }
    if (!g_opt.accountsFile.empty() && !LoadWorld(g_opt.accountsFile, &g_world)) return 2;
    if (!g_opt.scriptFile.empty() && !LoadScript(g_opt.scriptFile, &g_script)) return 2;
    if (!g_opt.logFile.empty()) {
        g_log = std::fopen(g_opt.logFile.c_str(), "w");
        if (!g_log) return Usage(("cannot write the log " + g_opt.logFile).c_str());
    }
    if (g_opt.keepAccounts && g_opt.accountsFile.empty())
        return Usage("--keep-accounts writes the --accounts file; name one");
    if (g_opt.keepAccounts) KeepAccountsWhenStopped();
    // One way of answering each request: the living world or --answers.
    if (g_opt.world && g_opt.answers)
        return Usage("--world answers the requests itself; no --answers");
    if (g_opt.world) g_living = new LivingWorld(g_opt.living, g_world.nearby);
    int port = 0;
    const int ls = peers::ListenLoopback(g_opt.port, &port);
    if (ls < 0) return 1;
    std::printf("port %d\n", port);
    std::fflush(stdout);
    peers::AcceptLoop(ls, [](int fd) {
        Connection c(fd, ++g_connections);
        c.Run();
    });
    return 0;
}

}  // namespace gameserver

int main(int argc, char** argv) {
    return gameserver::Main(argc, argv);
}
