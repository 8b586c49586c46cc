// Client command senders: each builds one 10-byte command record (group,
// 0xFE, code, argument byte, 0xFE, four argument bytes, 0xFE) in the send
// buffer and sends it at once.
#pragma once
#include "platform/types.h"

void SendMoveTo(u16 x, u16 y);
void SendAttack();
void SendTalkToNpc();
void SendSellList();
void SendOpenShop();
void SendBuyList();
void SendCastSpell();
void SendUseItem(u8 bagSlot, u8 mode);
void SendDropItem(u8 bagSlot, i32 amount);
void SendPickUp(u16 x, u16 y);
void SendLeave(u8 kind);
void SendRaiseStat(u8 row);
void SendUnequip(u8 place);
void SendSpellButton(u8 spell);
void SendSetQuickSlot(u8 n, u8 value);
void SendRepairItem();
// 4 / 44: the answer to the server's keep-alive record.
void SendKeepAliveReply();
void SendExchange(u8 action, i32 value, u8 row);
void SendGuildCommand(u8 operation, u16 index);
void SendAdminCommand(u8 code, u16 a, u16 b);
