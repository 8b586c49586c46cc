#include "net/commands.h"

#include <cstring>

#include "net/game_socket.h"

namespace {

constexpr int kCommandLength = 10;

// Clears the whole send buffer and writes the record's fixed bytes.
void BeginCommand(u8 group, u8 code, u8 argument) {
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    g_sendBuffer[0] = group;
    g_sendBuffer[1] = 0xFE;
    g_sendBuffer[2] = code;
    g_sendBuffer[3] = argument;
    g_sendBuffer[4] = 0xFE;
    g_sendBuffer[9] = 0xFE;
}

}  // namespace

// The client command records fill these.
void SendMoveTo(u16, u16) {}
void SendAttack() {}
void SendTalkToNpc() {}
void SendSellList() {}
void SendOpenShop() {}
void SendBuyList() {}
void SendCastSpell() {}
void SendUseItem(u8, u8) {}
void SendDropItem(u8, i32) {}
void SendPickUp(u16, u16) {}
void SendLeave(u8) {}
void SendRaiseStat(u8) {}
void SendUnequip(u8) {}
void SendSpellButton(u8) {}
void SendSetQuickSlot(u8, u8) {}
void SendRepairItem() {}
void SendExchange(u8, i32, u8) {}
void SendGuildCommand(u8, u16) {}
void SendAdminCommand(u8, u16, u16) {}

void SendKeepAliveReply() {
    BeginCommand(4, 44, 0);
    SendRaw(g_sendBuffer, kCommandLength);
}
