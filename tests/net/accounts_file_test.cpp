// The game server's accounts file written back: every field of every
// character comes back whole, a write goes through a temporary file renamed
// over the old one (so a write that cannot be made leaves the old file), and
// with --keep-accounts a character made in the living world, moved in it,
// or still in it when the server is stopped, is there for the next server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/net/game_server.h"
#include "tests/support/support.h"
#include "tools/peers/game-server/world_data.h"

namespace {

using gameserver::Character;
using gameserver::World;

std::string Text(const std::string& path) {
    const std::vector<u8> b = testsupport::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// A character with every field away from its default.
Character Full() {
    Character c;
    c.index = 77;
    c.name = "별빛";
    c.charClass = 2;
    c.level = 31;
    c.attack = 44;
    c.defence = 29;
    c.stats = {21, 33, 18, 12};
    c.stamina = 88;
    c.magic = 4;
    c.pairs = {1, 2, 3, 4, 5, 6, 7, 8};
    c.equip = {0, 0, 2, 1, 0, 0, 0, 0};
    c.spells = {{0, 1}, {51, 3}};
    c.bag = {{1, {0x0004, 57}}, {2, {0x000D, 90}}, {9, {0x0101, 1}}};
    c.hp = 61;
    c.mp = -3;
    c.maxHp = 70;
    c.maxMp = 80;
    c.exp = 123456;
    c.nextExp = 234567;
    c.gold = 98765;
    c.guild = 3;
    c.rank = 255;
    c.weapon = 2;
    c.spell = 51;
    c.x = 40;
    c.y = 41;
    c.quick = {9, 0, 0, 2};
    c.spellQuick = {0, 51, 255, 255};
    c.statPoints = 5;
    c.spellPoints = 6;
    c.skills = {1, 22, 3, 4, 5};
    c.portrait = 2;
    return c;
}

void ExpectSame(const Character& a, const Character& b) {
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.charClass, b.charClass);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.attack, b.attack);
    EXPECT_EQ(a.defence, b.defence);
    EXPECT_EQ(a.stats, b.stats);
    EXPECT_EQ(a.stamina, b.stamina);
    EXPECT_EQ(a.magic, b.magic);
    EXPECT_EQ(a.pairs, b.pairs);
    EXPECT_EQ(a.equip, b.equip);
    EXPECT_EQ(a.spells, b.spells);
    EXPECT_EQ(a.bag, b.bag);
    EXPECT_EQ(a.hp, b.hp);
    EXPECT_EQ(a.mp, b.mp);
    EXPECT_EQ(a.maxHp, b.maxHp);
    EXPECT_EQ(a.maxMp, b.maxMp);
    EXPECT_EQ(a.exp, b.exp);
    EXPECT_EQ(a.nextExp, b.nextExp);
    EXPECT_EQ(a.gold, b.gold);
    EXPECT_EQ(a.guild, b.guild);
    EXPECT_EQ(a.rank, b.rank);
    EXPECT_EQ(a.weapon, b.weapon);
    EXPECT_EQ(a.spell, b.spell);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.quick, b.quick);
    EXPECT_EQ(a.spellQuick, b.spellQuick);
    EXPECT_EQ(a.statPoints, b.statPoints);
    EXPECT_EQ(a.spellPoints, b.spellPoints);
    EXPECT_EQ(a.skills, b.skills);
    EXPECT_EQ(a.portrait, b.portrait);
}

TEST(AccountsFile, EveryFieldComesBackWhole) {
    World w;
    w.classFigures = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16};
    w.spawnX = 12;
    w.spawnY = 13;
    w.accounts[1001].name = "test";
    w.accounts[1001].characters = {Full(), Character{}};
    w.accounts[1001].characters[1].index = 5;
    w.accounts[1001].characters[1].name = "둘째";
    w.accounts[1002].name = "guest";  // an account without characters
    w.nearby = {{.index = 10,
                 .x = 28,
                 .y = 31,
                 .charClass = 3,
                 .weapon = 3,
                 .state = 1,
                 .guild = 2,
                 .rank = 9,
                 .name = "문지기"}};
    const std::string path = testsupport::TempDir() + "/accounts.txt";
    ASSERT_TRUE(gameserver::SaveWorld(path, w));
    World back;
    ASSERT_TRUE(gameserver::LoadWorld(path, &back));
    EXPECT_EQ(back.classFigures, w.classFigures);
    EXPECT_EQ(back.spawnX, 12);
    EXPECT_EQ(back.spawnY, 13);
    ASSERT_EQ(back.accounts.size(), 2u);
    EXPECT_EQ(back.accounts[1002].name, "guest");
    EXPECT_TRUE(back.accounts[1002].characters.empty());
    ASSERT_EQ(back.accounts[1001].characters.size(), 2u);
    ExpectSame(back.accounts[1001].characters[0], w.accounts[1001].characters[0]);
    ExpectSame(back.accounts[1001].characters[1], w.accounts[1001].characters[1]);
    ASSERT_EQ(back.nearby.size(), 1u);
    const gameserver::NearbyCharacter& n = back.nearby[0];
    EXPECT_EQ(n.index, 10);
    EXPECT_EQ(n.x, 28);
    EXPECT_EQ(n.y, 31);
    EXPECT_EQ(n.charClass, 3);
    EXPECT_EQ(n.weapon, 3);
    EXPECT_EQ(n.state, 1);
    EXPECT_EQ(n.guild, 2);
    EXPECT_EQ(n.rank, 9);
    EXPECT_EQ(n.name, "문지기");
    // The next character made takes the next index after those in the file.
    EXPECT_EQ(back.nextIndex, 78);
}

// A name the file could not hold (a blank or a control byte in it) is
// refused at the creation; any other is taken.
TEST(AccountsFile, ANameWithABlankIsRefused) {
    struct Case {
        std::string name;
        int32_t result;
    };
    const Case cases[] = {
        {"two words", gameserver::kCreateRefused},
        {std::string("tab\tbed"), gameserver::kCreateRefused},
        {std::string("\x01ctrl"), gameserver::kCreateRefused},
        {"별빛기사", 0},
        {"a=b#c", 0},
    };
    for (const Case& k : cases) {
        World w;
        gameserver::Account a;
        EXPECT_EQ(gameserver::CreateCharacter(&w, &a, 0, k.name), k.result) << k.name;
    }
}

// The new file replaces the old one by a rename (another file where the old
// one was, no temporary one left); when the temporary file cannot be
// written, the old file stays as it was.
TEST(AccountsFile, AWriteReplacesTheFileWholeOrNotAtAll) {
    const std::string dir = testsupport::TempDir(), path = dir + "/accounts.txt";
    const std::string old = "account 1001 test\ncharacter index=1 name=바람검객\n";
    ASSERT_TRUE(testsupport::WriteBytes(path, old));
    World w;
    ASSERT_TRUE(gameserver::LoadWorld(path, &w));
    w.accounts[1001].characters[0].gold = 4321;
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(gameserver::SaveWorld(path, w));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_NE(stat((path + ".tmp").c_str(), &after), 0);
    EXPECT_NE(Text(path).find(" gold=4321 "), std::string::npos);

    const std::string written = Text(path);
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);  // the temporary file cannot be made
    w.accounts[1001].characters[0].gold = 1;
    EXPECT_FALSE(gameserver::SaveWorld(path, w));
    EXPECT_EQ(Text(path), written);
}

// A client of the game server after its game login.
class Client : public nettest::RawClient {
  public:
    explicit Client(int port) : RawClient(port) {
        EXPECT_TRUE(Connected());
        Send(Command(2, 0x6F, 11, 1001));
        EXPECT_EQ(Read(1), std::vector<u8>{99});
    }
    static std::vector<u8> Command(int group, int code, int arg, int lo = 0, int hi = 0) {
        return {u8(group), 0xFE,        u8(code), u8(arg),     0xFE,
                u8(lo),    u8(lo >> 8), u8(hi),   u8(hi >> 8), 0xFE};
    }
    // Makes a character of class 1 with that name: the new slot.
    u32 Create(const std::string& name) {
        std::vector<u8> request = Command(2, 0x6F, 3, 1);
        request.resize(22, 0);  // the command, then the 12-byte name
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 12), request.begin() + 10);
        Send(request);
        const std::vector<u8> slot = Read(4);
        return slot.size() == 4 ? nettest::Rd32(slot.data()) : ~0u;
    }
    // The names of the account's characters.
    std::vector<std::string> List() {
        Send(Command(2, 0x6F, 1));
        const std::vector<u8> list = Read(136);
        std::vector<std::string> names;
        if (list.size() != 136) return names;
        for (u32 i = 0; i < nettest::Rd32(list.data() + 4); ++i)
            names.emplace_back(reinterpret_cast<const char*>(list.data() + 12 + 32 * i));
        return names;
    }
    // Enters with the slot: the cell of its own record.
    std::pair<int, int> Enter(int slot) {
        Send(Command(2, 0x6F, 4, slot));
        const std::vector<u8> own = Read(2088);
        const std::vector<u8> head = Read(7);
        if (own.size() != 2088 || head.size() != 7) return {-1, -1};
        Read(nettest::Rd32(head.data() + 2));
        return {nettest::Rd16(own.data() + 1996), nettest::Rd16(own.data() + 1998)};
    }
    // The world's messages until one whose body satisfies `done`.
    bool Until(const std::function<bool(const std::vector<u8>&)>& done) {
        for (;;) {
            const std::vector<u8> head = Read(10);
            if (head.size() != 10) return false;
            if (done(Read(nettest::Rd16(head.data() + 4)))) return true;
        }
    }
    // Until a step of `index` ends on (x, y).
    bool WalkedTo(int index, int x, int y) {
        return Until([&](const std::vector<u8>& b) {
            return b.size() == 14 && b[0] == 2 && nettest::Rd16(b.data() + 1) == index &&
                   nettest::Rd16(b.data() + 7) == x && nettest::Rd16(b.data() + 9) == y;
        });
    }
    // Back to the selection: until the leave record.
    bool Leave() {
        Send(Command(3, 0, 0));
        return Until([](const std::vector<u8>& b) { return !b.empty() && b[0] == 100; });
    }
};

TEST(AccountsFile, TheLivingWorldKeepsItsAccountsForTheNextServer) {
    const std::string path = testsupport::TempDir() + "/accounts.txt";
    ASSERT_TRUE(testsupport::WriteBytes(
        path, "spawn 30 32\naccount 1001 test\ncharacter index=1 name=바람검객 x=30 y=32\n"));
    const std::vector<std::string> keep = {
        "--accounts", path, "--keep-accounts", "--world", "1", "--world-calm", "--world-tick", "1"};
    {
        nettest::GameServer server(keep);
        Client c(server.Port());
        // A character made: written at once.
        EXPECT_EQ(c.Create("새별"), 1u);
        EXPECT_NE(Text(path).find("name=새별 "), std::string::npos);
        // It walks three cells and goes back to the selection: its place is kept.
        EXPECT_EQ(c.Enter(1), std::make_pair(30, 32));
        c.Send(Client::Command(2, 1, 0, 30, 35));
        EXPECT_TRUE(c.WalkedTo(2, 30, 35));
        EXPECT_TRUE(c.Leave());
        World w;
        ASSERT_TRUE(gameserver::LoadWorld(path, &w));
        EXPECT_EQ(w.accounts[1001].characters.at(1).y, 35);
        // 바람검객 walks and is still in the world when the server is stopped.
        EXPECT_EQ(c.Enter(0), std::make_pair(30, 32));
        c.Send(Client::Command(2, 1, 0, 27, 32));
        EXPECT_TRUE(c.WalkedTo(1, 27, 32));
    }  // SIGTERM
    nettest::GameServer again(keep);
    Client c(again.Port());
    EXPECT_EQ(c.List(), (std::vector<std::string>{"바람검객", "새별"}));
    EXPECT_EQ(c.Enter(1), std::make_pair(30, 35));
    EXPECT_TRUE(c.Leave());
    EXPECT_EQ(c.Enter(0), std::make_pair(27, 32));
    // The one made in the world has its starting kit: the dagger in slot 1.
    World w;
    ASSERT_TRUE(gameserver::LoadWorld(path, &w));
    EXPECT_EQ(w.accounts[1001].characters.at(1).bag.at(1).first, 0x0003);
}

// Without --keep-accounts the file stays as it was.
TEST(AccountsFile, WithoutTheSwitchTheFileIsLeftAsItWas) {
    const std::string path = testsupport::TempDir() + "/accounts.txt";
    const std::string text = "account 1001 test\ncharacter index=1 name=바람검객\n";
    ASSERT_TRUE(testsupport::WriteBytes(path, text));
    {
        nettest::GameServer server({"--accounts", path, "--world", "1", "--world-calm"});
        Client c(server.Port());
        EXPECT_EQ(c.Create("nova"), 1u);
    }
    EXPECT_EQ(Text(path), text);
}

}  // namespace
