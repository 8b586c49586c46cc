// When the actors' state machine is next due: stepping the actors only at
// the times ActorsNextDue names (and at the game clock's stamps) gives the
// same actors, sounds and effects at the same milliseconds as stepping them
// on every call of a loop that never waits.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/defs.h"
#include "tests/world/sim_fixture.h"

namespace {

// What the actors show at one time, and the sounds played then.
struct Shot {
    i32 time;
    std::vector<i64> values;
    std::vector<std::pair<int, int>> plays;
    bool operator==(const Shot& o) const {
        return time == o.time && values == o.values && plays == o.plays;
    }
};

std::string Describe(const std::vector<Shot>& shots, size_t i) {
    if (i >= shots.size()) return "(none)";
    std::ostringstream os;
    os << "t" << shots[i].time << ":";
    for (i64 v : shots[i].values) os << " " << v;
    for (const auto& [id, volume] : shots[i].plays) os << " play " << id << "@" << volume;
    return os.str();
}

class ActorsDueTest : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        Animations(1, 51, 8);
        Animations(513, 9, 8);
        Animations(257, 1, 8);
        for (MonsterType& t : g_monsterTypes) t = MonsterType{120, 80};
    }

    static void Take(CharInfo& c, CharCommand k, i32 x, i32 y, i32 tx, i32 ty, i32 dx, i32 dy) {
        c.cmdX = static_cast<i16>(x), c.cmdY = static_cast<i16>(y);
        c.cmdTargetX = static_cast<i16>(tx), c.cmdTargetY = static_cast<i16>(ty);
        c.destX = static_cast<i16>(dx), c.destY = static_cast<i16>(dy);
        c.pending = static_cast<u8>(k);
    }
    static void Take(MonsterInfo& m, MonsterCommand k, i32 x, i32 y, i32 tx, i32 ty) {
        m.cmdX = static_cast<i16>(x), m.cmdY = static_cast<i16>(y);
        m.cmdTargetX = static_cast<i16>(tx), m.cmdTargetY = static_cast<i16>(ty);
        m.destX = static_cast<i16>(tx), m.destY = static_cast<i16>(ty);
        m.pending = static_cast<u8>(k);
    }

    // Every state at once: walking, running, attacking, casting, hit,
    // dying, picking up, idling, awaiting, speaking, and NPCs idling.
    void Scene() {
        const i32 now = Now();
        Take(Own(10, 10), CharCommand::kWalk, 10, 10, 11, 10, 14, 10);
        // Intervals shorter than the clock's stamps, so that nothing else
        // happens to call in time for them.
        g_monsterTypes[0] = MonsterType{35, 40};
        CharInfo& a = Character(2, 11, 11, 2);
        a.attackInterval = 30;
        Take(a, CharCommand::kAttack, 11, 11, 12, 12, 11, 11);
        Take(Character(3, 12, 9), CharCommand::kCast, 12, 9, 13, 9, 12, 9);
        CharInfo& idle = Character(4, 9, 12, 1);
        idle.state = 0;
        idle.speechShown = 1;
        idle.speechTime = now - 14000;
        CharInfo& hit = Character(5, 13, 13);
        hit.damage = 12;
        Take(hit, CharCommand::kHit, 13, 13, 13, 13, 13, 13);
        Take(Character(6, 8, 8), CharCommand::kRun, 8, 8, 9, 9, 16, 16);
        Take(Character(7, 7, 11), CharCommand::kPickUp, 7, 11, 7, 12, 7, 11);
        Take(Character(8, 12, 12), CharCommand::kAreaCast, 12, 12, 13, 13, 12, 12);
        CharInfo& dying = Character(9, 14, 9);
        dying.state = static_cast<u8>(CharState::kDying);
        dying.stamp = now - 100;
        Take(Monster(1, 1, 20, 20), MonsterCommand::kWalk, 20, 20, 21, 21);
        Take(Monster(2, 2, 18, 20), MonsterCommand::kAttack, 18, 20, 19, 20);
        Take(Monster(3, 3, 20, 18), MonsterCommand::kHit, 20, 18, 20, 18);
        Take(Monster(4, 4, 22, 20), MonsterCommand::kDie, 22, 20, 22, 20);
        Take(Monster(5, 5, 20, 22), MonsterCommand::kCast, 20, 22, 21, 22);
        Take(Monster(6, 6, 23, 23), MonsterCommand::kAwait, 23, 23, 23, 23);
        for (i32 i = 1; i <= 3; ++i) {
            NpcInfo& n = g_npcs[i];
            n.active = 1;
            n.spriteSet = 257;
            n.stamp = now - 97 * i;
            n.speechShown = 1;
            n.speechTime = now - 29000 - 250 * i;
        }
    }

    // Commands that arrive while the scene runs, as the dispatcher writes
    // them, by milliseconds after the start.
    static std::vector<std::pair<i32, std::function<void()>>> Arrivals() {
        return {
            {700,
             [] {
                 CharInfo& me = g_characters[1];
                 Take(me, CharCommand::kWalk, me.tileX, me.tileY, me.tileX + 1, me.tileY, 16, 10);
             }},
            {1301,
             [] {
                 MonsterInfo& m = g_monsters[1];
                 Take(m, MonsterCommand::kWalk, m.tileX, m.tileY, m.tileX + 1, m.tileY);
             }},
            {1302, [] { Take(g_monsters[2], MonsterCommand::kAttack, 18, 20, 19, 20); }},
            {2100,
             [] {
                 CharInfo& a = g_characters[2];
                 Take(a, CharCommand::kAttack, 11, 11, 12, 12, 11, 11);
             }},
        };
    }

    static std::vector<i64> Values() {
        std::vector<i64> v;
        for (i32 i = 1; i <= 9; ++i) {
            const CharInfo& c = g_characters[i];
            v.insert(v.end(), {c.tileX, c.tileY, c.frame, c.offX, c.offY, c.state, c.animation,
                               c.pending, c.direction, c.speechShown});
        }
        for (i32 i = 1; i <= 6; ++i) {
            const MonsterInfo& m = g_monsters[i];
            v.insert(v.end(), {m.tileX, m.tileY, m.frame, m.offX, m.offY, m.state, m.animation,
                               m.pending, m.direction});
        }
        for (i32 i = 1; i <= 3; ++i) {
            const NpcInfo& n = g_npcs[i];
            v.insert(v.end(), {n.frame, n.variant, n.direction, n.speechShown});
        }
        i64 inUse = 0;
        for (u32 i = 0; i < g_effectCount; ++i) inUse += g_effects[i].inUse;
        v.push_back(inUse);
        return v;
    }

    // Appends what the actors show at `t` when it differs from the last shot
    // or a sound was played.
    static void Record(std::vector<Shot>* shots, i32 t) {
        Shot s{t, Values(), Plays()};
        if (shots->empty() || s.values != shots->back().values || !s.plays.empty())
            shots->push_back(std::move(s));
    }

    static constexpr i32 kRun = 3000;
    // Calls in one millisecond, enough for the longest chain of states
    // that each act at the next call.
    static constexpr int kCallsPerMs = 8;

    // A loop that never waits: many calls in every millisecond.
    std::vector<Shot> EveryMillisecond() {
        SetUp();
        Scene();
        const i32 start = Now();
        auto arrivals = Arrivals();
        std::vector<Shot> shots;
        for (i32 ms = 0; ms <= kRun; ++ms) {
            SetNow(start + ms);
            for (auto& [at, write] : arrivals)
                if (at == ms) write();
            for (int k = 0; k < kCallsPerMs; ++k) UpdateActors();
            Record(&shots, ms);
        }
        return shots;
    }

    // Calls only when the actors or the clock's stamps are due, or a
    // command arrives; a call that moved an actor into another state is
    // followed by another at once.
    std::vector<Shot> OnlyWhenDue(int* calls) {
        SetUp();
        Scene();
        const i32 start = Now();
        auto arrivals = Arrivals();
        std::vector<Shot> shots;
        *calls = 0;
        i32 t = start;
        while (t - start <= kRun) {
            SetNow(t);
            for (auto& [at, write] : arrivals)
                if (start + at == t) write();
            for (int k = 0; k < kCallsPerMs; ++k) {
                UpdateActors();
                ++*calls;
                if (ActorsNextDue(t + 100000) != t) break;
            }
            Record(&shots, t - start);
            i32 next = ActorsNextDue(t + 100000);
            for (i32 stamp : {g_clock.stamp50 + 51, g_clock.stamp100 + 101, g_clock.stamp200 + 201})
                if (stamp < next) next = stamp;
            for (auto& [at, write] : arrivals)
                if (start + at > t && start + at < next) next = start + at;
            t = next > t ? next : t + 1;
        }
        return shots;
    }
};

TEST_F(ActorsDueTest, SteppingOnlyWhenDueShowsWhatSteppingOnEveryCallShows) {
    const std::vector<Shot> every = EveryMillisecond();
    int calls = 0;
    const std::vector<Shot> due = OnlyWhenDue(&calls);
    ASSERT_GT(every.size(), 100u);  // the scene is busy
    size_t i = 0;
    while (i < every.size() && i < due.size() && every[i] == due[i]) ++i;
    EXPECT_EQ(i, every.size()) << "first difference: every call " << Describe(every, i)
                               << "\n                   when due " << Describe(due, i);
    EXPECT_EQ(every.size(), due.size());
    // And far fewer calls than milliseconds.
    EXPECT_LT(calls, kRun / 2);
}

// The next due time, state by state.
TEST_F(ActorsDueTest, TheNextDueTimeIsTheEndOfTheFirstRunningInterval) {
    const i32 far = Now() + 100000;
    UpdateActors();
    EXPECT_EQ(ActorsNextDue(far), far);  // no actors, nothing running
    MonsterInfo& m = Monster(1, 1, 20, 20);
    Take(m, MonsterCommand::kWalk, 20, 20, 21, 21);
    UpdateActors();  // takes the walk: another state
    EXPECT_EQ(ActorsNextDue(far), Now());
    Tick(UpdateActors);  // walking: the first step at once, then one per 80 ms
    EXPECT_EQ(m.frame, 1);
    EXPECT_EQ(ActorsNextDue(far), Now());  // a new stamp: its end is not known yet
    UpdateActors();
    const i32 stepAt = m.stamp + 81;
    EXPECT_EQ(ActorsNextDue(far), stepAt);
    EXPECT_EQ(ActorsNextDue(stepAt - 1), stepAt - 1);  // the caller's earlier time
    SetNow(stepAt - 1);
    const i32 frame = m.frame;
    UpdateActors();
    EXPECT_EQ(m.frame, frame);
    EXPECT_EQ(ActorsNextDue(far), stepAt);
    SetNow(stepAt);
    UpdateActors();
    EXPECT_EQ(m.frame, frame + 1);
    UpdateActors();
    EXPECT_EQ(ActorsNextDue(far), stepAt + 81);
    // An NPC idles every 300 ms (the monster gone).
    m.active = 0;
    NpcInfo& n = g_npcs[1];
    n.active = 1;
    n.spriteSet = 257;
    n.stamp = Now() - 10;
    UpdateActors();
    EXPECT_EQ(ActorsNextDue(far), Now() + 291);
}

}  // namespace
