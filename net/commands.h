// The client's requests to the game server: one sender per request, each
// building one 10-byte command in g_sendBuffer and sending it at once, and
// the sender of the chat record.
//
// A command: byte 0 group, 2 code, 3 argument byte, 5..8 argument bytes
// (little-endian), 0xFE in bytes 1, 4 and 9, every other byte 0.
#pragma once
#include "core/command_state.h"
#include "platform/types.h"

inline constexpr int kCommandSize = 10;
inline constexpr u8 kCommandMarker = 0xFE;

// The actor code of the pick grid under the cursor (g_mousePos): the low 16
// bits the index, the high 16 the kind (0 character, 1 NPC, 2 monster), 0
// when nothing is there or the grid does not exist.
u32 TargetUnderMouse();
// True while the own character is dying (state 4) or dead (44). An own index
// outside 1..1999 names no character and counts as alive.
bool OwnCharacterDying();

void SendMoveTo(u16 x, u16 y);
void SendAttack();
void SendTalkToNpc();
void SendSellList();
void SendOpenShop();
void SendBuyList();
void SendCastSpell();
void SendUseItem(u8 bagSlot, u8 mode);
// Bag slot 0 is gold: g_dropGoldAmount says how much.
void SendDropItem(u8 bagSlot);
void SendPickUp(u16 x, u16 y);
// 0 leave to character selection, 1 quit.
void SendLeave(u8 kind);
void SendRaiseStat(u8 row);
void SendUnequip(u8 place);
void SendSpellButton(u8 spell);
void SendSetQuickSlot(u8 n, u8 value);
void SendRepairItem();
// 4 / 44: the answer to the server's keep-alive record.
void SendKeepAliveReply();
// Codes: 0 ask the character under the cursor, 1 offer (argument: bag slot,
// gold with g_exchangeGoldAmount), 2 take back (argument: own row, gold with
// the amount), 4 reset the own offer, 9 cancel, 11 confirm.
void SendExchange(u8 code, u8 argument);
void SendGuildCommand(u8 operation, u16 index);
void SendAdminCommand(u8 code, u16 a, u16 b);

// The chat record: kind 1, the payload length, the payload (`marker`, when
// it is not 0, then the n bytes of `text`), in the cleared g_sendBuffer and
// sent as at least 10 bytes. The caller cuts the text (at most 60 bytes).
void SendChatMessage(u8 marker, const char* text, int n);

// The lobby's requests are commands too (group 2, code 0x6F): builds one
// with its sub-code in byte 3 and its slot in byte 5 in the cleared
// g_sendBuffer, for the caller to send.
void BuildLobbyCommand(u8 sub, u8 slot);
