// Appending to the chat window's and the whisper window's five lines (line 4
// is the newest), the time of the last chat line received, and the one chat
// line another thread may hand over.
#pragma once
#include <cstddef>

#include "platform/types.h"

// Clock time of the last chat line received from a public chat record; the
// frame composition scrolls the chat window 10 seconds after it.
extern i32 g_chatTime;

// Chat line kinds.
enum ChatKind : u8 {
    kChatOwnSpeech = 0,
    kChatOtherSpeech = 1,
    kChatNpcSpeech = 2,
    kChatArrival = 4,
    kChatDeparture = 5,
    kChatShout = 6,
};
// Whisper line kinds.
enum WhisperKind : u8 {
    kWhisperPlain = 0,
    kWhisperGuildMaster = 1,
};

// Lines 1..4 move up to 0..3 with their kind bytes; line 4 is cleared and
// receives the first `length` bytes of `text` (at most 99, then the
// terminator), and its kind byte is set. `text` need not be terminated.
void AppendChatLine(const char* text, size_t length, u8 kind);
void AppendWhisperLine(const char* text, size_t length, u8 kind);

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
