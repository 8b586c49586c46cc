// Client command senders used by the window procedure.
#pragma once
#include "platform/types.h"

void SendDropItem(u8 bagSlot, i32 amount);
void SendExchange(u8 action, i32 value, u8 row);
