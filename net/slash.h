// Slash commands typed into the chat line: guild and administrator requests,
// the notice form of a chat line and the local light-mode toggle.
#pragma once
#include "platform/types.h"

// `text` is the typed line (Johab: ASCII bytes and two-byte codes) of
// `*length` bytes in a buffer of `capacity` bytes. Returns 1 when the line
// was a command and has been handled (nothing is to be sent as chat), 0 when
// the caller is to send the line as chat. The notice command rewrites the
// line and its length (the terminating 0 then counts in the length).
int ParseSlashCommand(char* text, i32* length, i32 capacity);
