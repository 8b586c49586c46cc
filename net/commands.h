// Client command senders: each builds one 10-byte command record (group,
// 0xFE, code, argument byte, 0xFE, four argument bytes, 0xFE) in the send
// buffer and sends it at once.
#pragma once
#include "platform/types.h"

void SendDropItem(u8 bagSlot, i32 amount);
void SendExchange(u8 action, i32 value, u8 row);
// 4 / 44: the answer to the server's keep-alive record.
void SendKeepAliveReply();
