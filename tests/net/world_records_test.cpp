// The living world's messages, read by the client: the world runs on its own
// ticks (no clock of its own) for three of its minutes while a player of it
// fights, drinks, changes weapons and raises its figures. Every message is
// walked with the client's record table and applied by its handlers, and
// every monster and character record is checked by its kind against the
// world's own state: status, type, class, weapon and cell, and that no step
// goes onto a cell someone stands on. The own HP, MP and stamina never
// exceed the maxima the client computes from what the world told it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/records.h"
#include "tests/net/game_server.h"
#include "tests/net/record_scene.h"
#include "tests/support/support.h"
#include "tools/peers/game-server/world.h"
#include "tools/peers/game-server/world_data.h"

namespace {

using gameserver::Bytes;
using gameserver::Character;
using gameserver::LivingWorld;

int Rd16(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// The own character's part of the world-entry record, as the client takes
// it (the offsets of the own record), then the client's recalculation.
void TakeOwnRecord(const Bytes& own) {
    g_myCharIndex = u16(Rd16(own, 2084));
    g_myFaction = own[14];
    g_level = u16(Rd16(own, 16));
    for (int i = 0; i < 4; ++i) g_baseStats[i] = u16(Rd16(own, 22 + 2 * i));
    g_stamina = u16(Rd16(own, 32));
    for (int e = 0; e < kEquipSlotCount; ++e) g_inventory[e] = u16(Rd16(own, 56 + 2 * e));
    for (int s = 0; s < 90; ++s) {
        g_inventory[kBagBase + s] = u16(Rd16(own, 472 + 2 * s));
        g_inventory[kBagChargeBase + s] = u16(Rd16(own, 832 + 2 * s));
    }
    g_hp = i16(Rd16(own, 1954));
    g_mp = i16(Rd16(own, 1956));
    g_maxHp = i16(Rd16(own, 1958));
    g_maxMp = i16(Rd16(own, 1960));
    RecalcPlayerStats();
}

// Where the sample map's NPCs stand.
constexpr int kNpcCells[3][2] = {{30, 29}, {34, 29}, {29, 34}};

// The record tests' reset state, with the sample's item definitions.
class WorldRecords : public scene::RecordTest {
  protected:
    void SetUp() override {
        RecordTest::SetUp();
        ClearRawTables();
        ASSERT_EQ(ReadItemFile(testsupport::DatakitFolder() + "/Item.Iif"), 1);
        ConvertItemRecords();
    }
};

// The cells as the records tell them, kept as a client would.
struct Place {
    int x = 0, y = 0;
    bool alive = true;
};

struct Watch {
    LivingWorld::View world;  // the world's state after the messages
    std::map<int, Place> characters, monsters;
    std::map<int, int> seen;       // records by kind
    int deathX = -1, deathY = -1;  // where the last monster died
    std::vector<std::string> faults;

    const LivingWorld::ActorView* Character(int index) const {
        for (const auto& a : world.characters)
            if (a.index == index) return &a;
        return nullptr;
    }
    const LivingWorld::ActorView* Monster(int index) const {
        for (const auto& a : world.monsters)
            if (a.index == index) return &a;
        return nullptr;
    }
    void Fault(const RecordReader& r, const std::string& what) {
        faults.push_back("record " + std::to_string(r.Kind()) + ": " + what);
    }
    // Someone stands there, by the records so far (the mover aside).
    bool Taken(int x, int y, int mover) const {
        for (const auto& [i, p] : characters)
            if (i != mover && p.x == x && p.y == y) return true;
        for (const auto& [i, p] : monsters)
            if (p.alive && p.x == x && p.y == y) return true;
        for (const auto& n : kNpcCells)
            if (n[0] == x && n[1] == y) return true;
        return false;
    }

    // A character record's class and weapon against the world's.
    void Look(const RecordReader& r, int index, int classAt, int weaponAt) {
        const LivingWorld::ActorView* c = Character(index);
        if (!c) return Fault(r, "character " + std::to_string(index) + " is not in the world");
        if (r.U8(classAt) != c->kind || r.U8(weaponAt) != c->weapon)
            Fault(r, "character " + std::to_string(index) + " class " +
                         std::to_string(r.U8(classAt)) + " weapon " +
                         std::to_string(r.U8(weaponAt)) + ", the world's " +
                         std::to_string(c->kind) + " " + std::to_string(c->weapon));
    }
    void At(const RecordReader& r, const Place& p, int x, int y, const std::string& who) {
        if (p.x != x || p.y != y)
            Fault(r, who + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                         "), last told at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                         ")");
    }
    // A monster record's type and status against the world's; its place.
    Place* MonsterRecord(const RecordReader& r, int index, int typeAt, int statusAt) {
        const LivingWorld::ActorView* m = Monster(index);
        if (!m) {
            Fault(r, "no monster " + std::to_string(index));
            return nullptr;
        }
        if (r.I8(typeAt) != m->kind) Fault(r, "monster type " + std::to_string(r.I8(typeAt)));
        if (statusAt >= 0 && r.U8(statusAt) != m->status)
            Fault(r, "monster " + std::to_string(index) + " status " +
                         std::to_string(r.U8(statusAt)) + ", the world's " +
                         std::to_string(m->status));
        return &monsters[index];
    }
    void Step(const RecordReader& r, int index, Place& p) {
        const int x1 = r.U16(3), y1 = r.U16(5), x2 = r.U16(7), y2 = r.U16(9);
        At(r, p, x1, y1, "a step from");
        if (std::max(std::abs(x2 - x1), std::abs(y2 - y1)) != 1) Fault(r, "a step of more a cell");
        if (Taken(x2, y2, r.Kind() == 12 ? -1 : index))
            Fault(r, std::to_string(index) + " steps onto (" + std::to_string(x2) + ", " +
                         std::to_string(y2) + "), where someone stands");
        p.x = x2;
        p.y = y2;
    }

    // Checks one record by its kind.
    void Check(const RecordReader& r) {
        ++seen[r.Kind()];
        const int index = r.U16(1);
        switch (r.Kind()) {
            case 2:
            case 22:
                Look(r, index, 12, 13);
                Step(r, index, characters[index]);
                break;
            case 3: {
                Look(r, index, 9, 10);
                At(r, characters[index], r.U16(5) + r.I8(3), r.U16(7) + r.I8(4), "an attacker");
                bool target = false;
                for (const auto& [i, m] : monsters)
                    target |= m.alive && m.x == r.U16(5) && m.y == r.U16(7);
                if (!target) Fault(r, "an attack on a cell without a monster");
                break;
            }
            case 5:
                Look(r, index, 7, 8);
                At(r, characters[index], r.U16(3), r.U16(5), "the character hit");
                break;
            case 19:
                Look(r, index, 3, 4);
                break;
            case 51:
                Look(r, index, 10, 11);
                At(r, characters[index], r.U16(5) + r.I8(3), r.U16(7) + r.I8(4), "a caster");
                break;
            case 77:
                Look(r, index, 16, 17);
                At(r, characters[index], r.U16(8), r.U16(10), "who picks up");
                break;
            case 111:
            case 112:
                Look(r, index, 4, 5);
                break;
            case 119: {
                const int who = r.U16(2);
                Look(r, who, 8, 9);
                characters[who] = {r.U16(4), r.U16(6)};
                break;
            }
            case 11:
                if (Place* m = MonsterRecord(r, index, 8, -1)) *m = {r.U16(4), r.U16(6), true};
                break;
            case 101:
                if (Place* m = MonsterRecord(r, r.U16(2), 1, -1)) *m = {r.U16(4), r.U16(6), true};
                break;
            case 12:
                if (Place* m = MonsterRecord(r, index, 12, 13)) Step(r, index, *m);
                break;
            case 13:
                if (Place* m = MonsterRecord(r, index, 11, 12)) {
                    At(r, *m, r.U16(3), r.U16(5), "an attacking monster");
                    bool target = false;
                    for (const auto& [i, c] : characters)
                        target |= c.x == r.U16(7) && c.y == r.U16(9);
                    if (!target) Fault(r, "a monster attacks a cell without a character");
                }
                break;
            case 14:
                if (Place* m = MonsterRecord(r, index, 7, 8)) {
                    At(r, *m, r.U16(3), r.U16(5), "a dying monster");
                    m->alive = false;
                    deathX = r.U16(3);
                    deathY = r.U16(5);
                }
                break;
            case 15:
                if (Place* m = MonsterRecord(r, index, 7, -1))
                    At(r, *m, r.U16(3), r.U16(5), "a monster hit");
                break;
            default:
                break;
        }
    }

    // After the messages: the cells told are the world's.
    void Agree() {
        for (const auto& c : world.characters) {
            const Place& p = characters[c.index];
            if (p.x != c.x || p.y != c.y)
                faults.push_back("character " + std::to_string(c.index) + " told at (" +
                                 std::to_string(p.x) + ", " + std::to_string(p.y) +
                                 "), in the world at (" + std::to_string(c.x) + ", " +
                                 std::to_string(c.y) + ")");
        }
        for (const auto& m : world.monsters) {
            const Place& p = monsters[m.index];
            if (p.alive != m.alive || (m.alive && (p.x != m.x || p.y != m.y)))
                faults.push_back("monster " + std::to_string(m.index) + " told otherwise");
        }
    }
};

TEST_F(WorldRecords, EveryRecordByKindAgreesWithTheWorldAndTheClientsMaxima) {
    gameserver::LivingOptions options;
    options.seed = 11;
    options.manual = true;
    std::vector<gameserver::NearbyCharacter> residents = {
        {.index = 10, .x = 28, .y = 31, .charClass = 3, .weapon = 3, .name = "문지기"},
        {.index = 11, .x = 34, .y = 34, .charClass = 1, .name = "상인"},
    };
    LivingWorld world(options, residents);

    // A warrior with a long sword worn and a staff to change to, potions of
    // both kinds; HP and MP far above what its figures allow.
    Character c;
    c.index = 1;
    c.name = "바람검객";
    c.charClass = 0;
    c.level = 12;
    c.stats = {18, 11, 15, 7};
    c.hp = 999;
    c.mp = 999;
    c.stamina = 999;
    c.x = 30;
    c.y = 36;
    c.weapon = 1;
    c.bag = {{1, {0x0103, 80}}, {2, {0x0006, 20}}, {3, {0x0001, 1}}, {4, {0x0001, 1}},
             {5, {0x0002, 1}},  {6, {0x0002, 1}},  {7, {0x0101, 1}}};
    c.equip[3] = 1;
    gameserver::SettleFigures(&c);  // as the server does before the own record
    TakeOwnRecord(gameserver::OwnCharacterRecord(c));
    EXPECT_EQ(g_hp, g_maxHp);
    EXPECT_EQ(g_mp, g_maxMp);
    EXPECT_EQ(g_stamina, g_maxStamina);

    Watch w;
    const Bytes nearby = world.NearbyList(c.index);
    for (size_t at = 0; at + 27 <= nearby.size(); at += 27)
        w.characters[Rd16(nearby, at + 2)] = {Rd16(nearby, at + 4), Rd16(nearby, at + 6)};
    w.characters[c.index] = {c.x, c.y};
    std::vector<Bytes> inbox;
    const int session = world.Enter(c, [&](const Bytes& b) {
        inbox.push_back(b);
        return true;
    });

    int bodies = 0, hpChecks = 0;
    auto read = [&] {
        w.world = world.Look();
        for (const Bytes& body : inbox) {
            ++bodies;
            u32 count = 0;
            for (u32 at = 0; at < body.size();) {
                const RecordReader rest(body.data() + at, u32(body.size() - at));
                const u32 n = RecordLengthAt(rest);
                ASSERT_GT(n, 0u) << "a kind the client does not know: " << int(body[at]);
                ASSERT_LE(at + n, body.size()) << "record " << int(body[at]) << " cut short";
                w.Check(RecordReader(body.data() + at, n));
                at += n;
                ++count;
            }
            const WalkResult walked = WalkServerRecords(body.data(), u32(body.size()));
            EXPECT_FALSE(walked.ended);
            EXPECT_EQ(walked.applied, count);
            if (g_hp > g_maxHp || g_mp > g_maxMp || g_stamina > g_maxStamina) {
                std::string bytes;
                for (u8 b : body) bytes += " " + std::to_string(b);
                w.faults.push_back("HP " + std::to_string(g_hp) + "/" + std::to_string(g_maxHp) +
                                   ", MP " + std::to_string(g_mp) + "/" + std::to_string(g_maxMp) +
                                   ", stamina " + std::to_string(g_stamina) + "/" +
                                   std::to_string(g_maxStamina) + " after the body" + bytes);
            }
            ++hpChecks;
        }
        inbox.clear();
        w.Agree();
        // The client's monsters carry the world's status.
        for (const auto& m : w.world.monsters)
            if (m.alive && g_monsters[m.index].active && g_monsters[m.index].status != m.status)
                w.faults.push_back("the client draws monster " + std::to_string(m.index) +
                                   " with status " + std::to_string(g_monsters[m.index].status));
    };
    auto command = [&](int group, int code, int arg, int lo = 0, int hi = 0) {
        world.Request(session, {u8(group), 0xFE, u8(code), u8(arg), 0xFE, u8(lo), u8(lo >> 8),
                                u8(hi), u8(hi >> 8), 0xFE});
        read();
    };
    read();

    // Three of the world's minutes at 100 ms a tick. The player acts every
    // 20 ticks: drinks below half its HP, spends its stat points, changes to
    // the staff (and drinks a blue potion with it) and back now and then,
    // and otherwise attacks the nearest monster and picks up what fell.
    for (int tick = 1; tick <= 1800 && w.faults.empty(); ++tick) {
        world.Advance(1);
        read();
        if (tick % 20 != 0) continue;
        const Character me = world.Look().clients.at(0);
        auto slotOf = [&](int code) {
            for (const auto& [slot, item] : me.bag)
                if (item.first == code) return slot;
            return 0;
        };
        if (me.hp < me.maxHp / 2 && (slotOf(0x0001) || slotOf(0x0101))) {
            command(2, 33, slotOf(0x0001) ? slotOf(0x0001) : slotOf(0x0101));
        } else if (me.statPoints > 0) {
            command(4, 0, 2);  // constitution
        } else if (tick % 400 == 100 && slotOf(0x0006)) {
            command(2, 33, slotOf(0x0006));  // the staff into the weapon hand
            if (slotOf(0x0002)) command(2, 33, slotOf(0x0002));
        } else if (tick % 400 == 300) {
            command(4, 1, 3);  // the weapon hand emptied
        } else if (tick % 400 == 340 && slotOf(0x0103)) {
            command(2, 33, slotOf(0x0103));
        } else if (w.deathX >= 0) {
            command(2, 99, 0, w.deathX, w.deathY);  // what it dropped
            w.deathX = -1;
        } else {
            const Place& own = w.characters[c.index];
            int best = -1, bestDistance = 0;
            for (const auto& [i, m] : w.monsters) {
                const int d = std::max(std::abs(m.x - own.x), std::abs(m.y - own.y));
                if (m.alive && (best < 0 || d < bestDistance)) {
                    best = i;
                    bestDistance = d;
                }
            }
            if (best >= 0) command(2, 2, 0, best, 2);
        }
    }
    for (const std::string& f : w.faults) ADD_FAILURE() << f;
    // The minutes held every kind that moves, fights and dies.
    for (int kind : {2, 3, 5, 11, 12, 13, 14, 15, 19, 22, 33, 55, 66, 77, 101, 111, 112})
        EXPECT_GT(w.seen[kind], 0) << "no record " << kind;
    EXPECT_GT(bodies, 300);
    EXPECT_EQ(hpChecks, bodies);
}

}  // namespace

namespace {

// The steps of one character in a list of bodies: (x2, y2) and the marker.
struct Step {
    int x, y;
    bool last;
};
std::vector<Step> StepsOf(const std::vector<Bytes>& bodies, int index) {
    std::vector<Step> out;
    for (const Bytes& body : bodies)
        for (u32 at = 0; at < body.size();) {
            const u32 n = RecordLengthAt(RecordReader(body.data() + at, u32(body.size() - at)));
            if (n == 0) break;
            if ((body[at] == 2 || body[at] == 22) && Rd16(body, at + 1) == index)
                out.push_back({Rd16(body, at + 7), Rd16(body, at + 9), body[at + 11] == 0x9A});
            at += n;
        }
    return out;
}

// A walk toward a cell someone stands on ends next to it with its last step
// marked as such; someone in the way is walked round; an attack on a monster
// whose nearest side is taken comes from another side. The calm sample
// world: 문지기 on (28, 31), 상인 on (34, 34), the slime on (33, 38), the
// healer (an NPC) on (29, 34).
TEST(WorldWalks, NobodyIsWalkedOntoSomeonesCell) {
    struct Case {
        const char* what;
        int fromX, fromY;
        int toX, toY;        // the walk's goal, or the monster attacked (attack)
        int monster;         // 0: a walk
        int endX, endY;      // where the walk ends
        int avoidX, avoidY;  // a cell never stepped on
    };
    const Case cases[] = {
        {"onto a monster", 30, 36, 33, 38, 0, 32, 38, 33, 38},
        {"onto a character", 30, 36, 34, 34, 0, 33, 34, 34, 34},
        {"onto an NPC", 30, 36, 29, 34, 0, 29, 35, 29, 34},
        {"past a character", 28, 33, 28, 29, 0, 28, 29, 28, 31},
        {"to a monster with a client beside it", 30, 35, 33, 38, 1, 33, 37, 32, 37},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gameserver::LivingOptions options;
        options.manual = true;
        options.life = false;
        LivingWorld world(options,
                          {{.index = 10, .x = 28, .y = 31, .charClass = 3, .name = "문지기"},
                           {.index = 11, .x = 34, .y = 34, .charClass = 1, .name = "상인"}});
        Character c;
        c.index = 1;
        c.x = k.fromX;
        c.y = k.fromY;
        std::vector<Bytes> got;
        const int session = world.Enter(c, [&](const Bytes& b) {
            got.push_back(b);
            return true;
        });
        Character other;  // a second client beside the slime, toward the first
        other.index = 2;
        other.x = 32;
        other.y = 37;
        world.Enter(other, [](const Bytes&) { return true; });
        const int lo = k.monster ? k.monster : k.toX, hi = k.monster ? 2 : k.toY;
        world.Request(session, {2, 0xFE, u8(k.monster ? 2 : 1), 0, 0xFE, u8(lo), u8(lo >> 8),
                                u8(hi), u8(hi >> 8), 0xFE});
        world.Advance(200);
        const std::vector<Step> steps = StepsOf(got, 1);
        ASSERT_FALSE(steps.empty());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_FALSE(steps[i].x == k.avoidX && steps[i].y == k.avoidY) << i;
            EXPECT_EQ(steps[i].last, i + 1 == steps.size()) << i;
        }
        EXPECT_EQ(steps.back().x, k.endX);
        EXPECT_EQ(steps.back().y, k.endY);
        for (const auto& a : world.Look().characters)
            if (a.index == 1) {
                EXPECT_TRUE(a.x == k.endX && a.y == k.endY);
            }
        if (k.monster) {  // and the attack came, from there
            bool attacked = false;
            for (const Bytes& b : got)
                attacked |= b[0] == 3 && Rd16(b, 5) == k.toX && Rd16(b, 7) == k.toY &&
                            Rd16(b, 5) + int8_t(b[3]) == k.endX &&
                            Rd16(b, 7) + int8_t(b[4]) == k.endY;
            EXPECT_TRUE(attacked);
        }
    }
}

// A monster comes back at its home only when nobody stands there: in the
// calm world it comes back at a world entry, and stays away while its killer
// stands on its home.
TEST(WorldWalks, AMonsterDoesNotComeBackOntoSomeone) {
    gameserver::LivingOptions options;
    options.manual = true;
    options.life = false;
    LivingWorld world(options, {});
    Character c;
    c.index = 1;
    c.x = 32;
    c.y = 37;  // beside the slime on (33, 38)
    const int session = world.Enter(c, [](const Bytes&) { return true; });
    auto slime = [&] {
        for (const auto& m : world.Look().monsters)
            if (m.index == 1) return m;
        return LivingWorld::ActorView{};
    };
    auto command = [&](int code, int lo, int hi) {
        world.Request(session,
                      {2, 0xFE, u8(code), 0, 0xFE, u8(lo), u8(lo >> 8), u8(hi), u8(hi >> 8), 0xFE});
        world.Advance(100);
    };
    for (int i = 0; i < 20 && slime().alive; ++i) command(2, 1, 2);
    ASSERT_FALSE(slime().alive);
    command(1, 33, 38);  // onto its home
    auto at = [&](int x, int y) {
        for (const auto& a : world.Look().characters)
            if (a.index == 1) return a.x == x && a.y == y;
        return false;
    };
    ASSERT_TRUE(at(33, 38));
    Character other;
    other.index = 2;
    other.x = 20;
    other.y = 20;
    world.Enter(other, [](const Bytes&) { return true; });
    EXPECT_FALSE(slime().alive);
    command(1, 33, 36);
    ASSERT_TRUE(at(33, 36));
    other.index = 3;
    world.Enter(other, [](const Bytes&) { return true; });
    EXPECT_TRUE(slime().alive);
    EXPECT_EQ(slime().x, 33);
    EXPECT_EQ(slime().y, 38);
}

// The own record over the wire: the living world sends HP, MP and stamina
// within the maxima the client computes from the record's figures, and those
// maxima themselves; without the living world the file's figures go out as
// they are.
TEST_F(WorldRecords, TheOwnRecordHoldsTheFiguresWithinTheClientsMaxima) {
    const char accounts[] =
        "account 1001 test\n"
        "character index=1 name=바람검객 class=0 level=12 stats=18,11,15,7 hp=999 mp=999 "
        "maxhp=999 maxmp=999 stamina=999 bag=1:0x0103:80,2:0x0006:20 equip=0,0,0,2,0,0,0,0\n";
    auto own = [&](const std::vector<std::string>& switches) {
        nettest::GameServer server(switches, "", accounts);
        nettest::RawClient client(server.Port());
        EXPECT_TRUE(client.Connected());
        client.Send({2, 0xFE, 0x6F, 11, 0xFE, 1001 & 0xFF, 1001 >> 8, 0, 0, 0xFE});
        EXPECT_EQ(client.Read(1), Bytes{99});
        client.Send({2, 0xFE, 0x6F, 4, 0xFE, 0, 0, 0, 0, 0xFE});
        return client.Read(2088);
    };
    Bytes record = own({"--world", "1", "--world-calm"});
    ASSERT_EQ(record.size(), 2088u);
    TakeOwnRecord(record);
    EXPECT_EQ(g_hp, g_maxHp);  // the staff's intelligence counted: 41 MP
    EXPECT_EQ(g_mp, g_maxMp);
    EXPECT_EQ(g_maxMp, 41);
    EXPECT_EQ(g_stamina, g_maxStamina);
    EXPECT_EQ(Rd16(record, 1958), g_maxHp);
    EXPECT_EQ(Rd16(record, 1960), g_maxMp);

    record = own({});
    ASSERT_EQ(record.size(), 2088u);
    EXPECT_EQ(Rd16(record, 1954), 999);
    EXPECT_EQ(Rd16(record, 1958), 999);
}

}  // namespace
