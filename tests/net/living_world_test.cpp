// The game server's living world (--world): what a client meets on entry,
// how the world answers walks, chat, fights, the shop and the bag, what two
// clients see of each other, and that its life follows its seed.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/net.h"
#include "tests/net/game_server.h"
#include "tools/peers/records/server_records.h"

namespace {

using namespace nettest;
using Body = std::vector<u8>;

// A record by its name in the peers' record table (the expectations are
// built as the scenes of the other tests are).
Body Rec(const char* name, const peers::Fields& fields = {}) {
    std::string error;
    Body b = peers::FindRecordKind(name)->build(fields, &error);
    EXPECT_EQ(error, "") << name;
    return b;
}

Body Cat(std::initializer_list<Body> parts) {
    Body out;
    for (const Body& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Body Command(int group, int code, int arg, int lo = 0, int hi = 0) {
    return Bytes({group, 0xFE, code, arg, 0xFE, lo & 0xFF, lo >> 8, hi & 0xFF, hi >> 8, 0xFE});
}

Body ChatRecord(const Body& payload) {
    Body r = {1, u8(payload.size())};
    r.insert(r.end(), payload.begin(), payload.end());
    r.resize(std::max<size_t>(r.size(), 10), 0);
    return r;
}

// A client of the world on a bare socket: it signs in, enters with a slot
// and reads the framed messages.
class WorldClient {
  public:
    WorldClient(int port, u32 key) {
        fd_ = plat::TcpSocket();
        ok_ = plat::TcpConnect(fd_, "127.0.0.1", static_cast<u16>(port), 2000) == 0;
        Send(Command(2, 0x6F, 11, int(key & 0xFFFF), int(key >> 16)));
        ok_ = ok_ && Read(1) == Bytes({99});
    }
    ~WorldClient() { plat::CloseSocket(fd_); }
    bool ok() const { return ok_; }

    // The start request; the own record's index and the nearby list.
    bool Enter(int slot, Body* list = nullptr) {
        Send(Command(2, 0x6F, 4, slot));
        Body own = Read(2088), head = Read(7);
        if (own.size() != 2088 || head.size() != 7) return false;
        Body l = Read(Rd32(head.data() + 2));
        if (list) *list = l;
        return Rd32(own.data() + 2080) == 123456789;
    }
    void Send(const Body& b) { plat::SocketSend(fd_, b.data(), int(b.size())); }

    // The next message's body, or empty after ms without one.
    Body Next(int ms = 3000) {
        Body head = Read(10, ms);
        if (head.size() != 10) return {};
        return Read(head[4] | head[5] << 8, ms);
    }
    // Messages until one satisfies `done` (included), or none came for ms.
    std::vector<Body> Until(const std::function<bool(const Body&)>& done, int ms = 5000) {
        std::vector<Body> got;
        for (Body b = Next(ms); !b.empty(); b = Next(ms)) {
            got.push_back(b);
            if (done(b)) break;
        }
        return got;
    }
    // Every message that comes within ms.
    std::vector<Body> Drain(int ms) {
        std::vector<Body> got;
        const long long end = RealMs() + ms;
        while (RealMs() < end) {
            Body b = Next(int(std::max<long long>(1, end - RealMs())));
            if (!b.empty()) got.push_back(b);
        }
        return got;
    }

  private:
    Body Read(size_t n, int ms = 5000) {
        Body out;
        const long long end = RealMs() + ms;
        while (out.size() < n) {
            const long long left = end - RealMs();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
            u8 buf[4096];
            int k = plat::SocketRecv(fd_, buf, int(std::min(sizeof buf, n - out.size())));
            if (k <= 0) break;
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }
    plat::Socket fd_;
    bool ok_ = false;
};

bool Kind(const Body& b, u8 kind) {
    return !b.empty() && b[0] == kind;
}

bool Contains(const Body& hay, const Body& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::vector<std::string> Calm() {
    return {"--world", "7", "--world-calm", "--world-tick", "5"};
}

// The entry: the residents and the scripted players listed, the monsters,
// the ground items, the light and a keep-alive in one message; the others
// see the newcomer arrive and each sees the other leave.
TEST(LivingWorld, EntryListsEveryoneAndShowsTheMonstersAndTheGround) {
    GameServer server(Calm(), "", kSampleAccounts);
    WorldClient a(server.Port(), 1001);
    ASSERT_TRUE(a.ok());
    Body list;
    ASSERT_TRUE(a.Enter(0, &list));
    // 문지기 10, 상인 11 and the three scripted players, 27 bytes each.
    ASSERT_EQ(list.size(), 5u * 27);
    std::vector<int> indexes;
    for (size_t at = 0; at < list.size(); at += 27) {
        EXPECT_EQ(list[at], 99);
        EXPECT_EQ(list[at + 1], 0xFE);
        indexes.push_back(list[at + 2] | list[at + 3] << 8);
    }
    EXPECT_EQ(indexes, (std::vector<int>{10, 11, 1990, 1991, 1992}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&list[4 * 27 + 15])), "수다쟁이");

    const Body entry = a.Next();
    const Body expected = Cat({
        Rec("monster_appears", {{"index", "1"}, {"x", "33"}, {"y", "38"}, {"type", "1"}}),
        Rec("monster_appears", {{"index", "2"}, {"x", "29"}, {"y", "40"}, {"type", "1"}}),
        Rec("monster_appears", {{"index", "3"}, {"x", "37"}, {"y", "41"}, {"type", "2"}}),
        Rec("monster_appears", {{"index", "4"}, {"x", "34"}, {"y", "43"}, {"type", "3"}}),
        Rec("ground_item_lies",
            {{"x", "28"}, {"y", "34"}, {"code", "0"}, {"amount", "100"}, {"item", "1"}}),
        Rec("ground_item_lies",
            {{"x", "32"}, {"y", "35"}, {"code", "1"}, {"amount", "1"}, {"item", "2"}}),
        Rec("light_mode", {{"flag", "0"}}),
        Rec("keep_alive"),
    });
    EXPECT_EQ(entry, expected);

    // A second client: listed to it is the first at its place; the first is
    // told of its arrival.
    WorldClient b(server.Port(), 1002);
    ASSERT_TRUE(b.Enter(0, &list));
    ASSERT_EQ(list.size(), 6u * 27);
    EXPECT_EQ(list[2], 1);   // 바람검객 first, by index
    EXPECT_EQ(list[4], 30);  // at (30, 32)
    EXPECT_EQ(list[6], 32);
    EXPECT_EQ(list[9], 1);  // with its weapon
    EXPECT_EQ(b.Next(), expected);
    EXPECT_EQ(a.Next(), Rec("player_enters", {{"index", "3"},
                                              {"x", "31"},
                                              {"y", "33"},
                                              {"look", "6"},  // class 1, weapon 0
                                              {"name", "나그네"}}));
    b.Send(Command(3, 0, 0));
    EXPECT_EQ(b.Next(), Rec("player_leaves", {{"index", "3"}}));
    EXPECT_EQ(a.Next(), Rec("player_leaves", {{"index", "3"}}));
}

// Two clients see each other walk, run and talk; a whisper reaches only
// its addressee (and comes back to the sender as its own speech); a shout
// below level 20 is refused; the notice form becomes an announcement.
TEST(LivingWorld, TwoClientsSeeEachOtherWalkAndTalk) {
    GameServer server(Calm(), "", kSampleAccounts);
    WorldClient a(server.Port(), 1001), b(server.Port(), 1002);
    ASSERT_TRUE(a.Enter(0));
    a.Next();
    ASSERT_TRUE(b.Enter(0));
    b.Next();
    a.Next();  // b arrives

    // A walk from (30, 32) to (32, 34): b stands on (31, 33), in the way, so
    // a goes round it.
    a.Send(Command(2, 1, 0, 32, 34));
    auto step = [](int x1, int y1, int x2, int y2, bool last, const char* kind) {
        return Rec(kind, {{"index", "1"},
                          {"x1", std::to_string(x1)},
                          {"y1", std::to_string(y1)},
                          {"x2", std::to_string(x2)},
                          {"y2", std::to_string(y2)},
                          {"marker", last ? "0x9A" : "0xFE"},
                          {"class", "0"},
                          {"weapon", "1"}});
    };
    const std::vector<Body> walk = {step(30, 32, 31, 32, false, "character_walks"),
                                    step(31, 32, 32, 33, false, "character_walks"),
                                    step(32, 33, 32, 34, true, "character_walks")};
    for (WorldClient* c : {&a, &b})
        for (const Body& w : walk) EXPECT_EQ(c->Next(), w);
    // Steps come 8 ticks apart: at 5 ms a tick, the second at least 40 ms
    // after the first (checked loosely: the world's clock is real time).
    a.Send(Command(2, 21, 0, 34, 36));  // a run of two steps
    const long long t0 = RealMs();
    EXPECT_EQ(b.Next(), step(32, 34, 33, 35, false, "character_runs"));
    EXPECT_EQ(b.Next(), step(33, 35, 34, 36, true, "character_runs"));
    EXPECT_GE(RealMs() - t0, 15);
    a.Drain(100);

    const Body hi = {'h', 'i'};
    a.Send(ChatRecord(hi));
    const Body chat =
        Rec("chat", {{"index", "1"}, {"class", "0"}, {"weapon", "1"}, {"text", "hi"}});
    EXPECT_EQ(a.Next(), chat);
    EXPECT_EQ(b.Next(), chat);

    // b whispers to a ('@', index 1).
    b.Send(ChatRecord({'@', 1, 0, 'y', 'o'}));
    const Body whisper =
        Rec("whisper", {{"index", "3"}, {"class", "1"}, {"weapon", "0"}, {"text", "yo"}});
    EXPECT_EQ(a.Next(), whisper);
    EXPECT_EQ(b.Next(), whisper);
    // Whispered to, the chatterbox answers.
    b.Send(ChatRecord({'@', 1992 & 0xFF, 1992 >> 8, 'h', 'i'}));
    EXPECT_TRUE(Kind(b.Next(), 112));
    const Body back = b.Next();
    ASSERT_TRUE(Kind(back, 112));
    EXPECT_EQ(back[1] | back[2] << 8, 1992);

    // A shout at level 12: notice 82 to the shouter only.
    a.Send(ChatRecord({'!', 'y', 'o'}));
    EXPECT_EQ(a.Next(), Rec("system_notice", {{"code", "82"}}));
    // The notice form, with its terminating 0: an announcement to all.
    a.Send(ChatRecord({'/', 'M', 'C', ' ', 'S', 'A', ' ', 'o', 'k', 0}));
    const Body announcement = Rec("announcement", {{"text", "ok"}});
    EXPECT_EQ(b.Next(), announcement);
    EXPECT_EQ(a.Next(), announcement);
    EXPECT_TRUE(b.Drain(100).empty());  // nothing else reached b
}

// A fight: the attack on a monster out of reach walks there first; each
// attack is a hit or a miss, the monster strikes back, dies at 0 HP, gives
// experience (a level when it is enough) and drops its item, which the
// player picks up into a free bag slot. The calm world brings the monster
// back at the next entry.
TEST(LivingWorld, AttackUntilTheMonsterDiesAndPickUpItsDrop) {
    const char accounts[] =
        "spawn 30 32\n"
        "account 1001 test\n"
        "character index=1 name=바람검객 class=0 level=12 weapon=1 hp=180 maxhp=200 exp=4200 "
        "nextexp=4230 gold=1500 bag=1:1:1,2:20:5 x=30 y=32\n";
    GameServer server(Calm(), "", accounts);
    WorldClient a(server.Port(), 1001);
    ASSERT_TRUE(a.Enter(0));
    a.Next();
    const int slime = 0x20000 + 1;  // at (33, 38)
    a.Send(Command(2, 2, 0, slime & 0xFFFF, slime >> 16));
    // Steps toward the cell next to it, (32, 37), then the attack.
    std::vector<Body> got = a.Until([](const Body& b) { return Kind(b, 3); });
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.size(), 6u);  // five steps (30,32) .. (32,37), then the attack
    EXPECT_EQ(got[4][11], 0x9A);
    EXPECT_EQ(got[4][7], 32);
    EXPECT_EQ(got[4][9], 37);
    const Body attack = Rec("character_attacks", {{"index", "1"},
                                                  {"dx", "-1"},
                                                  {"dy", "-1"},
                                                  {"x", "33"},
                                                  {"y", "38"},
                                                  {"class", "0"},
                                                  {"weapon", "1"},
                                                  {"interval", "100"}});
    int hp = 14, attacks = 0;
    Body death;
    for (Body b = got.back(); attacks < 20; b = a.Next()) {
        ASSERT_TRUE(Contains(b, attack)) << attacks;
        ++attacks;
        if (b.size() > attack.size() && b[attack.size()] == 14) {
            death = b;
            break;
        }
        if (b.size() > attack.size()) {
            ASSERT_EQ(b[attack.size()], 15);  // a hit: the rest of the body
            hp -= b[attack.size() + 9];
        }
        // The slime strikes back: its attack and the own hit, then the vitals.
        Body back = a.Next();
        ASSERT_TRUE(Kind(back, 13));
        if (back.size() > 13) {
            ASSERT_EQ(back[13], 5);
            EXPECT_TRUE(Kind(a.Next(), 33));
        }
        a.Send(Command(2, 2, 0, slime & 0xFFFF, slime >> 16));
    }
    ASSERT_FALSE(death.empty());
    const int lethal = death[attack.size() + 9];
    EXPECT_GE(lethal, hp);  // the hits add up to its 14 HP
    EXPECT_LT(lethal - 5, hp);
    // The drop falls where it died; then 35 experience: level 13 at 4230.
    EXPECT_EQ(a.Next(),
              Rec("ground_item_falls",
                  {{"x", "33"}, {"y", "38"}, {"code", "1"}, {"amount", "1"}, {"item", "100"}}));
    const Body figures = a.Next();
    ASSERT_TRUE(Kind(figures, 66));
    EXPECT_EQ(Rd32(figures.data() + 9), 4235u);
    EXPECT_EQ(figures[7], 13);
    EXPECT_EQ(a.Next(), Rec("advancement", {{"index", "1"}, {"code", "0"}, {"value", "13"}}));
    EXPECT_TRUE(Kind(a.Next(), 33));
    // An attack on the dead does nothing.
    a.Send(Command(2, 2, 0, slime & 0xFFFF, slime >> 16));
    a.Send(Command(2, 99, 0, 33, 38));
    EXPECT_EQ(a.Next(), Rec("picks_up", {{"index", "1"},
                                         {"slot", "3"},
                                         {"code", "1"},
                                         {"value", "1"},
                                         {"x1", "32"},
                                         {"y1", "37"},
                                         {"x2", "33"},
                                         {"y2", "38"},
                                         {"class", "0"},
                                         {"weapon", "1"}}));
    EXPECT_EQ(a.Next(), Rec("ground_item_removed", {{"x", "33"}, {"y", "38"}}));
    // The potion drunk: HP up to the maximum, the slot emptied.
    a.Send(Command(2, 33, 3));
    const Body drunk = a.Next();
    ASSERT_TRUE(Kind(drunk, 33));
    // The maximum the client computes at level 13: constitution 10 + 13 x 1.0,
    // times 2.6.
    EXPECT_EQ(drunk[3] | drunk[4] << 8, 59);
    EXPECT_TRUE(Contains(drunk, Rec("bag_emptied", {{"slot", "3"}})));

    // Back at the next entry, where it lived; the character where it stood.
    a.Send(Command(3, 0, 0));
    EXPECT_TRUE(Kind(a.Next(), 100));
    Body list;
    ASSERT_TRUE(a.Enter(0, &list));
    const Body entry = a.Next();
    EXPECT_TRUE(Contains(
        entry, Rec("monster_appears", {{"index", "1"}, {"x", "33"}, {"y", "38"}, {"type", "1"}})));
}

// The trade serves the NPCs on the world's bag and gold: the service
// window, the shop list, a purchase into free slots with the gold taken,
// too little gold refused; the world then equips what the trade sold; the
// repair asked of the wrong NPC, then of the smith; selling.
TEST(LivingWorld, TheTradeSharesTheWorldsBagAndGold) {
    GameServer server(Calm(), "", kSampleAccounts);
    WorldClient a(server.Port(), 1001);  // 바람검객: 1500 gold, bag slots 1 and 2 used
    ASSERT_TRUE(a.Enter(0));
    a.Next();
    a.Send(Command(2, 3, 0, 1, 1));  // talk to NPC 1
    EXPECT_EQ(a.Next(), Rec("npc_service", {{"npc", "1"}}));
    a.Send(Command(2, 6, 1));
    EXPECT_EQ(a.Next(),
              Rec("shop_list", {{"codes", "1,257,2,13,15"}, {"stocks", "255,255,255,255,20"}}));
    a.Send(Command(2, 7, 2, 0x0001, 1));  // two red potions at 30
    const Body bought = a.Next();
    ASSERT_EQ(bought.size(), 12u + 27);
    EXPECT_EQ(bought[0], 78);
    EXPECT_EQ(bought[1], 3);
    EXPECT_EQ(bought[7], 4);
    EXPECT_EQ(Rd32(bought.data() + 12 + 3), 1440u);

    a.Send(Command(2, 6, 2));
    a.Next();
    a.Send(Command(2, 7, 1, 0x0103, 2));  // the long sword at 900 from the smith
    EXPECT_EQ(Rd32(a.Next().data() + 6 + 3), 540u);
    a.Send(Command(2, 7, 1, 0x0006, 2));  // the staff at 1200: too dear
    EXPECT_EQ(a.Next(), Rec("system_notice", {{"code", "10"}}));
    a.Send(Command(2, 33, 5));  // put on the sword the trade sold (slot 5)
    EXPECT_EQ(a.Next(), Rec("own_equip", {{"place", "3"}, {"slot", "5"}}));
    a.Send(Command(4, 14, 5, 1));  // repair at the merchant
    EXPECT_EQ(a.Next(), Rec("system_notice", {{"code", "72"}}));
    a.Send(Command(2, 5, 2, 3 | 4 << 8));  // sell both potions at half price
    const Body sold = a.Next();
    EXPECT_TRUE(Contains(
        sold, Cat({Rec("bag_emptied", {{"slot", "3"}}), Rec("bag_emptied", {{"slot", "4"}})})));
    ASSERT_TRUE(Kind(Body(sold.begin() + 8, sold.end()), 66));
    EXPECT_EQ(Rd32(sold.data() + 8 + 3), 570u);
    // The world's gold is the trade's: a drop of 70 leaves 500.
    a.Send(Command(2, 34, 0, 70));
    const Body figures = a.Next();
    ASSERT_TRUE(Kind(figures, 66));
    EXPECT_EQ(Rd32(figures.data() + 3), 500u);
    EXPECT_TRUE(Kind(a.Next(), 222));
}

// With its life on, the world comes round to everything in a few thousand
// ticks: the chatterbox's line, shout and whisper, the number of players,
// the announcement and the night; and a monster strikes a player who
// stands next to it (who never falls below three tenths of the HP).
TEST(LivingWorld, TheAmbientLifeComesRound) {
    const char accounts[] =
        "account 1001 test\n"
        "character index=1 name=바람검객 class=0 level=12 weapon=1 stats=10,10,27,10 hp=32 "
        "x=32 y=38\n";  // its maximum HP: (27 + 12) x 2.6 = 101
    GameServer server({"--world", "3", "--world-tick", "1"}, "", accounts);
    WorldClient a(server.Port(), 1001);
    ASSERT_TRUE(a.Enter(0));
    bool chat = false, shout = false, whisper = false, count = false, news = false, night = false,
         struck = false;
    int lowest = 100;
    const long long end = RealMs() + 20000;
    while (RealMs() < end && !(chat && shout && whisper && count && news && night && struck)) {
        const Body b = a.Next();
        if (b.empty()) break;
        const bool chatter = b.size() > 6 && (b[1] | b[2] << 8) == 1992;
        chat |= Kind(b, 111) && chatter && b[6] != '!';
        shout |= Kind(b, 111) && chatter && b[6] == '!';
        whisper |= Kind(b, 112) && chatter;
        count |= b == Rec("system_notice", {{"value", "1"}, {"code", "99"}});
        news |= Kind(b, 115);
        night |= b == Rec("light_mode", {{"flag", "1"}});
        if (Kind(b, 13) && b.size() > 13 && b[13] == 5) struck = true;
        if (Kind(b, 33)) lowest = std::min(lowest, b[3] | b[4] << 8);
    }
    EXPECT_TRUE(chat);
    EXPECT_TRUE(shout);
    EXPECT_TRUE(whisper);
    EXPECT_TRUE(count);
    EXPECT_TRUE(news);
    EXPECT_TRUE(night);
    EXPECT_TRUE(struck);
    EXPECT_GE(lowest, 30);
}

// With its life on, the world is the same under the same seed: a client
// that only watches gets the same messages in the same order.
TEST(LivingWorld, TheSameSeedPlaysTheSameLife) {
    auto watch = [](const char* seed) {
        GameServer server({"--world", seed, "--world-tick", "2"}, "", kSampleAccounts);
        WorldClient a(server.Port(), 1001);
        EXPECT_TRUE(a.Enter(0));
        std::vector<Body> got;
        while (got.size() < 120) {
            Body b = a.Next();
            if (b.empty()) break;
            got.push_back(b);
        }
        return got;
    };
    const std::vector<Body> first = watch("5"), again = watch("5"), other = watch("6");
    ASSERT_EQ(first.size(), 120u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Within them: walks, runs, monsters walking, chat and a keep-alive.
    for (u8 kind : {2, 22, 12, 111, 44})
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const Body& b) {
            return Contains(b, {kind}) && b[0] == kind;
        })) << int(kind);
}

}  // namespace
