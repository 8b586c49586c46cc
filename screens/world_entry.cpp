/*
 * Carries a character from the lobby into the world: sends lobby requests, reads the replies by
 * their expected length, checks them and copies them into the game state. The own character's
 * record has to be applied first, because the nearby-character step completes that same character
 * from the index, name and faction the record left in globals. Both read paths note how many bytes
 * arrived in g_lastReplyBytes, from which the failure text is made. World-entry failures leave
 * their reason in g_entryFault, which is meaningful only after a call that reported failure.
 */
#include "screens/world_entry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "core/tables.h"
#include "net/commands.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "net/record_handlers.h"
#include "net/records.h"
#include "platform/clock.h"
#include "world/actors.h"
#include "world/map.h"

namespace {

constexpr int kHeadTries = 3;
constexpr int kListTries = 4;
constexpr u32 kListPauseMs = 1000;
// Both empty marks lie above the highest spell id, 199, so they cannot be mistaken for a spell.
constexpr u8 kNoSpell = 255;
constexpr u16 kNoSpellSlot = 255;
constexpr int kSpellCount = 200;

// Bytes the last lobby reply brought before its read gave up.
u32 g_lastReplyBytes = 0;
// Why the last world-entry read failed.
std::string g_entryFault;

// The 12 bytes of a name field, cut between characters and terminated.
void CopyName(char* dst, size_t size, const char* field) {
    // A name that fills all 12 bytes has no terminator, so the length is bounded before the view
    // is made.
    records::CopyWansungBounded(dst, size, std::string_view(field, strnlen(field, 12)));
}
void CopyName(char* dst, size_t size, const RecordReader& r, u32 offset) {
    char field[12];
    r.Copy(offset, sizeof field, field);
    CopyName(dst, size, field);
}

void SetGuild(CharInfo& c, u32 guild, u16 rank) {
    c.guild = static_cast<i32>(guild);
    c.guildRank = rank;
    records::CopyWansungBounded(c.guildName, sizeof c.guildName, records::GuildNameOf(guild));
}

// The own record's values that index tables or place the character: what
// cannot be used, empty when all can.
std::string OwnRecordFault(const RecordReader& r) {
    // The checks run from the general to the particular: a wrong magic number means the other
    // offsets cannot be relied on, so it is reported first.
    const i32 magic = static_cast<i32>(r.U32(2080));
    const u32 index = r.U16(2084);
    const u32 x = r.U16(1996), y = r.U16(1998);
    auto n = [](i64 v) { return std::to_string(v); };
    if (magic != kLobbyMagic) return "its magic number is " + n(magic) + ", not " + n(kLobbyMagic);
    // Index 0 is refused as well. ApplyOwnRecord dereferences the character found by this index
    // without a null test.
    if (index < 1 || index >= static_cast<u32>(g_characterCapacity))
        return "its own index " + n(index) + " lies outside 1.." + n(g_characterCapacity - 1);
    if (r.U8(14) >= 4) return "its faction " + n(r.U8(14)) + " is above 3";
    if (r.U16(16) >= kLevelTableSize)
        return "its level " + n(r.U16(16)) + " is beyond the " + n(kLevelTableSize) +
               " levels of the level table";
    // The faction serves as the own character's class, so it is paired with the weapon type here,
    // as classId is for nearby characters.
    if (!records::LookValid(r.U8(14), r.U8(1989)))
        return "its weapon type " + n(r.U8(1989)) + " has no look";
    // The cell is judged against the current map, so g_map must have its size before the record is
    // applied.
    if (!records::CellInMap(x, y))
        return "its cell (" + n(x) + ", " + n(y) + ") lies outside the " + n(g_map.width) + " x " +
               n(g_map.height) + " map";
    return "";
}

// Spell quick slots: an id of 200 or more empties the slot; a later slot
// with the same spell is emptied; a slot whose spell has level 0 too.
void SettleSpellQuickSlots() {
    // With slots 7, 7, 300, 12 and spell 12 at level 0, slot 0 keeps 7 if that spell has a level.
    // It empties slot 1, 300 is no spell id, and 12 falls to the level test, which leaves 7, 255,
    // 255, 255.
    for (int i = 0; i < 4; ++i) {
        const u16 id = g_spellQuickSlots[i];
        if (id >= kSpellCount) {
            g_spellQuickSlots[i] = kNoSpellSlot;
            continue;
        }
        for (int k = i + 1; k < 4; ++k)
            if (g_spellQuickSlots[k] == id) g_spellQuickSlots[k] = kNoSpellSlot;
        if (g_inventory[kSpellLevelBase + id] == 0) g_spellQuickSlots[i] = kNoSpellSlot;
    }
}

void ApplyOwnRecord(const RecordReader& r) {
    // Stored before the look-up below, which depends on it.
    g_myCharIndex = r.U16(2084);
    CharInfo& own = *FindOwnCharacter();  // the index was checked with the record
    own.present = 1;

    std::memset(g_myName, 0, sizeof g_myName);
    // 13 is the 12 bytes of the field and a terminator.
    CopyName(g_myName, 13, r, 0);
    SetGuild(own, r.U16(1972), r.U16(1974));

    for (int i = 0; i < 4; ++i) {
        const u16 slot = r.U16(2000 + 2 * i);
        // Anything outside 1..kBagSlotCount - 1 becomes 0, so a stored quick slot stays within the
        // bag's range.
        g_quickSlots[i] = slot >= 1 && slot < kBagSlotCount ? slot : 0;
        g_spellQuickSlots[i] = r.U16(2008 + 2 * i);
    }

    g_myFaction = r.U8(14);
    g_level = r.U16(16);
    g_attack = r.U16(18);
    g_defence = r.U16(20);
    for (int i = 0; i < 4; ++i) g_baseStats[i] = r.U16(22 + 2 * i);
    g_stamina = r.U16(32);
    g_magicPower = r.U16(34);
    for (int i = 0; i < 4; ++i) {
        g_figurePairs[0][i] = r.U16(40 + 2 * i);
        g_figurePairs[1][i] = r.U16(48 + 2 * i);
    }
    for (int i = 0; i < kEquipSlotCount; ++i) g_inventory[i] = r.U16(56 + 2 * i);
    // The 200 levels take 400 bytes, from offset 72 up to the bag at 472.
    for (int i = 0; i < kSpellCount; ++i) g_inventory[kSpellLevelBase + i] = r.U16(72 + 2 * i);
    for (int i = 0; i < kBagSlotCount; ++i) g_inventory[kBagBase + i] = r.U16(472 + 2 * i);

    // Has to follow the copying of the spell levels, since a slot is emptied when its spell's
    // level is 0.
    SettleSpellQuickSlots();
    RecountQuickSlots();

    // The cast to i16 keeps the sign: a field of FF FF becomes -1, not 65535.
    g_hp = static_cast<i16>(r.U16(1954));
    g_mp = static_cast<i16>(r.U16(1956));
    g_maxHp = static_cast<i16>(r.U16(1958));
    g_maxMp = static_cast<i16>(r.U16(1960));
    g_exp = static_cast<i32>(r.U32(1964));
    g_nextExp = static_cast<i32>(r.U32(2020));
    g_gold = static_cast<i32>(r.U32(1968));
    g_statPoints = r.U16(2016);
    for (int i = 0; i < kBagSlotCount; ++i) g_inventory[kBagChargeBase + i] = r.U16(832 + 2 * i);
    for (int i = 0; i < 5; ++i) g_weaponSkills[i] = r.U8(2048 + i);

    own.tileX = r.U16(1996);
    own.tileY = r.U16(1998);
    own.weaponType = r.U8(1989);
    const u8 spell = r.U8(1990);
    g_selectedSpell = spell < kSpellCount ? spell : kNoSpell;
    // Spell ids come in blocks of 50 to a school: spell 120 gives school 2, and the highest, 199,
    // gives 3.
    g_spellSchool = spell < kSpellCount ? static_cast<u8>(spell / 50) : 0;
    for (u8& page : g_spellPage) page = 0;

    g_spellPoints = r.U16(2070);
    g_pkMode = 0;
    // Comes last, when the values from the record are in place.
    RecalcPlayerStats();
}

void RaiseHighest(u32 index) {
    if (g_highestCharIndex < static_cast<i32>(index)) g_highestCharIndex = static_cast<i32>(index);
}

void Idle(CharInfo& c) {
    // Class 0 takes sprite set 1 and class 3 takes set 4, so classId must be set before this is
    // called.
    c.spriteSet = c.classId + 1;
    c.active = 1;
    StandIdle(c);
}

// One try of a lobby read in the world entry's style: each try starts at
// the buffer's start.
bool TryRead(u8* buffer, u16 n) {
    // Cleared so that a 2 left by an earlier read cannot make this one look complete.
    g_receiveStatus = 0;
    const bool whole = WaitAndReceive(buffer, n) == 1 && g_receiveStatus == 2;
    g_lastReplyBytes = whole ? n : (g_receivePartial < n ? g_receivePartial : n);
    return whole;
}

std::string Hex(const u8* p, int n) {
    std::string out;
    // Room for a space, two digits and the terminator; the first byte goes without the space, so
    // 63 and FE give "63 FE".
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        out += b;
    }
    return out;
}

}  // namespace

// The command goes out from g_sendBuffer; a caller that has filled that buffer itself uses
// SendLobbyBuffer with its own length.
void SendLobbyRequest(u8 sub, u8 slot) {
    BuildLobbyCommand(sub, slot);
    SendLobbyBuffer(kCommandSize);
}

void SendLobbyBuffer(int length) {
    // Whatever came since the last reply was read is the rest of a reply
    // that missed its wait: it is not this request's answer.
    DropWaitingBytes();
    SendRaw(g_sendBuffer, length);
}

bool ReadLobbyReply(u8* out, u16 n) {
    // The reply is gathered apart from the caller's buffer, so a reply that breaks off leaves out
    // untouched.
    std::vector<u8> reply(n, 0);
    const bool whole = WaitAndReceive(reply.data(), n) == 1;
    // Taken before g_receivePartial is cleared below, since the failure text needs the count
    // afterwards.
    g_lastReplyBytes = whole ? n : (g_receivePartial < n ? g_receivePartial : n);
    g_receivePartial = 0;
    g_receiveStatus = 0;
    if (whole) std::memcpy(out, reply.data(), n);
    return whole;
}

// Describes the most recent read, so it must be called before another read replaces
// g_lastReplyBytes. With 3 bytes of 7 received it says "broke off after 3 of 7 bytes".
std::string LobbyReplyFault(const std::string& what, u32 n) {
    const bool closed = g_connectionAlive.load() == 0 || !GameSocketOpen();
    const u32 got = g_lastReplyBytes < n ? g_lastReplyBytes : n;
    const std::string wait = std::to_string(kLobbyWaitMs / 1000) + " s";
    if (got == 0)
        return what + (closed ? " did not come: the game server closed the connection"
                              : " did not come within " + wait);
    return what + " broke off after " + std::to_string(got) + " of " + std::to_string(n) +
           " bytes" +
           (closed ? ": the game server closed the connection"
                   : " (nothing more came within " + wait + ")");
}

const std::string& WorldEntryFault() {
    return g_entryFault;
}

int ApplyOwnCharacterRecord(const u8* record) {
    const RecordReader r(record, kOwnRecordSize);
    // The whole record is checked before any of it is copied, so a refused record changes nothing
    // but the fault text.
    const std::string fault = OwnRecordFault(r);
    if (!fault.empty()) {
        g_entryFault = "the own character's record is refused: " + fault;
        return -1;
    }
    ApplyOwnRecord(r);
    return 1;
}

int ReceiveOwnCharacter() {
    // Static, so calls share this one buffer and must not overlap.
    static u8 record[kOwnRecordSize];
    std::memset(record, 0, sizeof record);
    if (!ReadLobbyReply(record, kOwnRecordSize)) {
        g_entryFault =
            LobbyReplyFault("the own character's record (the start reply)", kOwnRecordSize);
        return -1;
    }
    return ApplyOwnCharacterRecord(record);
}

int ApplyNearbyList(const u8* list, u32 length) {
    // Bytes after the last whole record are ignored.
    const u32 n = length / kNearbyRecordSize;
    for (u32 j = 0; j < n; ++j) {
        const RecordReader r(list + kNearbyRecordSize * j, kNearbyRecordSize);
        // One matching marker is enough; only a record with both wrong ends the list. The records
        // before it stay applied.
        if (r.U8(0) != 99 && r.U8(1) != 0xFE) {
            g_entryFault = "record " + std::to_string(j + 1) + " of " + std::to_string(n) +
                           " of the nearby-character list has neither marker (it starts " +
                           Hex(r.Data(), 2) + ", not 63 FE)";
            return 0;
        }
        const u32 index = r.U16(2);
        const u16 x = r.U16(4), y = r.U16(6);
        const u8 classId = r.U8(8), weaponType = r.U8(9);
        CharInfo* c = records::CharacterAt(index);
        // An unusable index, look or cell drops this record alone, and the rest of the list is
        // still taken.
        if (!c || !records::LookValid(classId, weaponType) || !records::CellInMap(x, y)) continue;
        c->present = 1;
        c->tileX = x;
        c->tileY = y;
        c->classId = classId;
        c->weaponType = weaponType;
        SetGuild(*c, r.U16(11), r.U16(13));
        CopyName(c->name, sizeof c->name, r, 15);
        // A character listed in any action state (dying too) stands idle.
        Idle(*c);
        RaiseHighest(index);
    }
    return 1;
}

int ReceiveNearbyCharacters() {
    CharInfo* const found = FindOwnCharacter();
    if (!found) {
        g_entryFault = "no own character to complete before the nearby-character list";
        return 0;
    }
    const u32 ownIndex = g_myCharIndex;
    CharInfo& own = *found;
    g_map.ownCharIndex = static_cast<i32>(ownIndex);
    CopyName(own.name, sizeof own.name, g_myName);
    own.classId = g_myFaction;
    Idle(own);
    RaiseHighest(ownIndex);

    g_receiveStatus = 0;
    std::memset(g_receiveBuffer, 0, 100);
    // Made once over the receive buffer, so the checks in the loop see the bytes of the latest
    // try.
    const RecordReader headBytes(g_receiveBuffer, kNearbyHeadSize);
    bool head = false, came = false;
    u32 most = 0;  // the most bytes a try brought, for the line that says why
    for (int t = 0; t < kHeadTries && !head; ++t) {
        const bool whole = TryRead(g_receiveBuffer, kNearbyHeadSize);
        most = g_lastReplyBytes > most ? g_lastReplyBytes : most;
        // Tells a head that arrived with wrong bytes from one that never arrived whole, which get
        // different fault texts.
        came |= whole;
        // Bytes 2 to 5 hold the list's length and can have any value, so only bytes 0, 1 and 6 are
        // compared.
        head = whole && headBytes.U8(0) == 0 && headBytes.U8(1) == 1 && headBytes.U8(6) == 6;
    }
    // LobbyReplyFault reads this count, so the best try is put back: tries of 0, 3 and 0 bytes are
    // reported as 3.
    g_lastReplyBytes = most;
    if (!head) {
        g_entryFault = came ? "the nearby-character list's head is not one (" +
                                  Hex(g_receiveBuffer, kNearbyHeadSize) +
                                  ", not 00 01 .. .. .. .. 06)"
                            : LobbyReplyFault("the nearby-character list's head", kNearbyHeadSize) +
                                  " (" + std::to_string(kHeadTries) + " tries)";
        return 0;
    }
    const u32 length = headBytes.U32(2);
    // The limit must stay within both the receive buffer and 65535, because the length is cast to
    // u16 for the reads below.
    if (length > kNearbyListLimit) {
        g_entryFault = "the nearby-character list is said to hold " + std::to_string(length) +
                       " bytes, more than " + std::to_string(kNearbyListLimit);
        return 0;
    }

    g_receiveStatus = 0;
    // This wipes the head too, which is why the length was copied out before.
    std::memset(g_receiveBuffer, 0, kReceiveBufferSize);
    plat::Sleep(kListPauseMs);
    // An empty list is a success: the own character has already been completed above.
    if (length == 0) return 1;
    // A list shorter than one record holds no character; it is still read,
    // within one wait, so that its bytes are not left for the receive
    // thread to take for a message.
    if (length / kNearbyRecordSize == 0) {
        TryRead(g_receiveBuffer, static_cast<u16>(length));
        g_receivePartial = 0;
        return 1;
    }
    bool list = false;
    most = 0;
    for (int t = 0; t < kListTries && !list; ++t) {
        list = TryRead(g_receiveBuffer, static_cast<u16>(length));
        most = g_lastReplyBytes > most ? g_lastReplyBytes : most;
    }
    g_lastReplyBytes = most;
    // Cleared whether or not the list came, so that the next read does not start with a leftover
    // count.
    g_receivePartial = 0;
    if (!list) {
        g_entryFault =
            LobbyReplyFault("the nearby-character list (" + std::to_string(length) + " bytes)",
                            length) +
            " (" + std::to_string(kListTries) + " tries)";
        return 0;
    }
    return ApplyNearbyList(g_receiveBuffer, length);
}
