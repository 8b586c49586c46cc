#include "net/dispatch.h"

// The server records' handlers fill this.
void DispatchServerMessages(const u8*, u16) {}
