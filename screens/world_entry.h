// The lobby's requests and whole-reply reads, and the world entry: the own
// character's record and the list of the characters near it, read on the
// main thread after the start request and before the receive thread takes
// the socket.
#pragma once
#include <string>

#include "platform/types.h"

// The magic number of the character list and of the own record.
constexpr i32 kLobbyMagic = 123456789;
constexpr int kOwnRecordSize = 2088;
constexpr int kNearbyHeadSize = 7;
constexpr int kNearbyRecordSize = 27;
constexpr u32 kNearbyListLimit = 65535;

// Lobby sub-codes.
constexpr u8 kLobbyList = 1;
constexpr u8 kLobbyFigures = 2;
constexpr u8 kLobbyCreate = 3;
constexpr u8 kLobbyStart = 4;
constexpr u8 kLobbyDelete = 5;

// Builds the 10-byte lobby command with a sub-code and a slot in the cleared
// g_sendBuffer and sends it as SendLobbyBuffer does.
void SendLobbyRequest(u8 sub, u8 slot = 0);
// Sends the first `length` bytes of g_sendBuffer as a lobby request, after
// dropping what the socket already holds: no reply is owed when a request
// goes out, so bytes that came since the last reply was read belong to a
// reply that came too late and are never taken for this request's answer.
void SendLobbyBuffer(int length);

// Reads an n-byte lobby reply whole into `out` (true), or leaves `out` as
// it was (false). A reply that does not come whole within the wait is not
// waited for again: the next request drops what came of it in between.
bool ReadLobbyReply(u8* out, u16 n);
// Why the last lobby read of an n-byte reply failed, led by what it was to
// bring: "<what> did not come within 15 s", "<what> broke off after 68 of
// 136 bytes: the game server closed the connection" and the like.
std::string LobbyReplyFault(const std::string& what, u32 n);
// Why the last world-entry read that failed (ReceiveOwnCharacter,
// ReceiveNearbyCharacters, or the checks behind them) failed.
const std::string& WorldEntryFault();

// Reads the own character's 2,088-byte record into the player block and the
// own character's record: 1, or -1 (nothing changed) when the record is
// incomplete, lacks its magic number or holds a value that cannot be used
// (own index outside 1..1,999, faction above 3, a level beyond the level
// table, a weapon type without a look, a cell outside the map). Item quick
// slots that name no bag slot 1..89 are emptied, and so is a selected spell
// of 200 or more.
int ReceiveOwnCharacter();
// Completes the own character and reads the list of characters near it
// into the character table: 1, or 0 when no valid list head came in three
// tries, the list is longer than 65,535 bytes or did not come whole in four
// tries, or a record carries neither marker (the records before it stay).
// Records with an index of 2,000 or more, or whose class, weapon type or
// cell cannot be used, are skipped.
int ReceiveNearbyCharacters();

// The checks and the filling of the two readers, on bytes already read: the
// 2,088-byte own record (1 or -1), and a list of `length` bytes of 27-byte
// records (1, or 0 at a record with neither marker).
int ApplyOwnCharacterRecord(const u8* record);
int ApplyNearbyList(const u8* list, u32 length);
