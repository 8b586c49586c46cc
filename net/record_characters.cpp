// Records that place and move characters. A known character (active) only
// gets a queued command, which the actors' state machine takes at its next
// step; a new one is placed on its cells and put into the action at once.
#include <atomic>

#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "net/record_handlers.h"
#include "world/actors.h"

namespace records {

namespace {

constexpr u8 kMarkerLastStep = 0x9A;
constexpr u8 kMarkerMoreSteps = 0xFE;

// Quitting and leaving are refused for 30 seconds after the own character
// fights.
void LockCombat() {
    g_combatLockUntil = static_cast<i32>(static_cast<u32>(Now()) + 30000u);
}

// Fields of a walk (2) or run (22) record.
struct Step {
    u32 index;
    u16 x1, y1, x2, y2;
    u8 marker, classId, weaponType;
};

Step ReadStep(const RecordReader& r) {
    return Step{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9), r.U8(11), r.U8(12), r.U8(13)};
}

bool StepValid(const Step& s) {
    return CharacterAt(s.index) && LookValid(s.classId, s.weaponType) && CellInMap(s.x1, s.y1) &&
           CellInMap(s.x2, s.y2);
}

// The cells of an attack (3) or cast (51) record, which both begin with
// index, dx, dy, x, y: the actor's cell (x + dx, y + dy), then the target
// (x, y). False when either lies outside the map.
bool ReadAimedCells(const RecordReader& r, ActionCells* cells) {
    const u16 x = r.U16(5), y = r.U16(7);
    const i64 fromX = OffsetCell(x, r.I8(3)), fromY = OffsetCell(y, r.I8(4));
    if (!CellInMap(x, y) || !CellInMap(fromX, fromY)) return false;
    *cells = ActionCells{static_cast<u16>(fromX), static_cast<u16>(fromY), x, y};
    return true;
}

// The record's look, then its action: queued for a character in view
// (active), started at once for one that was not.
void HandOver(CharInfo& c, u32 index, u8 classId, u8 weaponType, CharCommand command,
              const ActionCells& cells) {
    const bool known = c.active == 1;
    ApplyLook(c, classId, weaponType);
    if (known)
        QueueCharacterCommand(c, command, cells);
    else
        StartCharacterAction(static_cast<i32>(index), command, cells);
}

// A walk or run.
void HandOverStep(CharInfo& c, const Step& s, CharCommand command) {
    const ActionCells cells{s.x1, s.y1, s.x2, s.y2, s.marker == kMarkerLastStep};
    HandOver(c, s.index, s.classId, s.weaponType, command, cells);
    TakeCommandWhenIdle(c);
}

}  // namespace

// 1: index, x, y, class, weapon type.
void OnCharacterStands(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    HandOver(*c, index, classId, weaponType, CharCommand::kStand, ActionCells{x, y});
}

// 2: index, x1, y1 (this step), x2, y2 (the next cell), marker (0x9A the
// last step, anything else more steps), class, weapon type.
void OnCharacterWalks(const RecordReader& r) {
    const Step s = ReadStep(r);
    if (!StepValid(s)) return;
    HandOverStep(*CharacterAt(s.index), s, CharCommand::kWalk);
    if (IsOwn(s.index)) CloseTradePages();
}

// 22: as 2; only the markers 0xFE and 0x9A move the character.
void OnCharacterRuns(const RecordReader& r) {
    const Step s = ReadStep(r);
    if (!StepValid(s)) return;
    if (s.marker == kMarkerMoreSteps || s.marker == kMarkerLastStep)
        HandOverStep(*CharacterAt(s.index), s, CharCommand::kRun);
    if (IsOwn(s.index)) {
        if (g_stamina > 0) --g_stamina;
        CloseTradePages();
        g_repairArmed = 0;
    }
}

// 3: index, dx, dy, x, y (the attacked cell; the attacker stands on
// (x + dx, y + dy)), class, weapon type, milliseconds per attack frame.
void OnCharacterAttacks(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 classId = r.U8(9), weaponType = r.U8(10), interval = r.U8(11);
    CharInfo* c = CharacterAt(index);
    ActionCells cells;
    if (!c || !LookValid(classId, weaponType) || !ReadAimedCells(r, &cells)) return;
    HandOver(*c, index, classId, weaponType, CharCommand::kAttack, cells);
    c->attackInterval = interval;
    if (IsOwn(index)) {
        LockCombat();
        // A bow shot uses one of the arrows worn in equipment slot 2.
        const u16 arrows = g_inventory[2];
        if (weaponType == 2 && BagSlotValid(arrows) && g_inventory[kBagChargeBase + arrows] > 0)
            --g_inventory[kBagChargeBase + arrows];
    }
    TakeCommandWhenIdle(*c);
}

// 4: index, x, y, class, weapon type.
void OnCharacterDies(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    ApplyLook(*c, classId, weaponType);
    if (IsOwn(index)) g_hp = 0;
    StartCharacterDying(*c, x, y);
}

// 5: index, x, y, class, weapon type, damage.
void OnCharacterHit(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    const u16 damage = r.U16(9);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    c->damage = damage;  // before the hand-over: a new character shows it at once
    HandOver(*c, index, classId, weaponType, CharCommand::kHit, ActionCells{x, y});
    TakeCommandWhenIdle(*c);
}

// 19: index, class, weapon type.
void OnCharacterLook(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 classId = r.U8(3), weaponType = r.U8(4);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType)) return;
    ApplyLook(*c, classId, weaponType);
}

// 51: index, dx, dy, x, y (the target cell; the caster stands on
// (x + dx, y + dy)), spell id, class, weapon type.
void OnCharacterCasts(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 spell = r.U8(9), classId = r.U8(10), weaponType = r.U8(11);
    CharInfo* c = CharacterAt(index);
    ActionCells cells;
    if (!c || !SpellIdValid(spell) || !LookValid(classId, weaponType) || !ReadAimedCells(r, &cells))
        return;
    if (IsOwn(index)) LockCombat();
    c->spell = spell;
    HandOver(*c, index, classId, weaponType, CharCommand::kCast, cells);
    TakeCommandWhenIdle(*c);
}

// 151: index, class, weapon type, spell id, x, y. A spell id of 200 or more
// names no spell: the own spell levels are left alone then.
void OnCharacterCastsArea(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 classId = r.U8(3), weaponType = r.U8(4), spell = r.U8(5);
    const u16 x = r.U16(6), y = r.U16(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    c->spell = spell;
    if (IsOwn(index)) {
        if (SpellIdValid(spell)) g_inventory[kSpellLevelBase + spell] = 1;
        g_selectedSpell = spell;
    }
    HandOver(*c, index, classId, weaponType, CharCommand::kAreaCast, ActionCells{x, y});
}

// 119: marker 0, index, x, y, class, weapon type.
void OnCharacterWarps(const RecordReader& r) {
    const u8 marker = r.U8(1);
    const u32 index = r.U16(2);
    const u16 x = r.U16(4), y = r.U16(6);
    const u8 classId = r.U8(8), weaponType = r.U8(9);
    CharInfo* c = CharacterAt(index);
    if (marker != 0 || !c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    WarpCharacter(*c, x, y);
    ApplyLook(*c, classId, weaponType);
}

// 99: marker 0xFE, index, x, y, look number (1 + 5 x class + weapon type),
// guild number, guild rank, the name (12 bytes, Wansung).
void OnPlayerEnters(const RecordReader& r) {
    const u8 marker = r.U8(1);
    const u32 index = r.U16(2);
    const u16 x = r.U16(4), y = r.U16(6);
    // Look number 0 is taken as 1: class 0 with weapon type 0.
    const u32 look = r.U16(8) ? r.U16(8) - 1u : 0u;
    const u32 guild = r.U16(10);
    const u16 rank = r.U16(12);
    const u32 classId = look / 5, weaponType = look % 5;
    CharInfo* c = CharacterAt(index);
    if (marker != 0xFE || !c || classId >= 4 || !CellInMap(x, y)) return;
    c->tileX = x;
    c->tileY = y;
    c->classId = static_cast<u8>(classId);
    c->weaponType = static_cast<u8>(weaponType);
    c->spriteSet = static_cast<i32>(classId) + 1;
    // A character that comes into the world keeps no command or step of an
    // earlier stay.
    StandIdle(*c);
    ForgetCommand(*c);
    if (static_cast<i32>(index) > g_highestCharIndex) g_highestCharIndex = static_cast<i32>(index);
    c->guild = static_cast<i32>(guild);
    CopyWansungBounded(c->guildName, sizeof c->guildName, GuildNameOf(guild));
    c->guildRank = rank;
    CopyRecordName(c->name, r, 14);

    char line[kChatLineSize];
    TextBuilder(line, sizeof line)
        .Bracketed(ToJohab(CharacterNameOf(index)))
        .Add(ToJohab("님이 뱌날부타에 오셨습니다."));
    AppendChatLine(line, BoundedLength(line, sizeof line), kChatArrival);
    c->active = 1;
    c->present = 1;
}

// 100: index, six bytes not examined, marker 0xFE.
void OnPlayerLeaves(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 marker = r.U8(9);
    CharInfo* c = CharacterAt(index);
    if (marker != 0xFE || !c) return;
    if (IsOwn(index)) {
        // The frame driver returns to character selection, and the receive
        // thread stops reading before the mailbox is handed back.
        g_inWorld.store(0, std::memory_order_release);
        g_playPhase.store(0, std::memory_order_release);
    }
    CharacterLeaves(*c);

    char line[kChatLineSize];
    TextBuilder(line, sizeof line)
        .Bracketed(ToJohab(CharacterNameOf(index)))
        .Add(ToJohab("님이 떠나셨습니다."));
    AppendChatLine(line, BoundedLength(line, sizeof line), kChatDeparture);
    c->present = 0;
}

}  // namespace records
