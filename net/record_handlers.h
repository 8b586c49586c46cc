// The handlers of the server records, by topic, and the helpers they share.
// Each handler gets a reader over exactly its record (the walk has checked
// that the record fits in the body). A record whose index, cell or other
// value used as an index is out of range is skipped whole: its handler
// returns before it changes anything. Where the rest of a record stands on
// its own (a chat line whose look has no sprite set), only that value is
// left unused.
#pragma once
#include <string>
#include <string_view>

#include "core/tables.h"
#include "net/records.h"
#include "platform/types.h"

namespace records {

// ---- Helpers ---------------------------------------------------------------

// The character or monster of a record's index, nullptr outside its table.
CharInfo* CharacterAt(u32 index);
MonsterInfo* MonsterAt(u32 index);
// True when the index is the own character's.
bool IsOwn(u32 index);

// Classes 0..3; weapon types 0..5 (each has an attack sound).
bool LookValid(u8 classId, u8 weaponType);
// The look: class and weapon type, the class's sprite set, active.
void ApplyLook(CharInfo& c, u8 classId, u8 weaponType);
// Monster types 1..50.
bool MonsterTypeValid(i8 type);
// A monster's sprite set is its type + 512.
inline i32 MonsterSpriteSet(i8 type) {
    return type + 512;
}
// When the monster index is at or above the high-water count, the count
// becomes index + 1.
void RaiseMonsterHighWater(u32 index);
// Cell (x, y) lies inside the map.
bool CellInMap(i64 x, i64 y);
// Cell = (x + dx, y + dy) of a record's u16 cell and s8 offset.
inline i64 OffsetCell(u16 v, i8 d) {
    return static_cast<i64>(v) + d;
}

// The clock's current time and stamps.
i32 Now();

// Length of a text of at most `max` bytes that may end early at a zero.
size_t BoundedLength(const char* text, size_t max);
// A name of 12 bytes from a record into a name field, terminated after them.
void CopyRecordName(char (&dst)[20], const RecordReader& r, u32 offset);
// `src` (Wansung) into `dst` of `size` bytes, at most size - 1 bytes and
// never half of a two-byte character, terminated; the rest is zeroed.
void CopyWansungBounded(char* dst, size_t size, std::string_view src);
// The guild name of guild `number` from the guild-name list, empty when the
// list has no such line.
std::string_view GuildNameOf(u32 number);
// A character's name, empty outside the table.
std::string_view CharacterNameOf(u32 index);
// Text conversions of a piece of text, which ends at its first zero.
std::string ToJohab(std::string_view wansung);
std::string ToWansung(std::string_view johab);

// Builds a text into a fixed buffer: cleared first, at most size - 1 bytes
// kept, always terminated.
class TextBuilder {
  public:
    TextBuilder(char* buffer, size_t size);
    TextBuilder& Add(std::string_view text);
    TextBuilder& Add(char c) { return Add(std::string_view(&c, 1)); }
    TextBuilder& AddNumber(i64 value);
    // '[' + inner + "] ".
    TextBuilder& Bracketed(std::string_view inner);
    size_t Size() const { return size_; }

  private:
    char* buffer_;
    size_t capacity_;
    size_t size_ = 0;
};

// The left page closes when it shows the shop, the sell list or the NPC
// service window (a step of the own character leaves the trader).
void CloseTradePages();
// Ends the exchange: state 0, every panel closed, both sides cleared, the
// figures recomputed and the chat boxes back at the left edge.
void CloseExchange();

// ---- Characters (record_characters.cpp) ------------------------------------
void OnCharacterStands(const RecordReader& r);     // 1
void OnCharacterWalks(const RecordReader& r);      // 2
void OnCharacterAttacks(const RecordReader& r);    // 3
void OnCharacterDies(const RecordReader& r);       // 4
void OnCharacterHit(const RecordReader& r);        // 5
void OnCharacterLook(const RecordReader& r);       // 19
void OnCharacterRuns(const RecordReader& r);       // 22
void OnCharacterCasts(const RecordReader& r);      // 51
void OnPlayerEnters(const RecordReader& r);        // 99
void OnPlayerLeaves(const RecordReader& r);        // 100
void OnCharacterWarps(const RecordReader& r);      // 119
void OnCharacterCastsArea(const RecordReader& r);  // 151

// ---- Monsters (record_monsters.cpp) ----------------------------------------
void OnMonsterAppears(const RecordReader& r);   // 11
void OnMonsterWalks(const RecordReader& r);     // 12
void OnMonsterAttacks(const RecordReader& r);   // 13
void OnMonsterDies(const RecordReader& r);      // 14
void OnMonsterHit(const RecordReader& r);       // 15
void OnMonsterCasts(const RecordReader& r);     // 23
void OnMonsterRespawns(const RecordReader& r);  // 101

// ---- Own character and bag (record_own.cpp) --------------------------------
void OnOwnVitals(const RecordReader& r);          // 33
void OnOwnEquipSlot(const RecordReader& r);       // 55
void OnOwnFigures(const RecordReader& r);         // 66
void OnCharacterPicksUp(const RecordReader& r);   // 77
void OnOwnBagSlotSet(const RecordReader& r);      // 78
void OnOwnBagSlotEmptied(const RecordReader& r);  // 79
void OnOwnBagCharges(const RecordReader& r);      // 81
void OnOwnSpellLevel(const RecordReader& r);      // 82
void OnOwnAdvancement(const RecordReader& r);     // 166

// ---- Trade (record_trade.cpp) ----------------------------------------------
void OnNpcServiceOpens(const RecordReader& r);   // 31
void OnShopList(const RecordReader& r);          // 35
void OnExchangeContents(const RecordReader& r);  // 37

// ---- Chat and guild (record_chat.cpp) --------------------------------------
void OnKeepAlive(const RecordReader& r);     // 44
void OnGuildEvent(const RecordReader& r);    // 69
void OnPublicChat(const RecordReader& r);    // 111
void OnWhisper(const RecordReader& r);       // 112
void OnAnnouncement(const RecordReader& r);  // 115
void OnNpcSpeech(const RecordReader& r);     // 121

// ---- Ground items (record_ground.cpp) --------------------------------------
void OnGroundItemFalls(const RecordReader& r);    // 222
void OnGroundItemLies(const RecordReader& r);     // 223
void OnGroundItemRemoved(const RecordReader& r);  // 233

// ---- Notices (record_notices.cpp) ------------------------------------------
void OnSystemNotice(const RecordReader& r);  // 88
void OnLightMode(const RecordReader& r);     // 116
// The advancement text of code 0..6, nullptr for other codes.
const char* AdvancementText(u8 code);

}  // namespace records
