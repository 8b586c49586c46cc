// The dispatcher of server messages.
#pragma once
#include "platform/types.h"

// Applies every record of one server message body.
void DispatchServerMessages(const u8* body, u16 length);
