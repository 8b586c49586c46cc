// The actors' state machine, stepped on every call of the frame driver.
//
// The dispatcher writes a pending command with its cells into an actor's
// record; UpdateActors takes it into an action state that moves the actor
// between cells in half steps, advances its animation on fixed intervals,
// plays its sounds and spawns its effects.
#pragma once
#include "platform/types.h"

class CharInfo;
class MonsterInfo;
class NpcInfo;

// Action states of a character (its `state`).
enum class CharState : u8 {
    kIdle = 0,
    kWalk = 1,
    kAttack = 2,
    kDying = 4,
    kHit = 5,
    kCast = 11,
    kRun = 21,
    kAreaCast = 22,
    kDead = 44,
    kPickUp = 77,
    kAwaiting = 254,
    kTake = 255,  // take the pending command at the next call
};

// Pending commands of a character (its `pending`).
enum class CharCommand : u8 {
    kStand = 1,
    kWalk = 2,
    kAttack = 3,
    kHit = 5,
    kCast = 11,
    kRun = 21,
    kAreaCast = 22,
    kPickUp = 77,
    kAwait = 254,  // another step is expected
    kNone = 255,
};

// Action states of a monster.
enum class MonsterState : u8 {
    kIdle = 0,
    kWalk = 1,
    kAttack = 2,
    kDying = 4,
    kHit = 5,
    kCast = 22,
    kDead = 44,
    kAwaiting = 254,
    kTake = 255,
};

// Pending commands of a monster.
enum class MonsterCommand : u8 {
    kStand = 1,
    kWalk = 2,
    kAttack = 3,
    kDie = 4,
    kHit = 5,
    kCast = 32,
    kAwait = 254,
    kNone = 255,
};

void UpdateActors();
// When the next call of UpdateActors has something to do, as the last call
// left the actors (the clock's own stamps, which pace the walks and idling,
// are the caller's to add): the last call's time when it changed an actor's
// state, frame, pending command or stamps (the next call acts on a new state
// at once, and learns when a new interval ends); otherwise the time the
// first interval an actor waits on ends, or `latest` when that is later or
// none runs.
i32 ActorsNextDue(i32 latest);
// Facing 0..7 (0 up, clockwise) from cell (x1, y1) toward cell (x2, y2), as
// seen on the screen.
int GetDirection8(u16 x1, u16 y1, u16 x2, u16 y2);
// The direction and per-step pixel offsets of a character or monster toward
// its next cell. An index outside the table does nothing.
void SetCharacterWalkStep(int index);
void SetMonsterStep(int index);

// The records behind indexes and actor codes. Every index of a visible list,
// a server record or the actor grid reaches its record through these, which
// check it against the table's capacity (nullptr outside it).
CharInfo* FindCharacter(i64 index);
MonsterInfo* FindMonster(i64 index);
NpcInfo* FindNpc(i64 index);

enum class ActorKind { kNone, kCharacter, kNpc, kMonster };
struct ActorRef {
    ActorKind kind = ActorKind::kNone;
    i32 index = 0;
    CharInfo* character = nullptr;
    NpcInfo* npc = nullptr;
    MonsterInfo* monster = nullptr;
};
// An actor code of the actor grid or the pick grid: below 0x10000 a
// character, 0x1xxxx an NPC, 0x2xxxx a monster (index in the low 16 bits).
// kNone for 0, another upper half or an index outside its table.
ActorRef ResolveActor(u32 code);

// The own character's record (g_myCharIndex), nullptr when there is none.
CharInfo* FindOwnCharacter();
