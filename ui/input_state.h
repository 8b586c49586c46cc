// Settings of the typed line that the window procedure and the screens share,
// the login fields and the chat mode.
#pragma once
#include "platform/types.h"

extern u8 g_inputEnabled;  // 1 while keys edit the typed line
// The typed line's one maximum length (60 for chat, 10 for a gold amount):
// it holds at most this less 1 bytes.
extern i32 g_inputMaxLength;
extern i32 g_lastKey;  // the last key-down, 0 after a key-up
// 1 after a left-button release, 0 after a press; the screens clear it
// when they have acted on the release.
extern u8 g_leftButtonUp;
// What Enter does with the line: 0 chat, 1 drop gold, 2 offer gold, 3 take
// back offered gold, 4 free text.
extern u8 g_numberBoxPurpose;
extern i32 g_numberBoxLimit;
extern u8 g_exchangeRow;  // the exchange row chosen in the exchange window
// 0 normal, 1 whisper, 2 guild, 3 group.
extern u8 g_chatMode;
// Clock time at which the typed line was last opened or a normal or guild
// line sent; Enter opens the line again only more than 200 ms later.
extern i32 g_lastChatTime;

// The login screen's two fields: 12 bytes and a terminator each.
extern u8 g_loginField;  // 0 ID, 1 password
extern char g_loginId[13];
extern char g_loginPassword[13];
