// Chat state that the server records write and the frame composition draws
// and ages: the time of the last chat line, the x offset of the chat area,
// and the one chat line another thread may hand over.
#pragma once
#include "platform/types.h"

// Clock time of the last chat line received; the chat window scrolls up one
// line 10 seconds after it and every 10 seconds after that.
extern i32 g_chatTime;
// x of the chat area: 320 while only the left panel is open, else 0.
extern u16 g_chatOffsetX;

// The line the receive thread shows when the server closes the connection.
inline constexpr char kDisconnectedLine[] = "Disconnected from Server";

// Any thread: `text` (zero-terminated, cut to 99 bytes) is to become chat
// line 0. The chat lines belong to the main thread, so the text is only
// stored here under a lock; the frame composition writes it into the line
// before it draws the chat (TakePostedChatLine), so a line is never torn
// while it is drawn. A later post replaces one not taken yet.
void PostChatLine0(const char* text);
// Main thread: writes a posted line into g_chatLines[0] (its kind byte is
// left as it is). True when there was one.
bool TakePostedChatLine();
