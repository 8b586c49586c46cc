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
// The kind an actor code names by its upper half alone, whether or not its
// index lies in the table: kNone for 0 and for the other upper halves.
ActorKind ActorCodeKind(u32 code);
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

// The own character. Index 0 stays empty in the tables (an actor code of 0
// is "nothing"), so an own index of 0, as before the world is entered, names
// no character, and neither does one outside the table.
// The record an own index names (g_myCharIndex, or the map's copy of it).
CharInfo* FindOwnCharacter(i64 ownIndex);
// The own character's record (g_myCharIndex), nullptr when there is none.
CharInfo* FindOwnCharacter();
// True when `index` is the own character's.
bool IsOwnCharacter(i64 index);

// Dying (state 4) or dead (44): the player's requests are refused, the map
// ignores the actor.
bool IsDyingOrDead(const CharInfo& c);
bool IsDyingOrDead(const MonsterInfo& m);
// Dead (44) alone: the map mouse still takes a dying character's clicks.
bool IsDead(const CharInfo& c);

// ---- What the server's records hand over -----------------------------------
// The records decode and check their fields, then hand the actor's part to
// these. A record names the actor's own cell (x, y) and the other cell of
// the action (tx, ty): the next cell of a step, the target of an attack or a
// cast (the actor's own cell where the record has none); and for a step
// whether it is the last of the walk.
struct ActionCells {
    u16 x = 0, y = 0;
    u16 tx = 0, ty = 0;
    bool lastStep = false;
};

// An actor in view (active) only gets the command queued: the command's
// cells, then the pending command, which the next step takes. A walk or run
// also sets its destination: the next cell on the last step, else none.
// A stand, a hit and an area cast carry only the actor's cell.
void QueueCharacterCommand(CharInfo& c, CharCommand command, const ActionCells& cells);
// The command cells alone (the pick-up record names them even when it
// queues nothing).
void SetCommandCells(CharInfo& c, const ActionCells& cells);
// An idle character takes the queued command at its next step.
void TakeCommandWhenIdle(CharInfo& c);
// A character that was not in view starts the command's action at once,
// placed on its cells (stand, walk, run, attack, hit, cast, area cast; any
// other command does nothing). Its look comes first: the animation follows
// its weapon type, a hit's splash its class, a cast its spell.
void StartCharacterAction(i32 index, CharCommand command, const ActionCells& cells);
// Dies on cell (x, y), whatever it was doing.
void StartCharacterDying(CharInfo& c, u16 x, u16 y);
// Warps to (x, y): the cast glows at the old place, then the character
// stands there at its next step.
void WarpCharacter(CharInfo& c, u16 x, u16 y);
// Standing idle facing up, at the first frame of the idle animation.
void StandIdle(CharInfo& c);
// No command and no step of an earlier stay (a character that comes into
// the world).
void ForgetCommand(CharInfo& c);
// Leaves the world: out of view, nothing drawn, no action and no command.
void CharacterLeaves(CharInfo& c);

// Monsters: the same for the monster records. Every monster command carries
// both cells but a hit, which carries the monster's cell.
void QueueMonsterCommand(MonsterInfo& m, MonsterCommand command, const ActionCells& cells);
// An idle monster takes the queued command at its next step.
void TakeCommandWhenIdle(MonsterInfo& m);
// An attack, hit or cast starts at once on an idle monster or one not in
// view; otherwise it is only queued.
bool StartsAtOnce(const MonsterInfo& m);
// Starts the command's action at once (stand: at the next step; walk,
// attack, hit, cast, die; any other does nothing). The monster's type comes
// first: an archer's attack and the splashes of a death follow it. A hit
// shows its damage number, a death its number and four splashes.
void StartMonsterAction(i32 index, MonsterCommand command, const ActionCells& cells);
