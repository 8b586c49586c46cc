// Appending to the chat window's and the whisper window's five lines (line 4
// is the newest), and the time of the last chat line received.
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
