// The living world of the game server (switch --world SEED): the sample
// village with its people, monsters, merchants and ground items, shared by
// every client in the world, answering their requests as the client expects.
//
// Time runs in ticks (--world-tick MS, default 100 ms), counted from the
// first world entry. Everything random is drawn from one generator seeded
// with SEED, in the order of ticks and requests, so the same seed and the
// same requests in the same ticks give the same messages.
//
// Who lives there:
//   - the residents of the accounts file ("nearby" lines), standing;
//   - three scripted players: 떠돌이 (1990) walks round the square,
//     바람돌이 (1991) runs up and down the north-south path, 수다쟁이 (1992)
//     stands by the spawn and chats, shouts and whispers to everyone in the
//     world, and whispers back when whispered to;
//   - four monsters (slimes, a wolf, bones) south of the square that wander
//     near their homes, strike a player standing next to them, take hits,
//     die, drop an item or gold and come back;
//   - the map's three NPCs: 1 the merchant, 2 the smith, 3 the healer, whose
//     windows and shops the trade serves;
//   - gold and a potion on the ground by the spawn.
// Nobody is walked onto a cell where a living monster, another character or
// an NPC stands: a walk goes round what stands in its way and ends next to
// a goal that is taken; a monster comes back to its home only when nobody
// stands there. Every monster record carries the monster's status (1, drawn
// plainly). A client's HP, MP and stamina stay within the maxima the client
// computes from the same figures (MaximaOf).
// Now and then (ambient life): the number of players as a system notice, an
// announcement, night (light mode on) for the last third of every three
// minutes, a keep-alive to everyone every 15 s, and regeneration of HP and
// stamina. --world-calm turns the ambient life off for tests: nothing
// happens but the answers to requests (their steps paced by the ticks), a
// dead monster comes back at the next world entry, and the entry ends with
// one keep-alive.
//
// The NPCs' windows, the shops, selling, repairs and exchanges are the
// trade's (trade.h): it answers them on the world's bag and gold.
// Answers (as one message each unless said; "all" means every client in the
// world, "own" the requester):
//   chat line        111 to all; '!' first (a shout) only from level 20 on,
//                    else notice 82 to own; '@' + index (whisper): 112 to the
//                    addressee and to own; '~' (guild): 112 to the guild's
//                    members; "/MC SA text": announcement 115 to all
//   2/1, 2/21        walk or run to the cell: a step (2 or 22) to all every
//                    8 ticks walking, 4 running, the last marked 0x9A; a new
//                    request changes the destination; running without
//                    stamina: notice 3 and a walk
//   2/2 monster      next to it (after walking there): the own attack 3 and
//                    the monster's hit 15 or, one time in six, no hit; the
//                    monster strikes back (13 and 5 to all, 33 to own) in a
//                    message of its own; at 0 HP the monster dies (14), own
//                    figures 66 with the experience, 166 code 0 at a level-up,
//                    and the drop falls (222)
//   2/11 cast        51 to all, the monster's hit or death as for an
//                    attack, 33 with the MP; notice 1 without the MP
//   2/33 use         potions 33 and 81 or 79; weapons and arrows 55 (and 19
//                    to all for the weapon type, 33 when the maxima fell
//                    below HP, MP or stamina); spell books 82 and 79;
//                    the return scroll 119 to all and 79
//   2/34 drop        79 (or 66 for gold) and 222 to all
//   2/99 pick up     next to the item (after walking there): 77 to all, 233
//                    to all; notice 9 with a full bag
//   4/0 raise stat   66;  4/1 unequip: 55 with slot 0 (and 19; 33 as for 2/33)
//   7/0              notice 99 with the number of players; 7/5 x y: warp
//                    119 to all; 7/55: notice 88
// A character created while the world runs starts with a dagger, two red
// potions and 300 gold.
// Entering: the entrant gets the monsters (11), the ground items (223), the
// light mode (116) and a keep-alive in one message; the others get 99.
// Leaving: the others get 100.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/peers/game-server/world_data.h"

namespace gameserver {

struct LivingOptions {
    uint32_t seed = 1;
    bool life = true;  // false: --world-calm
    int tickMs = 100;
    bool manual = false;  // no clock of its own: Advance drives the ticks (tests)
};

// Ticks of a step, walking and running.
constexpr int kWalkStepTicks = 8;
constexpr int kRunStepTicks = 4;
// Indexes of the scripted players.
constexpr int kWandererIndex = 1990, kRunnerIndex = 1991, kChatterIndex = 1992;

class LivingWorld {
  public:
    // send: frames and sends one message body to one client; false once
    // that connection has ended. It must not call back into the world.
    using Send = std::function<bool(const Bytes& body)>;

    LivingWorld(const LivingOptions& options, const std::vector<NearbyCharacter>& residents);
    ~LivingWorld();
    LivingWorld(const LivingWorld&) = delete;
    LivingWorld& operator=(const LivingWorld&) = delete;

    // The nearby records (27 bytes each) of everyone in the world but ownIndex.
    Bytes NearbyList(int ownIndex);
    // A client enters with its character: the others are told, the entrant
    // gets the entry message. The session number for the calls below.
    int Enter(const Character& c, Send send);
    // The client leaves (to the selection or for good): the others are told;
    // the character as the world left it (place, figures, bag).
    Character Leave(int session);
    // The characters of the clients in the world, as the world holds them now.
    std::vector<Character> Clients();
    // Answers one request of the client in the world.
    void Request(int session, const Bytes& request);
    // The trade's view of the client's belongings: the world's character into
    // *c before a trade request, its bag and gold back from it after one.
    void ShareBelongings(int session, Character* c);
    void TakeBelongings(int session, const Character& c);

    // With LivingOptions::manual: runs that many ticks now (once a client
    // has entered, as the clock would).
    void Advance(int ticks);
    // Who stands where as the world holds it, for tests.
    struct ActorView {
        int index, x, y;
        int kind;    // monsters: the type; characters: the class
        int weapon;  // characters
        int status;  // monsters: what their records carry
        bool alive;
    };
    struct View {
        std::vector<ActorView> monsters, characters;
        std::vector<Character> clients;  // the clients' characters, by session
    };
    View Look();

  private:
    struct Monster {
        int index, type, homeX, homeY, x, y, hp, maxHp, exp;
        bool alive = true;
        int64_t respawnTick = -1;
        int status = 1;  // drawn plainly (2 and 3 would tint it)
    };
    struct GroundItem {
        int index, x, y, code, amount;
    };
    enum class Then { None, Attack, PickUp };
    struct Player {
        int index = 0, cls = 0, weapon = 0, x = 0, y = 0, guild = 0, rank = 0;
        std::string name;
        int session = 0;  // 0: not a client's
        bool moving = false, run = false;
        int destX = 0, destY = 0;
        int64_t nextTick = 0;
        Then then = Then::None;
        int target = 0, targetX = 0, targetY = 0;
        int waypoint = 0;
        int64_t idleSince = 0;
    };
    struct Session {
        int index = 0;
        Send send;
        Character ch;
    };

    // A client's character with its place and weapon in the world.
    Character Current(int session) const;
    void TickLoop();
    void Tick();
    void Ambient();
    void MovePlayers();
    void StepPlayer(Player& p);
    void StartMove(Player& p, int x, int y, bool run, Then then, int target, int tx, int ty);
    void Arrived(Player& p);
    void Blocked(Player& p);
    // Whether a living monster or a character other than `self` stands there.
    bool Occupied(int x, int y, int self) const;
    // The free cell next to (x, y) nearest to the player, or (x, y) itself
    // when none is free.
    void CellBeside(const Player& p, int x, int y, int* ox, int* oy) const;

    void Chat(Session& s, Player& p, const Bytes& payload);
    void Attack(Player& p, int monster);
    void Damage(Player& p, Monster& m, int damage, Bytes body);
    void CounterAttack(Player& p, Monster& m);
    void PickUp(Player& p, int x, int y);
    void UseItem(Session& s, Player& p, int slot);
    void Drop(Session& s, Player& p, int slot, int amount);
    void Cast(Session& s, Player& p, int spell, uint32_t target);
    void GainExp(Session& s, Player& p, int exp);
    // The maxima after a change of the figures or of what is worn; the
    // vitals record when that lowered HP, MP or stamina (else empty).
    Bytes Resettle(Character& c) const;
    void Respawn(Monster& m);

    void ToAll(const Bytes& body);
    void ToOne(Session& s, const Bytes& body);
    Bytes Figures(const Character& c) const;
    Bytes Vitals(const Character& c) const;
    Bytes Notice(int code, int value = 0) const;
    Bytes LookOf(const Player& p) const;
    int FreeSlot(const Character& c) const;
    int Random(int n);
    Player* PlayerOf(int session);
    Session* SessionOfIndex(int index);
    Monster* MonsterAt(int index);

    const LivingOptions opt_;
    std::mutex mutex_;
    std::mt19937 rng_;
    int64_t tick_ = 0;
    bool started_ = false;
    bool night_ = false;
    int nextSession_ = 1;
    int nextGround_ = 100;
    int chatLine_ = 0;
    std::map<int, Player> players_;  // by character index
    std::map<int, Session> sessions_;
    std::vector<Monster> monsters_;
    std::vector<GroundItem> ground_;

    bool stop_ = false;
    std::condition_variable wake_;
    std::thread ticker_;
};

// What the world gives a character made in it: a dagger (bag slot 1), two
// red potions (slots 2 and 3) and 300 gold.
void StarterKit(Character* c);

// The maxima the client computes from a character's figures: its class (the
// faction), level and base stats with the bonuses of what it wears.
struct Maxima {
    int hp, mp, stamina;
};
Maxima MaximaOf(const Character& c);
// Sets maxHp and maxMp to those and holds HP, MP and stamina within them.
void SettleFigures(Character* c);

// Wansung (CP949) text to the Johab form the client's typed line makes.
Bytes ToJohab(const std::string& wansung);

}  // namespace gameserver
