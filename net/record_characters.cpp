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
#include "world/effects.h"

namespace records {

namespace {

// Pending commands and action states of the state machine.
constexpr u8 kPendingNone = 255;
constexpr u8 kPendingMoreSteps = 254;
constexpr u8 kTakeCommand = 255;  // state: the pending command is taken next

constexpr u8 kMarkerLastStep = 0x9A;
constexpr u8 kMarkerMoreSteps = 0xFE;

// Effect kinds.
constexpr int kEffectHitSplash = 0;
constexpr int kEffectDamageNumber = 10;
constexpr int kEffectCasterGlow = 254;
constexpr int kEffectCastGlow = 255;

// A command was queued: an idle character takes it at its next step.
void WakeIfIdle(CharInfo& c) {
    if (c.state == 0) c.state = kTakeCommand;
}

// Quitting and leaving are refused for 30 seconds after the own character
// fights.
void LockCombat() {
    g_combatLockUntil = static_cast<i32>(static_cast<u32>(Now()) + 30000u);
}

// A character that comes into the world or leaves it keeps no command or
// step of an earlier stay.
void ForgetCommand(CharInfo& c) {
    c.pending = kPendingNone;
    c.offX = c.offY = 0;
    c.stepX = c.stepY = 0;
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

// The known part of a walk or run: the command and its cells.
void QueueStep(CharInfo& c, const Step& s, u8 pending) {
    ApplyLook(c, s.classId, s.weaponType);
    c.cmdX = static_cast<i16>(s.x1);
    c.cmdY = static_cast<i16>(s.y1);
    c.cmdTargetX = static_cast<i16>(s.x2);
    c.cmdTargetY = static_cast<i16>(s.y2);
    if (s.marker == kMarkerLastStep) {
        c.destX = static_cast<i16>(s.x2);
        c.destY = static_cast<i16>(s.y2);
    } else {
        c.destX = c.destY = 0;
    }
    c.pending = pending;
}

// The new part of a walk or run: placed on the step and moving at once.
void StartStep(CharInfo& c, u32 index, const Step& s) {
    c.tileX = s.x1;
    c.tileY = s.y1;
    c.nextX = static_cast<i16>(s.x2);
    c.nextY = static_cast<i16>(s.y2);
    SetCharacterWalkStep(static_cast<int>(index));
    ApplyLook(c, s.classId, s.weaponType);
    c.frame = 0;
    c.offX = c.offY = 0;
    c.stamp = Now();
    c.pending = s.marker == kMarkerLastStep ? kPendingNone : kPendingMoreSteps;
}

// An action for an actor in the world: its cells and the command to take.
void QueueAction(CharInfo& c, i64 x, i64 y, u16 targetX, u16 targetY, u8 pending) {
    c.cmdX = static_cast<i16>(x);
    c.cmdY = static_cast<i16>(y);
    c.cmdTargetX = static_cast<i16>(targetX);
    c.cmdTargetY = static_cast<i16>(targetY);
    c.pending = pending;
}

// An actor that was not in the world, placed on its cell facing the target.
void PlaceFacing(CharInfo& c, i64 x, i64 y, u16 targetX, u16 targetY) {
    c.tileX = static_cast<u16>(x);
    c.tileY = static_cast<u16>(y);
    c.nextX = static_cast<i16>(targetX);
    c.nextY = static_cast<i16>(targetY);
}

}  // namespace

// 1: index, x, y, class, weapon type.
void OnCharacterStands(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    if (c->active == 1) {
        c->cmdX = static_cast<i16>(x);
        c->cmdY = static_cast<i16>(y);
        ApplyLook(*c, classId, weaponType);
        c->pending = 1;
    } else {
        c->tileX = x;
        c->tileY = y;
        ApplyLook(*c, classId, weaponType);
        c->state = 0;
        c->animation = weaponType;
        c->frame = 0;
        c->offX = c->offY = 0;
        c->pending = kPendingNone;
    }
}

// 2: index, x1, y1 (this step), x2, y2 (the next cell), marker (0x9A the
// last step, anything else more steps), class, weapon type.
void OnCharacterWalks(const RecordReader& r) {
    const Step s = ReadStep(r);
    if (!StepValid(s)) return;
    CharInfo& c = *CharacterAt(s.index);
    if (c.active == 1) {
        QueueStep(c, s, 2);
    } else {
        StartStep(c, s.index, s);
        c.state = 1;
        c.animation = s.weaponType + 7;
        c.motionStamp = g_clock.stamp50;
    }
    WakeIfIdle(c);
    if (IsOwn(s.index)) CloseTradePages();
}

// 22: as 2; only the markers 0xFE and 0x9A move the character.
void OnCharacterRuns(const RecordReader& r) {
    const Step s = ReadStep(r);
    if (!StepValid(s)) return;
    CharInfo& c = *CharacterAt(s.index);
    if (s.marker == kMarkerMoreSteps || s.marker == kMarkerLastStep) {
        if (c.active == 1) {
            QueueStep(c, s, 21);
        } else {
            StartStep(c, s.index, s);
            c.stepX = static_cast<i8>(c.stepX * 2);
            c.stepY = static_cast<i8>(c.stepY * 2);
            c.state = 21;
            c.animation = s.weaponType + 14;
            c.motionStamp = g_clock.stamp100;
        }
        WakeIfIdle(c);
    }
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
    const i8 dx = r.I8(3), dy = r.I8(4);
    const u16 x = r.U16(5), y = r.U16(7);
    const u8 classId = r.U8(9), weaponType = r.U8(10), interval = r.U8(11);
    const i64 ax = OffsetCell(x, dx), ay = OffsetCell(y, dy);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y) || !CellInMap(ax, ay)) return;
    if (c->active == 1) {
        ApplyLook(*c, classId, weaponType);
        QueueAction(*c, ax, ay, x, y, 3);
    } else {
        PlaceFacing(*c, ax, ay, x, y);
        ApplyLook(*c, classId, weaponType);
        c->frame = 0;
        c->animation = 2 * weaponType + 21;
        c->state = 2;
        SetCharacterWalkStep(static_cast<int>(index));
        c->pending = kPendingNone;
    }
    c->attackInterval = interval;
    if (IsOwn(index)) {
        LockCombat();
        // A bow shot uses one of the arrows worn in equipment slot 2.
        const u16 arrows = g_inventory[2];
        if (weaponType == 2 && BagSlotValid(arrows) && g_inventory[kBagChargeBase + arrows] > 0)
            --g_inventory[kBagChargeBase + arrows];
    }
    WakeIfIdle(*c);
}

// 4: index, x, y, class, weapon type.
void OnCharacterDies(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    c->tileX = x;
    c->tileY = y;
    ApplyLook(*c, classId, weaponType);
    if (IsOwn(index)) g_hp = 0;
    c->pending = kPendingNone;
    c->state = 4;
    c->animation = 42;
    c->frame = 0;
}

// 5: index, x, y, class, weapon type, damage.
void OnCharacterHit(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const u8 classId = r.U8(7), weaponType = r.U8(8);
    const u16 damage = r.U16(9);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    if (c->active == 1) {
        c->cmdX = static_cast<i16>(x);
        c->cmdY = static_cast<i16>(y);
        ApplyLook(*c, classId, weaponType);
        c->pending = 5;
        c->damage = damage;
    } else {
        c->tileX = x;
        c->tileY = y;
        ApplyLook(*c, classId, weaponType);
        c->pending = kPendingNone;
        c->frame = 0;
        c->animation = weaponType + 35;
        c->damage = damage;
        SpawnEffect(kEffectHitSplash, x, y, 0, 0, classId * 65536);
        SpawnEffect(kEffectDamageNumber, x, y, 0, 0, damage);
    }
    WakeIfIdle(*c);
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
    const i8 dx = r.I8(3), dy = r.I8(4);
    const u16 x = r.U16(5), y = r.U16(7);
    const u8 spell = r.U8(9), classId = r.U8(10), weaponType = r.U8(11);
    const i64 cx = OffsetCell(x, dx), cy = OffsetCell(y, dy);
    CharInfo* c = CharacterAt(index);
    if (!c || !SpellIdValid(spell) || !LookValid(classId, weaponType) || !CellInMap(x, y) ||
        !CellInMap(cx, cy))
        return;
    if (IsOwn(index)) LockCombat();
    c->spell = spell;
    if (c->active == 1) {
        ApplyLook(*c, classId, weaponType);
        QueueAction(*c, cx, cy, x, y, 11);
    } else {
        PlaceFacing(*c, cx, cy, x, y);
        ApplyLook(*c, classId, weaponType);
        if (SpellDefFor(spell).castStyle == 0) {
            c->frame = 0;
            c->castFrames = 4;
        } else {
            c->frame = 4;
            c->castFrames = 8;
        }
        c->animation = 33;
        c->state = 11;
        c->pending = kPendingNone;
    }
    WakeIfIdle(*c);
}

// 151: index, class, weapon type, spell id, x, y. A spell id of 200 or more
// names no spell: the own spell levels are left alone then.
void OnCharacterCastsArea(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 classId = r.U8(3), weaponType = r.U8(4), spell = r.U8(5);
    const u16 x = r.U16(6), y = r.U16(8);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    c->classId = classId;
    c->weaponType = weaponType;
    c->spell = spell;
    c->pending = 22;
    if (IsOwn(index)) {
        if (SpellIdValid(spell)) g_inventory[kSpellLevelBase + spell] = 1;
        g_selectedSpell = spell;
    }
    const bool known = c->active == 1;
    c->spriteSet = static_cast<i8>(classId) + 1;
    c->active = 1;
    if (known) {
        c->cmdX = static_cast<i16>(x);
        c->cmdY = static_cast<i16>(y);
        return;
    }
    c->tileX = x;
    c->tileY = y;
    c->frame = 4;
    c->castFrames = 8;
    c->animation = 33;
    c->state = 22;
    c->nextX = static_cast<i16>(c->tileX);
    c->nextY = static_cast<i16>(c->tileY);
    if (SpellDefFor(spell).targetPattern != 0) SetCharacterWalkStep(static_cast<int>(index));
    c->pending = kPendingNone;
    SpawnEffect(kEffectCasterGlow, x, y, x, y, spell);
    SpawnEffect(kEffectCastGlow, x, y, x, y, spell);
}

// 119: marker 0, index, x, y, class, weapon type.
void OnCharacterWarps(const RecordReader& r) {
    const u8 marker = r.U8(1);
    const u32 index = r.U16(2);
    const u16 x = r.U16(4), y = r.U16(6);
    const u8 classId = r.U8(8), weaponType = r.U8(9);
    CharInfo* c = CharacterAt(index);
    if (marker != 0 || !c || !LookValid(classId, weaponType) || !CellInMap(x, y)) return;
    SpawnEffect(kEffectCasterGlow, c->tileX, c->tileY, c->nextX, c->nextY, 150);
    SpawnEffect(kEffectCastGlow, c->tileX, c->tileY, c->nextX, c->nextY, 150);
    c->tileX = x;
    c->tileY = y;
    c->cmdX = static_cast<i16>(x);
    c->cmdY = static_cast<i16>(y);
    ApplyLook(*c, classId, weaponType);
    c->pending = 1;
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
    c->animation = static_cast<i32>(weaponType);
    c->direction = 0;
    c->frame = 0;
    c->state = 0;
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
    c->active = 0;
    c->animation = c->direction = c->frame = 0;
    c->state = 0;
    ForgetCommand(*c);

    char line[kChatLineSize];
    TextBuilder(line, sizeof line)
        .Bracketed(ToJohab(CharacterNameOf(index)))
        .Add(ToJohab("님이 떠나셨습니다."));
    AppendChatLine(line, BoundedLength(line, sizeof line), kChatDeparture);
    c->present = 0;
}

}  // namespace records
