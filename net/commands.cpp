#include "net/commands.h"

// The client command records fill these.
void SendDropItem(u8, i32) {}
void SendExchange(u8, i32, u8) {}
