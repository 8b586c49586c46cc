#include "net/commands.h"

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
void SendKeepAliveReply() {}
void SendExchange(u8, i32, u8) {}
void SendGuildCommand(u8, u16) {}
void SendAdminCommand(u8, u16, u16) {}
