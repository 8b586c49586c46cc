/*
 * Turns the player's actions into requests: a sender first checks whether the action is possible
 * now and returns silently if not, then Begin clears the shared g_sendBuffer and writes the fixed
 * bytes, Put16 and Put32 fill the argument bytes, and Send passes the record to SendRaw. Begin
 * must come first, because it wipes whatever was written before it. The buffer holds one request
 * at a time, so each must be sent before the next is begun. Chat records skip Begin and lay out
 * the same buffer their own way.
 */
#include "net/commands.h"

#include <cstring>

#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "world/actors.h"
#include "world/map.h"

namespace {

constexpr u8 kChatKind = 1;
constexpr u8 kLobbyGroup = 2;
constexpr u8 kLobbyCode = 0x6F;
constexpr u32 kRunFlag = 1u << 24;
constexpr u32 kPkFlag = 1u << 28;
// Pause between the requests of a long buy or sell list, so that each
// reaches the server as a message of its own.
constexpr u32 kListPauseMs = 20;

// A target entry that names a character or a monster must name an active
// one within its table; false for the other kinds.
bool InactiveCharacter(u32 code) {
    if (ActorCodeKind(code) != ActorKind::kCharacter) return false;
    const CharInfo* c = ResolveActor(code).character;
    return !c || c->active != 1;
}
bool InactiveMonster(u32 code) {
    if (ActorCodeKind(code) != ActorKind::kMonster) return false;
    const MonsterInfo* m = ResolveActor(code).monster;
    return !m || m->active != 1;
}

// Clears the whole send buffer and writes the group, the markers, the code
// and the argument byte.
void Begin(u8 group, u8 code, u8 argument) {
    // The whole buffer is cleared, not just ten bytes, since a chat record may have left longer
    // text in it.
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    g_sendBuffer[0] = group;
    g_sendBuffer[1] = kCommandMarker;
    g_sendBuffer[2] = code;
    g_sendBuffer[3] = argument;
    g_sendBuffer[4] = kCommandMarker;
    g_sendBuffer[9] = kCommandMarker;
}

void Put16(int at, u16 v) {
    g_sendBuffer[at] = static_cast<u8>(v & 0xFF);
    g_sendBuffer[at + 1] = static_cast<u8>(v >> 8);
}

// Low half first: Put32(5, 0x00020005), monster 5, stores 05 00 02 00 in bytes 5 to 8 and leaves
// the marker in byte 9 alone.
void Put32(int at, u32 v) {
    Put16(at, static_cast<u16>(v & 0xFFFF));
    Put16(at + 2, static_cast<u16>(v >> 16));
}

void Send() {
    SendRaw(g_sendBuffer, kCommandSize);
}

// A command with no argument bytes.
void SendSimple(u8 group, u8 code, u8 argument) {
    Begin(group, code, argument);
    Send();
}

}  // namespace

u32 TargetUnderMouse() {
    if (!g_map.pickGrid) return 0;
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (x < 0 || y < 0 || x >= 640 || y >= 480) return 0;
    // A grid cell covers 16 by 4 pixels, 40 cells to a row: the mouse at (100, 50) reads 12 * 40 +
    // 6 = 486. The bounds check above keeps the index at 4799 or less.
    return g_map.pickGrid[(y / 4) * 40 + x / 16];
}

bool OwnCharacterDying() {
    const CharInfo* me = FindOwnCharacter();
    return me && IsDyingOrDead(*me);
}

void SendMoveTo(u16 x, u16 y) {
    if (OwnCharacterDying()) return;
    // Holding Control suppresses walking.
    if (plat::GetKeyState(plat::kVkControl) & 0x80) return;
    // A cell outside the map has no grid cell to look at and is never a
    // place to walk to.
    if (!g_map.actorGrid || !g_map.InMap(x, y)) return;
    if (g_map.actorGrid[g_map.CellIndex(x, y)] != 0) return;
    // Running needs stamina left; at 0 the walking code goes out and the next line switches run
    // mode off, even if the repeat check then sends nothing.
    const u8 code = g_runMode == 1 && g_stamina > 0 ? 21 : 1;
    if (g_stamina < 1) g_runMode = 0;
    // A repeated target is not sent again. The target is remembered only after a send, so a
    // refused move leaves it unchanged.
    if (x == g_lastMoveTarget.x && y == g_lastMoveTarget.y) return;
    Begin(2, code, 0);
    Put16(5, x);
    Put16(7, y);
    Send();
    g_lastMoveTarget = {x, y};
}

void SendAttack() {
    if (OwnCharacterDying()) return;
    const u32 target = TargetUnderMouse();
    if (target == 0 || InactiveCharacter(target) || InactiveMonster(target)) return;
    Begin(2, 2, g_runMode);
    Put32(5, target);
    Send();
}

void SendTalkToNpc() {
    if (OwnCharacterDying()) return;
    if (IsTradePage(g_leftPanel)) return;
    Begin(2, 3, g_runMode);
    Put32(5, TargetUnderMouse());
    Send();
}

// Bag slots marked for sale go out four to a command, as only bytes 5 to 8 are free; byte 3 holds
// the count. Six marks give a command of 4 and one of 2; exactly four leave nothing for the final
// send.
void SendSellList() {
    if (OwnCharacterDying()) return;
    int collected = 0;
    Begin(2, 5, 0);
    for (int slot = 1; slot < kBagSlotCount; ++slot) {
        if (g_sellList.saleMarks[slot] != 1) continue;
        g_sendBuffer[5 + collected++] = static_cast<u8>(slot);
        if (collected == 4) {
            g_sendBuffer[3] = 4;
            Send();
            // The next batch starts from a fresh record, group, code and
            // markers included.
            Begin(2, 5, 0);
            collected = 0;
            plat::Sleep(kListPauseMs);
        }
    }
    if (collected > 0) {
        g_sendBuffer[3] = static_cast<u8>(collected);
        Send();
    }
}

void SendOpenShop() {
    if (OwnCharacterDying()) return;
    SendSimple(2, 6, static_cast<u8>(g_currentNpc & 0xFF));
}

void SendBuyList() {
    if (OwnCharacterDying()) return;
    if (g_shopList.count == 0) return;
    const int count = g_shopList.count < 100 ? g_shopList.count : 100;
    for (int i = 0; i < count; ++i) {
        const u16 quantity = g_shopList.quantities[i];
        if (quantity > 0) {
            Begin(2, 7, static_cast<u8>(quantity));
            Put16(5, g_shopList.itemCodes[i]);
            Put16(7, g_currentNpc);
            Send();
        }
        // Rows with no quantity pause too, so a full list of 100 holds the caller for about two
        // seconds.
        plat::Sleep(kListPauseMs);
    }
}

void SendCastSpell() {
    if (OwnCharacterDying()) return;
    if (g_selectedSpell > 199) return;
    u32 target = TargetUnderMouse();
    const u8 pattern = SpellDefFor(g_selectedSpell).targetPattern;
    // With nothing under the cursor, patterns 1 and 2 ask the player for a target, pattern 0 goes
    // on, and others stop silently.
    if (target == 0) {
        if (pattern == 1 || pattern == 2) {
            ShowSystemMessage("공격 대상을 정하세요");
            return;
        }
        if (pattern != 0) return;
    } else if (InactiveCharacter(target)) {
        if (pattern != 0) return;
    } else if (InactiveMonster(target)) {
        return;
    }
    // Pattern 0 is cast on the own character, whose index alone is a full actor code because the
    // character kind is 0. This must precede the flags, which the assignment would erase.
    if (pattern == 0) target = g_myCharIndex;
    // The argument byte already carries the spell, so run and PK mode travel in high bits of the
    // target: own index 7 with both becomes 0x11000007.
    if (g_runMode == 1) target += kRunFlag;
    if (g_pkMode == 1) target += kPkFlag;
    Begin(2, 11, g_selectedSpell);
    Put32(5, target);
    Send();
}

void SendUseItem(u8 bagSlot, u8 mode) {
    if (OwnCharacterDying()) return;
    Begin(2, 33, bagSlot);
    g_sendBuffer[5] = mode;
    Send();
}

void SendDropItem(u8 bagSlot) {
    if (OwnCharacterDying()) return;
    Begin(2, 34, bagSlot);
    // The gold amount is written for every slot, not only for slot 0.
    Put16(5, g_dropGoldAmount);
    Send();
}

void SendPickUp(u16 x, u16 y) {
    if (OwnCharacterDying()) return;
    Begin(2, 99, g_runMode);
    Put16(5, x);
    Put16(7, y);
    Send();
}

// There is no dying check here, so leaving works while the own character is dead.
void SendLeave(u8 kind) {
    SendSimple(3, kind, 0);
}

void SendRaiseStat(u8 row) {
    if (OwnCharacterDying()) return;
    SendSimple(4, 0, row);
}

void SendUnequip(u8 place) {
    if (OwnCharacterDying()) return;
    SendSimple(4, 1, place);
}

void SendSpellButton(u8 spell) {
    SendSimple(4, 2, spell);
}

void SendSetQuickSlot(u8 n, u8 value) {
    Begin(4, 13, n);
    g_sendBuffer[5] = value;
    Send();
}

void SendRepairItem() {
    Begin(4, 14, g_selectedBagSlot);
    Put16(5, g_currentNpc);
    Send();
}

void SendKeepAliveReply() {
    SendSimple(4, 44, 0);
}

void SendExchange(u8 code, u8 argument) {
    // Only code 0 looks under the cursor; the other codes work wherever the mouse is.
    const u32 target = code == 0 ? TargetUnderMouse() : 0;
    if (code == 0 && (ActorCodeKind(target) != ActorKind::kCharacter || InactiveCharacter(target)))
        return;
    Begin(5, code, argument);
    if (code == 0) {
        Put32(5, target);
    } else if (code == 1 || code == 2) {
        Put32(5, static_cast<u32>(g_exchangeGoldAmount));
    }
    Send();
}

void SendGuildCommand(u8 operation, u16 index) {
    Begin(6, operation, 0);
    Put16(5, index);
    Send();
}

void SendAdminCommand(u8 code, u16 a, u16 b) {
    Begin(7, code, 0);
    Put16(5, a);
    Put16(7, b);
    Send();
}

// Nothing is sent here, so the caller must send before any other request reuses the buffer.
void BuildLobbyCommand(u8 sub, u8 slot) {
    Begin(kLobbyGroup, kLobbyCode, sub);
    g_sendBuffer[5] = slot;
}

// The text must not lie in g_sendBuffer, which is cleared before the copy. With a marker and 5
// bytes of text the length byte is 6 and the 8 bytes are padded with zeros to 10; with 60 bytes of
// text it is 61 and 63 bytes go out.
void SendChatMessage(u8 marker, const char* text, int n) {
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    g_sendBuffer[0] = kChatKind;
    int at = 2;
    if (marker) g_sendBuffer[at++] = marker;
    std::memcpy(g_sendBuffer + at, text, n);
    const int length = (at - 2) + n;
    g_sendBuffer[1] = static_cast<u8>(length);
    SendRaw(g_sendBuffer, 2 + length > kCommandSize ? 2 + length : kCommandSize);
}
