// The character selection: the account's four slots, deleting a character,
// opening the creation screen for an empty slot, and starting the game with
// the selected character.
#pragma once
#include <string>

#include "platform/types.h"

constexpr int kCharacterSlots = 4;
constexpr int kCharacterListSize = 136;

// One slot of the character list (32 bytes on the wire).
struct CharacterSlot {
    char name[13];  // Wansung, the wire's 12 bytes and a terminator
    u16 portrait;   // frame of the portraits' animation
    u16 figures[5];
};

// The reply to the list and delete requests: the count of characters (0..4,
// slots 0..count - 1 hold them) and the four slots.
struct CharacterList {
    i32 magic;
    i32 count;
    CharacterSlot slots[kCharacterSlots];
};

// Reads a 136-byte character list into *out: true when it came whole with
// its magic number; otherwise *out is left as it was and *why (when given)
// says what was wrong. A count below 0 counts as 0, one above 4 as 4.
bool ReadCharacterList(CharacterList* out, std::string* why = nullptr);
// The same, for a list without which the run cannot go on: a failure is
// noted as the run's end.
bool ReadCharacterListOrEnd(CharacterList* out);
// The list from the wire's 136 bytes (false: wrong magic).
bool ParseCharacterList(const u8* bytes, CharacterList* out);

// Asks for the list, loads the two backdrops and runs the screen from black:
// 1 when a character has entered the world, 0 otherwise.
i32 EnterCharacterSelection();
// 1 when the selected character has entered the world and the fade to
// black has ended; 0 on exit, a lost connection, an invalid list reply or a
// failed world entry.
i32 SelectCharacterScreen(CharacterList list);
