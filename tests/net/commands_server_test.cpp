// The command senders against the game server with its answers: the server
// logs every request as it parsed it, and answers a walk with the own
// walk records, a chat line with chat and an attack on a monster with a hit.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/command_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "net/dispatch.h"
#include "net/game_socket.h"
#include "tests/net/game_server.h"
#include "world/map.h"

namespace {

using namespace nettest;

class CommandsAgainstTheServer : public GameConnection {
  protected:
    void SetUp() override {
        GameConnection::SetUp();
        ResetRecordTables();
        ClearPlayerBlock();
        ASSERT_TRUE(g_map.Resize(100));
        g_map.ClearLayers();
        std::memset(g_map.pickGrid, 0, kPickGridCells * sizeof(u32));
        g_runMode = 0;
        g_mousePos = {320, 200};
    }
    // Takes messages until `count` have come (or none comes for 3 s),
    // applying each as the frame driver does.
    std::vector<std::vector<u8>> Take(size_t count) {
        std::vector<std::vector<u8>> got;
        std::vector<u8> body;
        while (got.size() < count && TakeMessage(&body, 3000)) {
            DispatchServerMessages(body.data(), static_cast<u16>(body.size()));
            got.push_back(body);
        }
        return got;
    }
    static bool Has(const std::vector<std::vector<u8>>& got, const std::vector<u8>& body) {
        return std::find(got.begin(), got.end(), body) != got.end();
    }
};

TEST_F(CommandsAgainstTheServer, AScriptedWalkChatAndAttack) {
    GameServer server({"--answers"}, "at 0 monster_appears index=40 x=32 y=32 type=3\n");
    Aim(server.Port(), 1001);
    ASSERT_EQ(Login(), 99);
    ASSERT_TRUE(EnterWorld(0));  // 바람검객: index 1, class 0, weapon 1, at (30, 32)
    g_myCharIndex = 1;
    ASSERT_EQ(Take(1).size(), 1u);
    ASSERT_EQ(g_monsters[40].active, 1);  // the script's monster, as the client sees it

    // Walk to (32, 34): two steps, the second 800 ms after the first and the
    // last of the walk. The same cell again sends nothing.
    SendMoveTo(32, 34);
    SendMoveTo(32, 34);
    const std::vector<std::vector<u8>> walk = Take(2);
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[0], Bytes({2, 1, 0, 30, 0, 32, 0, 31, 0, 33, 0, 0xFE, 0, 1}));
    EXPECT_EQ(walk[1], Bytes({2, 1, 0, 31, 0, 33, 0, 32, 0, 34, 0, 0x9A, 0, 1}));
    EXPECT_EQ(g_characters[1].destX, 32);  // the client took the last step
    EXPECT_EQ(g_characters[1].destY, 34);

    // A chat line comes back as the own character's chat.
    const u8 chat[10] = {1, 2, 'h', 'i', 0, 0, 0, 0, 0, 0};
    SendRaw(chat, sizeof chat);
    // The attack on the monster under the pointer: the own attack and the
    // monster's hit.
    g_map.pickGrid[(g_mousePos.y / 4) * 40 + g_mousePos.x / 16] = 0x20000 + 40;
    SendAttack();
    const std::vector<std::vector<u8>> answers = Take(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Has(answers, Bytes({111, 1, 0, 2, 0, 1, 'h', 'i'})));
    EXPECT_TRUE(Has(answers, Bytes({3,   1,  0, 0,  1, 32, 0, 32, 0, 0, 1,
                                    100,  // from the neighbouring cell (32, 33)
                                    15,  40, 0, 32, 0, 32, 0, 3,  0, 7, 0})));
    EXPECT_EQ(g_monsters[40].damage, 7);

    // What the server parsed, in order.
    ASSERT_TRUE(server.WaitForLog("command 2/2"));
    std::vector<std::string> world;
    for (const std::string& r : server.RequestBytes())
        if (r.rfind("02 FE 6F", 0) != 0) world.push_back(r);
    EXPECT_EQ(world, (std::vector<std::string>{"02 FE 01 00 FE 20 00 22 00 FE",
                                               "01 02 68 69 00 00 00 00 00 00",
                                               "02 FE 02 00 FE 28 00 02 00 FE"}));
    EXPECT_TRUE(server.WaitForLog("02 FE 01 00 FE 20 00 22 00 FE | command 2/1 arg 0"));
    EXPECT_TRUE(server.WaitForLog("01 02 68 69 00 00 00 00 00 00 | chat length 2"));
}

TEST_F(CommandsAgainstTheServer, WithoutAnswersTheServerOnlyLogs) {
    GameServer server;
    Aim(server.Port(), 1001);
    ASSERT_EQ(Login(), 99);
    ASSERT_TRUE(EnterWorld(0));
    g_myCharIndex = 1;
    SendMoveTo(32, 34);
    ASSERT_TRUE(server.WaitForLog("command 2/1"));
    std::vector<u8> body;
    EXPECT_FALSE(TakeMessage(&body, 1000));
}

}  // namespace
