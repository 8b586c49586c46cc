/*
 * Checks the bytes that the command senders build, with no socket: a send hook copies each request
 * and the virtual clock's time, and the tests compare the copies with bytes written out by hand.
 * Besides their arguments the senders read globals such as the run mode, the pick grid and the
 * record tables, so a test sets those first, calls the sender and then looks at what was captured.
 * SetUp is also called by hand between cases, because a sender can leave state behind, such as the
 * last move target, that changes what the next call sends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "world/map.h"

namespace {

using Bytes = std::vector<u8>;

// g_sentAt[i] belongs to g_sent[i] only while both are cleared together, as SetUp does. Tests that
// clear g_sent alone don't use the times.
std::vector<Bytes> g_sent;
std::vector<u32> g_sentAt;  // the clock when each was sent

void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
    g_sentAt.push_back(plat::TimeGetTime());
}

// A command: group, code, byte 3 and bytes 5..8 between the markers.
Bytes Command(u8 group, u8 code, u8 arg, std::initializer_list<u8> tail = {0, 0, 0, 0}) {
    // A short tail leaves zeros behind it, and a tail may hold at most four bytes, since a fifth
    // would overwrite the end marker in byte 9. Command(2, 1, 0, {0x02, 0x01, 0x20, 0x01}) gives
    // 02 FE 01 00 FE 02 01 20 01 FE.
    Bytes b(kCommandSize, 0);
    b[0] = group;
    b[2] = code;
    b[3] = arg;
    b[1] = b[4] = b[9] = 0xFE;
    int at = 5;
    for (u8 v : tail) b[at++] = v;
    return b;
}

constexpr u16 kMe = 7;

class CommandTest : public ::testing::Test {
  protected:
    // The resets run before the own character and the stamina are filled in, so that they can't
    // wipe these values.
    void SetUp() override {
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        g_sent.clear();
        g_sentAt.clear();
        net::SetSendHook(Capture);
        ResetRecordTables();
        ClearPlayerBlock();
        ASSERT_TRUE(g_map.Resize(300));
        g_map.ClearLayers();
        std::memset(g_map.pickGrid, 0, kPickGridCells * sizeof(u32));
        g_runMode = 0;
        g_leftPanel = 0;
        g_dropGoldAmount = 0;
        g_exchangeGoldAmount = 0;
        g_mousePos = {100, 100};
        g_systemMessage = {};
        g_myCharIndex = kMe;
        g_characters[kMe].active = 1;
        g_characters[kMe].state = 0;
        g_stamina = 50;
    }
    void TearDown() override {
        // The hook and the clock setting outlive the fixture, so they are put back for whatever
        // runs next.
        net::SetSendHook(nullptr);
        plat::UseVirtualClock(false);
    }
    // Puts `code` into the pick grid under the cursor.
    static void UnderMouse(u32 code) {
        // A cell is 16 pixels wide and 4 high, with 40 cells to a row: the mouse at (100, 100)
        // gives 25 * 40 + 6 = 1006. A plain code is a character's index, 0x10000 is added for an
        // NPC and 0x20000 for a monster, and 0 means nothing.
        g_map.pickGrid[(g_mousePos.y / 4) * 40 + g_mousePos.x / 16] = code;
    }
};

// Every sender's bytes, and whether it is refused while the own character is
// dying (state 4) or dead (44).
TEST_F(CommandTest, EverySenderByteForByte) {
    struct Case {
        const char* name;
        std::function<void()> send;
        Bytes bytes;
        bool refusedWhileDying;
    } cases[] = {
        {"move walk", [] { SendMoveTo(0x0102, 0x0120); },
         Command(2, 1, 0, {0x02, 0x01, 0x20, 0x01}), true},
        {"move run",
         [] {
             g_runMode = 1;
             SendMoveTo(3, 4);
         },
         Command(2, 21, 0, {3, 0, 4, 0}), true},
        {"attack monster",
         [] {
             g_monsters[300].active = 1;
             UnderMouse(0x20000 + 300);
             g_runMode = 1;
             SendAttack();
         },
         Command(2, 2, 1, {0x2C, 0x01, 2, 0}), true},
        {"talk",
         [] {
             UnderMouse(0x10000 + 5);
             SendTalkToNpc();
         },
         Command(2, 3, 0, {5, 0, 1, 0}), true},
        {"open shop",
         [] {
             // Only the low byte of the NPC index travels here, 0x05 of 0x0105, while the repair
             // request below carries both bytes.
             g_currentNpc = 0x0105;
             SendOpenShop();
         },
         Command(2, 6, 0x05), true},
        {"use item", [] { SendUseItem(12, 3); }, Command(2, 33, 12, {3, 0, 0, 0}), true},
        {"drop gold",
         [] {
             // Slot 0 stands for gold, so the amount fills the tail: 65000 is 0xFDE8, sent as E8
             // FD 00 00. Slot 17 below leaves the tail zero.
             g_dropGoldAmount = 65000;
             SendDropItem(0);
         },
         Command(2, 34, 0, {0xE8, 0xFD, 0, 0}), true},
        {"drop item", [] { SendDropItem(17); }, Command(2, 34, 17), true},
        {"pick up",
         [] {
             g_runMode = 1;
             SendPickUp(300, 2);
         },
         Command(2, 99, 1, {0x2C, 0x01, 2, 0}), true},
        {"leave", [] { SendLeave(0); }, Command(3, 0, 0), false},
        {"quit", [] { SendLeave(1); }, Command(3, 1, 0), false},
        {"raise stat", [] { SendRaiseStat(3); }, Command(4, 0, 3), true},
        {"unequip", [] { SendUnequip(7); }, Command(4, 1, 7), true},
        {"spell button", [] { SendSpellButton(150); }, Command(4, 2, 150), false},
        {"quick slot", [] { SendSetQuickSlot(5, 44); }, Command(4, 13, 5, {44, 0, 0, 0}), false},
        {"repair",
         [] {
             g_selectedBagSlot = 9;
             g_currentNpc = 0x0203;
             SendRepairItem();
         },
         Command(4, 14, 9, {3, 2, 0, 0}), false},
        {"exchange ask",
         [] {
             g_characters[1500].active = 1;
             UnderMouse(1500);
             SendExchange(0, 0);
         },
         Command(5, 0, 0, {0xDC, 0x05, 0, 0}), false},
        {"exchange offer gold",
         [] {
             g_exchangeGoldAmount = 0x01020304;
             SendExchange(1, 0);
         },
         Command(5, 1, 0, {4, 3, 2, 1}), false},
        {"exchange take back",
         [] {
             g_exchangeGoldAmount = 70000;
             SendExchange(2, 3);
         },
         Command(5, 2, 3, {0x70, 0x11, 0x01, 0}), false},
        {"exchange confirm",
         [] {
             g_exchangeGoldAmount = 99;  // only codes 1 and 2 carry it
             SendExchange(11, 0);
         },
         Command(5, 11, 0), false},
        {"guild", [] { SendGuildCommand(3, 0x0201); }, Command(6, 3, 0, {1, 2, 0, 0}), false},
        {"admin", [] { SendAdminCommand(5, 10, 0x0214); }, Command(7, 5, 0, {10, 0, 0x14, 2}),
         false},
    };
    for (u8 state : {u8{0}, u8{4}, u8{44}}) {
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in state " << int(state));
            // Must come before the state is set, because SetUp puts it back to 0. It also drops
            // the run mode and gold amounts left by the case before.
            SetUp();
            g_characters[kMe].state = state;
            // Stale bytes from an earlier request must not show.
            std::memset(g_sendBuffer, 0xAA, sizeof g_sendBuffer);
            c.send();
            if (state != 0 && c.refusedWhileDying) {
                EXPECT_TRUE(g_sent.empty());
                continue;
            }
            ASSERT_EQ(g_sent.size(), 1u);
            EXPECT_EQ(g_sent[0], c.bytes);
            // The senders clear at least the first 100 bytes of the buffer, not just the ten they
            // send, so none of the 0xAA fill may be left there.
            for (int i = kCommandSize; i < 100; ++i) ASSERT_EQ(g_sendBuffer[i], 0) << i;
        }
    }
}

// An index with no usable record must not block the player: OwnCharacterDying gives false for it,
// so a sender that is refused for a dying character still sends.
TEST_F(CommandTest, OwnCharacterOutsideTheTableCountsAsAlive) {
    for (u16 me : {u16{0}, u16{2000}, u16{65535}}) {
        g_sent.clear();
        g_myCharIndex = me;
        EXPECT_FALSE(OwnCharacterDying()) << me;
        SendRaiseStat(1);
        EXPECT_EQ(g_sent.size(), 1u) << me;
    }
}

TEST_F(CommandTest, MoveIsSentOncePerCellUntilTheTargetIsForgotten) {
    SendMoveTo(10, 20);
    SendMoveTo(10, 20);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_lastMoveTarget.x, 10);
    EXPECT_EQ(g_lastMoveTarget.y, 20);
    SendMoveTo(11, 20);
    EXPECT_EQ(g_sent.size(), 2u);
    SendMoveTo(10, 20);
    EXPECT_EQ(g_sent.size(), 3u);
    // The state machine forgets the target when the own character is hit.
    g_lastMoveTarget = {0, 0};
    SendMoveTo(10, 20);
    ASSERT_EQ(g_sent.size(), 4u);
    EXPECT_EQ(g_sent[3], Command(2, 1, 0, {10, 0, 20, 0}));
}

// Running needs the run mode and at least 1 stamina. With the run mode on and stamina 0 the
// request falls back to code 1, and the sender also switches g_runMode off; with the run mode off
// the stamina doesn't matter.
TEST_F(CommandTest, MoveRunsOnlyWithStaminaAndNeverOntoAnActor) {
    struct Case {
        u8 runMode;
        u16 stamina;
        u8 code;
        u8 runModeAfter;
    } cases[] = {{1, 50, 21, 1}, {1, 1, 21, 1}, {1, 0, 1, 0}, {0, 50, 1, 0}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        g_runMode = c.runMode;
        g_stamina = c.stamina;
        SendMoveTo(5, 6);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0][2], c.code) << int(c.runMode) << " " << c.stamina;
        EXPECT_EQ(g_runMode, c.runModeAfter) << int(c.runMode) << " " << c.stamina;
    }
    SetUp();
    g_map.actorGrid[g_map.CellIndex(5, 6)] = 0x20000 + 3;
    SendMoveTo(5, 6);
    SendMoveTo(300, 0);  // outside the map
    SendMoveTo(0, 300);
    EXPECT_TRUE(g_sent.empty());
    // A refused move leaves the remembered target alone, so the same cell can be tried again
    // later.
    EXPECT_EQ(g_lastMoveTarget.x, 0);
}

TEST_F(CommandTest, MoveIsRefusedWhileCtrlIsHeld) {
    ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
    const plat::WindowId w =
        plat::CreateMainWindow("t", [](plat::WindowId id, u32 m, plat::WParam wp, plat::LParam lp) {
            return plat::DefWindowProc(id, m, wp, lp);
        });
    ASSERT_NE(w, 0);
    plat::DispatchMessage({w, plat::kMsgKeyDown, plat::kVkControl, 0});
    SendMoveTo(3, 4);
    EXPECT_TRUE(g_sent.empty());
    plat::DispatchMessage({w, plat::kMsgKeyUp, plat::kVkControl, 0});
    // The same cell as the refused move: this is sent because the refusal did not record (3, 4) as
    // the last target.
    SendMoveTo(3, 4);
    EXPECT_EQ(g_sent.size(), 1u);
    plat::Shutdown();
}

TEST_F(CommandTest, SixMarkedSaleSlotsGoInTwoBatches) {
    for (int slot : {0, 1, 5, 9, 30, 88, 89}) g_sellList.saleMarks[slot] = 1;  // 0 is gold
    const u32 start = plat::TimeGetTime();
    SendSellList();
    ASSERT_EQ(g_sent.size(), 2u);
    // Byte 3 holds how many slots the batch carries and the tail lists them in ascending order.
    // Slot 0 is left out although it is marked, so seven marks give six slots, split four and two.
    EXPECT_EQ(g_sent[0], Command(2, 5, 4, {1, 5, 9, 30}));
    EXPECT_EQ(g_sent[1], Command(2, 5, 2, {88, 89, 0, 0}));
    EXPECT_EQ(g_sentAt[0], start);
    EXPECT_EQ(g_sentAt[1], start + 20);  // the pause between batches

    // Exactly four: one batch, nothing after it.
    SetUp();
    for (int slot : {2, 3, 4, 6}) g_sellList.saleMarks[slot] = 1;
    SendSellList();
    // A full batch at the end of the list must not be followed by an empty one.
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Command(2, 5, 4, {2, 3, 4, 6}));
    // Nothing marked: nothing sent.
    SetUp();
    SendSellList();
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CommandTest, BuyListSendsTheChosenEntriesTwentyMsApart) {
    g_currentNpc = 0x0304;
    g_shopList.count = 5;
    // Entry 1 gets 0x0203, sent as 03 02, and the NPC 0x0304 follows as 04 03; the quantity goes
    // into byte 3.
    for (int i = 0; i < 5; ++i) g_shopList.itemCodes[i] = static_cast<u16>(0x0100 * (i + 1) + 3);
    g_shopList.quantities[1] = 30;
    g_shopList.quantities[4] = 2;
    const u32 start = plat::TimeGetTime();
    SendBuyList();
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0], Command(2, 7, 30, {0x03, 0x02, 0x04, 0x03}));
    EXPECT_EQ(g_sent[1], Command(2, 7, 2, {0x03, 0x05, 0x04, 0x03}));
    EXPECT_EQ(g_sentAt[0], start + 20);  // entry 0 is passed over, with its pause
    // Each entry costs 20 ms whether it is sent or not: entry 4 goes out after four pauses, at 80,
    // and the fifth pause ends the call at 100.
    EXPECT_EQ(g_sentAt[1], start + 80);
    EXPECT_EQ(plat::TimeGetTime(), start + 100);

    SetUp();  // an empty list: nothing, and no pause
    const u32 again = plat::TimeGetTime();
    SendBuyList();
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(plat::TimeGetTime(), again);
}

// The spell's pattern and the code under the mouse together decide the target. Over an empty cell
// pattern 0 aims at the own character, patterns 1 and 2 show the message and pattern 3 does
// nothing. Over an active monster pattern 0 still aims at the own character, and pattern 1 at the
// monster.
TEST_F(CommandTest, CastTargetsByPatternAndWhatIsUnderTheMouse) {
    constexpr u32 kNothing = 0;
    constexpr u32 kSent = 1;
    struct Case {
        const char* what;
        u8 pattern;
        u32 underMouse;
        u8 runMode, pkMode;
        u32 outcome;  // kNothing, or kSent with `target`
        u32 target;
        bool message;
    } cases[] = {
        {"nothing, pattern 1", 1, 0, 0, 0, kNothing, 0, true},
        {"nothing, pattern 2", 2, 0, 0, 0, kNothing, 0, true},
        {"nothing, pattern 0", 0, 0, 0, 0, kSent, kMe, false},
        {"nothing, pattern 3", 3, 0, 0, 0, kNothing, 0, false},
        {"monster, pattern 0, run and PK", 0, 0x20000 + 40, 1, 1, kSent,
         kMe + (1u << 24) + (1u << 28), false},
        {"monster, pattern 1", 1, 0x20000 + 40, 0, 0, kSent, 0x20000 + 40, false},
        {"monster, pattern 1, run", 1, 0x20000 + 40, 1, 0, kSent, 0x20000 + 40 + (1u << 24), false},
        {"inactive monster", 1, 0x20000 + 41, 0, 0, kNothing, 0, false},
        {"monster beyond the table", 0, 0x20000 + 5000, 0, 0, kNothing, 0, false},
        {"character", 2, 12, 0, 1, kSent, 12 + (1u << 28), false},
        {"inactive character, pattern 0", 0, 13, 0, 0, kSent, kMe, false},
        {"inactive character, pattern 1", 1, 13, 0, 0, kNothing, 0, false},
        {"character beyond the table, pattern 1", 1, 2000, 0, 0, kNothing, 0, false},
        {"NPC", 1, 0x10000 + 3, 0, 0, kSent, 0x10000 + 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_monsters[40].active = 1;
        g_characters[12].active = 1;
        g_selectedSpell = 57;
        g_spellDefs[57].targetPattern = c.pattern;
        g_runMode = c.runMode;
        g_pkMode = c.pkMode;
        UnderMouse(c.underMouse);
        SendCastSpell();
        if (c.outcome == kNothing) {
            EXPECT_TRUE(g_sent.empty());
        } else {
            ASSERT_EQ(g_sent.size(), 1u);
            // The run mode adds bit 24 and the PK mode bit 28. Monster 40 while running is
            // 0x01020028, sent as 28 00 02 01; the own character with both modes is 0x11000007,
            // sent as 07 00 00 11.
            const u32 t = c.target;
            EXPECT_EQ(g_sent[0], Command(2, 11, 57,
                                         {static_cast<u8>(t), static_cast<u8>(t >> 8),
                                          static_cast<u8>(t >> 16), static_cast<u8>(t >> 24)}));
        }
        EXPECT_EQ(g_systemMessage.shown, c.message ? 1 : 0);
        if (c.message) {
            EXPECT_STREQ(g_systemMessage.text, "공격 대상을 정하세요");
        }
    }
    SetUp();
    g_selectedSpell = 200;  // no such spell
    SendCastSpell();
    EXPECT_TRUE(g_sent.empty());
}

// An attack takes a character or a monster only if its record is active, but passes on an NPC code
// although nothing here made that NPC active. An exchange is sent for the active character alone.
TEST_F(CommandTest, AttackAndExchangeNeedAnActiveTarget) {
    struct Case {
        const char* what;
        u32 underMouse;
        bool attack, exchange;
    } cases[] = {
        {"nothing", 0, false, false},
        {"active character", 12, true, true},
        {"inactive character", 13, false, false},
        {"character beyond the table", 2000, false, false},
        {"active monster", 0x20000 + 40, true, false},
        {"inactive monster", 0x20000 + 41, false, false},
        {"monster beyond the table", 0x20000 + 5000, false, false},
        {"NPC, sent as it is", 0x10000 + 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_monsters[40].active = 1;
        g_characters[12].active = 1;
        UnderMouse(c.underMouse);
        SendAttack();
        ASSERT_EQ(g_sent.size(), c.attack ? 1u : 0u);
        if (c.attack) {
            EXPECT_EQ(g_sent[0][2], 2);
            u32 t;
            std::memcpy(&t, &g_sent[0][5], 4);
            EXPECT_EQ(t, c.underMouse);
        }
        g_sent.clear();
        SendExchange(0, 0);
        EXPECT_EQ(g_sent.size(), c.exchange ? 1u : 0u);
    }
}

TEST_F(CommandTest, TalkIsRefusedOverTheShopSellListAndServiceWindow) {
    UnderMouse(0x10000 + 2);
    for (u8 page = 0; page <= 5; ++page) {
        g_sent.clear();
        g_leftPanel = page;
        SendTalkToNpc();
        const bool refused = page == 2 || page == 3 || page == 4;
        EXPECT_EQ(g_sent.size(), refused ? 0u : 1u) << int(page);
    }
}

TEST_F(CommandTest, TheTargetLookupStaysInsideThePickGrid) {
    // (639, 479) falls in row 119 and column 39, which is 119 * 40 + 39 = 4799, the last cell of
    // the grid.
    g_map.pickGrid[kPickGridCells - 1] = 0x20000 + 9;
    g_map.pickGrid[0] = 0x10000 + 1;
    g_mousePos = {639, 479};
    EXPECT_EQ(TargetUnderMouse(), 0x20000u + 9);
    g_mousePos = {0, 0};
    EXPECT_EQ(TargetUnderMouse(), 0x10000u + 1);
    g_mousePos = {15, 3};
    EXPECT_EQ(TargetUnderMouse(), 0x10000u + 1);
    // The coordinates themselves have to be checked, not only the resulting index: x = 640 would
    // give column 40, which is the first cell of the next row, and -1 / 16 rounds to column 0.
    for (MousePoint p : {MousePoint{640, 0}, MousePoint{0, 480}, MousePoint{-1, 5}}) {
        g_mousePos = p;
        EXPECT_EQ(TargetUnderMouse(), 0u) << p.x << "," << p.y;
    }
}

// The chat record: kind 1, the payload length, the payload, at least 10
// bytes, nothing of what the buffer held before.
TEST_F(CommandTest, ChatRecordBytes) {
    struct Case {
        u8 marker;
        std::string text;
        Bytes sent;
    };
    const std::string sixty(60, 'x');
    Bytes long_line = {1, 60};
    long_line.insert(long_line.end(), sixty.begin(), sixty.end());
    // The marker counts in the length: '~' and seven characters make a payload of 8, which with
    // the two header bytes is exactly 10. One more character gives 11 bytes and no padding.
    const Case cases[] = {
        {0, "abc", {1, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {'~', "1234567", {1, 8, '~', '1', '2', '3', '4', '5', '6', '7'}},
        {'~', "12345678", {1, 9, '~', '1', '2', '3', '4', '5', '6', '7', '8'}},
        // A whisper payload: '@', the addressee's index 300, the text.
        {0, "@\x2C\x01hi", {1, 5, '@', 0x2C, 0x01, 'h', 'i', 0, 0, 0}},
        {0, sixty, long_line},
        {0, "", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_sent.clear();
        std::memset(g_sendBuffer, 0xAA, sizeof g_sendBuffer);
        SendChatMessage(c.marker, c.text.data(), static_cast<int>(c.text.size()));
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], c.sent);
    }
    // Refused for nobody: the chat line goes out while the own character dies.
    g_characters[kMe].state = 4;
    g_sent.clear();
    SendChatMessage(0, "hi", 2);
    EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(CommandTest, LobbyCommandIsBuiltNotSent) {
    std::memset(g_sendBuffer, 0xAA, sizeof g_sendBuffer);
    // 4 lands in byte 3 and 2 in byte 5; the caller has to send the ten bytes from g_sendBuffer
    // itself.
    BuildLobbyCommand(4, 2);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Bytes(g_sendBuffer, g_sendBuffer + kCommandSize), Command(2, 0x6F, 4, {2, 0, 0, 0}));
    for (int i = kCommandSize; i < 100; ++i) ASSERT_EQ(g_sendBuffer[i], 0) << i;
}

}  // namespace
