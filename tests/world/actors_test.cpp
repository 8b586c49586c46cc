// The actors' state machine on the virtual clock: traces of every state as
// the frame driver would step them (one call per millisecond), the sounds
// they play and the effects they spawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/defs.h"
#include "tests/world/sim_fixture.h"

namespace {

// One row of a trace: what a character shows after a change.
struct Row {
    i32 time;  // ms after the command was taken
    i32 tileX, tileY, frame, offX, offY, state;
    bool operator==(const Row& o) const {
        return tileX == o.tileX && tileY == o.tileY && frame == o.frame && offX == o.offX &&
               offY == o.offY && state == o.state;
    }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{t" << r.time << " (" << r.tileX << "," << r.tileY << ") f" << r.frame << " off "
              << r.offX << "," << r.offY << " s" << r.state << "}";
}

template <typename Rec>
Row RowOf(const Rec& c, i32 t) {
    return {t, c.tileX, c.tileY, c.frame, c.offX, c.offY, c.state};
}

class ActorsTest : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        Animations(1, 51, 8);   // a character body: every animation 8 frames in 8 directions
        Animations(513, 9, 8);  // a monster
        Animations(257, 1, 8);  // an NPC: two idle variants of 4 frames
        for (MonsterType& t : g_monsterTypes) t = MonsterType{120, 80};
    }

    // Steps the actors for `ms` milliseconds, recording every change of `rec`.
    template <typename Rec>
    std::vector<Row> Trace(const Rec& rec, i32 ms) {
        std::vector<Row> rows;
        const i32 start = Now();
        Row last = RowOf(rec, -1);
        for (i32 i = 0; i < ms; ++i) {
            Tick(UpdateActors);
            const Row r = RowOf(rec, Now() - start);
            if (!(r == last)) rows.push_back(r);
            last = r;
        }
        return rows;
    }
    static void Run(i32 ms) {
        for (i32 i = 0; i < ms; ++i) Tick(UpdateActors);
    }
    // Steps until `done` holds (at most `limit` ms); the ms it took.
    template <typename Fn>
    static i32 RunUntil(Fn done, i32 limit = 5000) {
        for (i32 i = 1; i <= limit; ++i) {
            Tick(UpdateActors);
            if (done()) return i;
        }
        return -1;
    }
    static void Command(CharInfo& c, CharCommand k, i32 x, i32 y, i32 tx, i32 ty, i32 dx, i32 dy) {
        c.cmdX = static_cast<i16>(x), c.cmdY = static_cast<i16>(y);
        c.cmdTargetX = static_cast<i16>(tx), c.cmdTargetY = static_cast<i16>(ty);
        c.destX = static_cast<i16>(dx), c.destY = static_cast<i16>(dy);
        c.pending = static_cast<u8>(k);
        c.stamp = Now() + 1;  // as if its last step were when the command is taken
    }
    static void Command(MonsterInfo& m, MonsterCommand k, i32 x, i32 y, i32 tx, i32 ty) {
        m.cmdX = static_cast<i16>(x), m.cmdY = static_cast<i16>(y);
        m.cmdTargetX = static_cast<i16>(tx), m.cmdTargetY = static_cast<i16>(ty);
        m.destX = static_cast<i16>(tx), m.destY = static_cast<i16>(ty);
        m.pending = static_cast<u8>(k);
        m.stamp = Now() + 1;
    }
    static i32 S(CharState s) { return static_cast<i32>(s); }
    static i32 S(MonsterState s) { return static_cast<i32>(s); }
};

TEST_F(ActorsTest, DirectionsAreJudgedOnTheScreen) {
    struct Case {
        u16 x1, y1, x2, y2;
        int want;
    } cases[] = {
        {10, 10, 11, 11, 2},  // right on the screen
        {10, 10, 11, 10, 1},  // up-right
        {10, 10, 10, 11, 3},  // down-right
        {10, 10, 9, 9, 6},    // left
        {10, 10, 11, 9, 0},   // up
        {10, 10, 9, 11, 4},   // down
        {10, 10, 9, 10, 5},   // down-left
        {10, 10, 10, 9, 7},   // up-left
        {10, 10, 10, 10, 0},  // the same cell (0 / 0)
        {10, 10, 15, 11, 1},  // B / A = 1/3 is not below 0.33: diagonal
        {10, 10, 17, 12, 2},  // B / A = 5/18: straight right
        {10, 10, 13, 11, 2},  // B / A = 1/4
        {0, 0, 65535, 65535, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDirection8(c.x1, c.y1, c.x2, c.y2), c.want)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST_F(ActorsTest, StepTablesByDirection) {
    const i32 targets[8][2] = {{11, 9}, {11, 10}, {11, 11}, {10, 11},
                               {9, 11}, {9, 10},  {9, 9},   {10, 9}};
    const i8 charSteps[8][2] = {{0, -2}, {2, -1}, {4, 0},  {2, 1},
                                {0, 2},  {-2, 1}, {-4, 0}, {-2, -1}};
    for (int d = 0; d < 8; ++d) {
        CharInfo& c = g_characters[3];
        MonsterInfo& m = g_monsters[3];
        c.tileX = m.tileX = 10;
        c.tileY = m.tileY = 10;
        c.nextX = m.nextX = static_cast<i16>(targets[d][0]);
        c.nextY = m.nextY = static_cast<i16>(targets[d][1]);
        SetCharacterWalkStep(3);
        SetMonsterStep(3);
        EXPECT_EQ(c.direction, d);
        EXPECT_EQ(m.direction, d);
        EXPECT_EQ(c.stepX, charSteps[d][0]) << d;
        EXPECT_EQ(c.stepY, charSteps[d][1]) << d;
        EXPECT_EQ(m.stepX, 2 * charSteps[d][0]) << d;
        EXPECT_EQ(m.stepY, 2 * charSteps[d][1]) << d;
    }
    SetCharacterWalkStep(g_characterCapacity);  // outside the table: nothing
    SetMonsterStep(-1);
}

TEST_F(ActorsTest, ActorCodesResolveToTheirRecordsWithinTheTables) {
    struct Case {
        u32 code;
        ActorKind kind;
        i32 index;
    } cases[] = {
        {0, ActorKind::kNone, 0},
        {7, ActorKind::kCharacter, 7},
        {1999, ActorKind::kCharacter, 1999},
        {2000, ActorKind::kNone, 0},
        {0x10000 + 29, ActorKind::kNpc, 29},
        {0x10000 + 30, ActorKind::kNone, 0},
        {0x20000 + 4999, ActorKind::kMonster, 4999},
        {0x20000 + 5000, ActorKind::kNone, 0},
        {0x30001, ActorKind::kNone, 0},
    };
    for (const Case& c : cases) {
        const ActorRef r = ResolveActor(c.code);
        EXPECT_EQ(r.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(r.index, c.index) << std::hex << c.code;
        EXPECT_EQ(r.character, c.kind == ActorKind::kCharacter ? &g_characters[c.index] : nullptr);
        EXPECT_EQ(r.npc, c.kind == ActorKind::kNpc ? &g_npcs[c.index] : nullptr);
        EXPECT_EQ(r.monster, c.kind == ActorKind::kMonster ? &g_monsters[c.index] : nullptr);
    }
}

// The kind of a code by its upper half alone: an NPC code talks and a
// character code is refused by its record, whatever the index.
TEST_F(ActorsTest, ActorCodeKindsFollowTheUpperHalfAlone) {
    EXPECT_EQ(ActorCodeKind(0), ActorKind::kNone);
    EXPECT_EQ(ActorCodeKind(5000), ActorKind::kCharacter);
    EXPECT_EQ(ActorCodeKind(0x10000 + 300), ActorKind::kNpc);
    EXPECT_EQ(ActorCodeKind(0x20000 + 0xFFFF), ActorKind::kMonster);
    EXPECT_EQ(ActorCodeKind(0x30001), ActorKind::kNone);
}

// One rule for the own character: an own index of 0 (before the world is
// entered) or one outside the table names none.
TEST_F(ActorsTest, TheOwnCharacterIsNeverIndexZeroNorOutsideTheTable) {
    struct Case {
        u16 own;
        bool found;
    } cases[] = {{0, false}, {1, true}, {1999, true}, {2000, false}, {0xFFFF, false}};
    const u16 saved = g_myCharIndex;
    for (const Case& c : cases) {
        g_myCharIndex = c.own;
        EXPECT_EQ(FindOwnCharacter(), c.found ? &g_characters[c.own] : nullptr) << c.own;
        EXPECT_EQ(FindOwnCharacter(c.own), FindOwnCharacter()) << c.own;
        EXPECT_EQ(IsOwnCharacter(c.own), c.own != 0) << c.own;
        EXPECT_FALSE(IsOwnCharacter(c.own + 1)) << c.own;
    }
    g_myCharIndex = saved;
    EXPECT_EQ(FindOwnCharacter(-1), nullptr);
}

TEST_F(ActorsTest, OnlyTheDyingAndDeadStatesCountAsDyingOrDead) {
    CharInfo c;
    MonsterInfo m;
    for (int s = 0; s < 256; ++s) {
        c.state = m.state = static_cast<u8>(s);
        EXPECT_EQ(IsDyingOrDead(c), s == 4 || s == 44) << s;
        EXPECT_EQ(IsDyingOrDead(m), s == 4 || s == 44) << s;
        EXPECT_EQ(IsDead(c), s == 44) << s;
    }
}

// Idle with nothing pending: one frame per 200-ms stamp, alternating
// between states 0 and 255 from call to call.
TEST_F(ActorsTest, IdleCyclesFourFramesOnePerStamp) {
    CharInfo& c = Character(2, 10, 10);
    c.state = 0;
    c.stamp = g_clock.stamp200;
    std::vector<i32> frames;
    std::vector<i32> at;
    i32 last = c.frame;
    for (i32 i = 0; i < 1100; ++i) {
        Tick(UpdateActors);
        if (c.frame != last) {
            frames.push_back(c.frame);
            at.push_back(g_clock.stamp200);
        }
        last = c.frame;
    }
    EXPECT_EQ(frames, (std::vector<i32>{1, 2, 3, 0, 1}));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 201);
    EXPECT_EQ(c.animation, 0);
}

// A walk over two cells. The first step leaves pending 254 (more steps
// expected), waits in state 254 for the server's next step, then walks on
// and ends idle at the destination.
TEST_F(ActorsTest, WalkAcrossTwoCellsFrameByFrame) {
    Own(12, 10);
    CharInfo& c = Character(2, 10, 10, 1);
    Command(c, CharCommand::kWalk, 10, 10, 11, 10, 12, 10);
    const std::vector<Row> first = Trace(c, 1);  // the command is taken
    ASSERT_EQ(c.state, S(CharState::kWalk));
    EXPECT_EQ(c.animation, 1 + 7);
    EXPECT_EQ(c.pending, 254);
    EXPECT_EQ(c.direction, 1);
    std::vector<Row> rows = Trace(c, 900);
    // 16 half steps on the 50-ms stamp (every 51 ms): offsets grow by the
    // step (2, -1) 15 times, the frame at every second one, then the snap.
    ASSERT_GE(rows.size(), 17u);
    const i32 w = S(CharState::kWalk);
    const Row want[] = {
        {51, 10, 10, 0, 2, -1, w},    {102, 10, 10, 1, 4, -2, w},   {153, 10, 10, 1, 6, -3, w},
        {204, 10, 10, 2, 8, -4, w},   {255, 10, 10, 2, 10, -5, w},  {306, 10, 10, 3, 12, -6, w},
        {357, 10, 10, 3, 14, -7, w},  {408, 10, 10, 4, 16, -8, w},  {459, 10, 10, 4, 18, -9, w},
        {510, 10, 10, 5, 20, -10, w}, {561, 10, 10, 5, 22, -11, w}, {612, 10, 10, 6, 24, -12, w},
        {663, 10, 10, 6, 26, -13, w}, {714, 10, 10, 7, 28, -14, w}, {765, 10, 10, 7, 30, -15, w},
        {816, 11, 10, 0, 0, 0, 255},  {817, 11, 10, 0, 0, 0, 254},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(rows[i], want[i]) << i;
        EXPECT_NEAR(rows[i].time, want[i].time, 1) << i;
    }
    // One footstep at frame 6, at 80 - d (d = 2 from (10, 10) to (12, 10)).
    EXPECT_EQ(Plays(), (std::vector<Play>{{18, 78}}));

    // The server's next step within 200 ms.
    Command(c, CharCommand::kWalk, 11, 10, 12, 10, 12, 10);
    rows = Trace(c, 900);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (Row{0, 11, 10, 0, 0, 0, 255}));
    EXPECT_EQ(c.tileX, 12);
    EXPECT_EQ(c.state, S(CharState::kIdle));
    EXPECT_EQ(c.animation, 1);  // the idle animation of weapon 1
    EXPECT_EQ(c.pending, 255);
    EXPECT_EQ(Plays(), (std::vector<Play>{{18, 79}}));
}

// A walk that stops short of its destination goes idle 200 ms after its step
// when no further step arrives.
TEST_F(ActorsTest, AWalkWithoutTheNextStepGoesIdle) {
    CharInfo& c = Character(2, 10, 10);
    Command(c, CharCommand::kWalk, 10, 10, 11, 10, 15, 10);
    ASSERT_GT(RunUntil([&] { return c.state == S(CharState::kAwaiting); }), 0);
    const i32 waited = RunUntil([&] { return c.state == S(CharState::kIdle); });
    EXPECT_EQ(waited, 202);  // 200 ms pass, then 255 takes "none"
    EXPECT_EQ(c.pending, 255);
    EXPECT_EQ(c.tileX, 11);
}

// Walk animations of 3 and 0 frames: the frame never leaves the animation
// and the step still ends.
TEST_F(ActorsTest, ShortAndEmptyWalkAnimationsStillArrive) {
    struct Case {
        i32 frames;
        i32 halfSteps;  // 2 per frame
        i32 lastOffX;   // offsets before the snap
    } cases[] = {{3, 6, 10}, {0, 2, 2}, {1, 2, 2}};
    for (const Case& k : cases) {
        SetUp();
        Reshape(1, 7, k.frames);
        CharInfo& c = Character(2, 10, 10);
        Command(c, CharCommand::kWalk, 10, 10, 11, 10, 11, 10);
        Run(1);
        i32 maxFrame = 0, lastOffX = 0, halfSteps = 0;
        i32 mark = c.motionStamp;
        const i32 took = RunUntil([&] {
            if (c.motionStamp != mark) ++halfSteps, mark = c.motionStamp;
            if (c.offX != 0) lastOffX = c.offX;
            maxFrame = std::max(maxFrame, c.frame);
            return c.state == S(CharState::kIdle);
        });
        EXPECT_GT(took, 0) << k.frames;
        EXPECT_EQ(c.tileX, 11) << k.frames;
        EXPECT_EQ(halfSteps, k.halfSteps) << k.frames;
        EXPECT_EQ(lastOffX, k.lastOffX) << k.frames;
        EXPECT_LT(maxFrame, std::max(k.frames, 1)) << k.frames;
        TearDown();
    }
}

// A run step: 8 half steps of the doubled step; a run that goes on starts
// its second step at frame 4; the arrival at the destination ends idle.
TEST_F(ActorsTest, RunArrivesInEightHalfStepsAndCarriesItsFrames) {
    Own(14, 12);
    CharInfo& c = Character(2, 10, 12, 1);
    Command(c, CharCommand::kRun, 10, 12, 11, 12, 12, 12);
    Run(1);
    EXPECT_EQ(c.animation, 1 + 14);
    EXPECT_EQ(c.stepX, 4);  // direction 1: (2, -1) doubled
    EXPECT_EQ(c.stepY, -2);
    const i32 first = RunUntil([&] { return c.tileX == 11; });
    EXPECT_NEAR(first, 8 * 51, 51);
    EXPECT_EQ(c.frame, 4);  // frame 3 becomes 4
    EXPECT_EQ(c.offX, 0);
    EXPECT_EQ(c.state, 255);
    // The footstep of the first step's frame 3 (d = 4 from (10, 12)).
    EXPECT_EQ(Plays(), (std::vector<Play>{{18, 76}}));
    Run(1);  // 255 takes 254: waiting for the next step
    Command(c, CharCommand::kRun, 11, 12, 12, 12, 12, 12);
    std::vector<i32> frames;
    RunUntil([&] {
        if (frames.empty() || frames.back() != c.frame) frames.push_back(c.frame);
        return c.tileX == 12;
    });
    EXPECT_EQ(frames, (std::vector<i32>{4, 5, 6, 7, 0}));
    EXPECT_EQ(c.state, 255);
    EXPECT_EQ(c.animation, 0);
    Run(1);
    EXPECT_EQ(c.state, S(CharState::kIdle));
    EXPECT_EQ(c.animation, 1);
    EXPECT_EQ(Plays(), (std::vector<Play>{{18, 77}}));  // frame 6 of the second step, d = 3
}

// Attacks by weapon type: the animation 2w + 21, the attack sound id w at
// frame 6, an arrow for the bow (2) only.
TEST_F(ActorsTest, AttackAnimationSoundAndArrowByWeaponType) {
    struct Case {
        u8 w;
        i32 animation;
        bool arrow;
    } cases[] = {{0, 21, false}, {2, 25, true}, {5, 31, false}, {6, 33, false}};
    for (const Case& k : cases) {
        SetUp();
        Own(10, 10);
        CharInfo& c = Character(2, 11, 11, k.w);
        c.attackInterval = 100;
        Command(c, CharCommand::kAttack, 11, 11, 12, 12, 11, 11);
        Run(1);
        EXPECT_EQ(c.state, S(CharState::kAttack));
        EXPECT_EQ(c.animation, k.animation);
        EXPECT_EQ(c.direction, 2);
        std::vector<i32> frames;
        const i32 took = RunUntil([&] {
            if (frames.empty() || frames.back() != c.frame) frames.push_back(c.frame);
            return c.state != S(CharState::kAttack);
        });
        EXPECT_EQ(frames, (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 0})) << int(k.w);
        EXPECT_NEAR(took, 8 * 101, 101);
        EXPECT_EQ(c.animation, k.w);
        // d = 1 (the integer part of the square root of 2).
        EXPECT_EQ(Plays(), (std::vector<Play>{{k.w, 97}})) << int(k.w);
        const auto arrows = EffectsOf(EffectKind::kArrow);
        ASSERT_EQ(arrows.size(), k.arrow ? 1u : 0u) << int(k.w);
        if (k.arrow) {
            EXPECT_EQ(arrows[0]->x, 11);
            EXPECT_EQ(arrows[0]->targetX, 12);
            EXPECT_EQ(arrows[0]->targetY, 12);
        }
        TearDown();
    }
}

// A cast: the two glows when it is taken, four frames of 200 ms, then the
// spell and its sound.
TEST_F(ActorsTest, CastSpawnsGlowsThenTheSpellAndItsSound) {
    g_spellDefs[51].targetPattern = 1;
    Own(10, 10);
    CharInfo& c = Character(2, 10, 10);
    c.spell = 51;
    Command(c, CharCommand::kCast, 10, 10, 14, 10, 10, 10);
    Run(1);
    EXPECT_EQ(c.state, S(CharState::kCast));
    EXPECT_EQ(c.animation, 33);
    EXPECT_EQ(c.castFrames, 4);
    EXPECT_EQ(c.direction, 1);  // pattern 1 faces the target
    ASSERT_EQ(EffectsOf(EffectKind::kCasterGlow).size(), 1u);
    ASSERT_EQ(EffectsOf(EffectKind::kCastGlow).size(), 1u);
    EXPECT_EQ(EffectsOf(EffectKind::kCastGlow)[0]->spell, 51);
    EXPECT_TRUE(EffectsOf(EffectKind::kSpell).empty());
    std::vector<i32> frames;
    RunUntil([&] {
        if (frames.empty() || frames.back() != c.frame) frames.push_back(c.frame);
        return c.state != S(CharState::kCast);
    });
    EXPECT_EQ(frames, (std::vector<i32>{0, 1, 2, 3, 0}));
    const auto spells = EffectsOf(EffectKind::kSpell);
    ASSERT_EQ(spells.size(), 1u);
    EXPECT_EQ(spells[0]->targetX, 14);
    EXPECT_EQ(Plays(), (std::vector<Play>{{71 + 1 + 3, 100}}));
}

// Spells of 200 and more have no definition, no effects and no sound.
TEST_F(ActorsTest, CastOfASpellIdPastTheTableDoesNothingVisible) {
    Own(10, 10);
    CharInfo& c = Character(2, 10, 10);
    c.spell = 210;
    Command(c, CharCommand::kCast, 10, 10, 12, 10, 10, 10);
    RunUntil([&] { return c.state == S(CharState::kIdle); });
    EXPECT_EQ(g_effectCount, 0u);
    EXPECT_TRUE(Plays().empty());
}

// Area cast at x = 1: eight spells around the caster; the ones beyond the
// map's left edge are held at column 0, not wrapped to 65,534.
TEST_F(ActorsTest, AreaCastAtTheEdgeKeepsItsTargetsOnTheMap) {
    g_spellDefs[1].targetPattern = 1;
    Own(2, 10);
    CharInfo& c = Character(2, 1, 10);
    c.spell = 1;
    Command(c, CharCommand::kAreaCast, 1, 10, 0, 0, 1, 10);
    Run(1);
    EXPECT_EQ(c.nextX, 1);
    EXPECT_EQ(c.nextY, 10);
    RunUntil([&] { return c.state == S(CharState::kIdle); });
    const auto spells = EffectsOf(EffectKind::kSpell);
    ASSERT_EQ(spells.size(), 8u);
    const i32 want[8][2] = {{4, 7}, {4, 10}, {4, 13}, {1, 13}, {0, 13}, {0, 10}, {0, 7}, {1, 7}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(spells[i]->targetX, want[i][0]) << i;
        EXPECT_EQ(spells[i]->targetY, want[i][1]) << i;
        EXPECT_LE(spells[i]->stepCount, 8) << i;  // a short flight, never minutes
    }
    EXPECT_TRUE(Plays().empty());  // an area cast makes no sound
}

// A hit: the splash and the damage number, four frames of 150 ms with the
// hit sound at frame 2; only the own character's hit clears the move target.
TEST_F(ActorsTest, HitSpawnsSplashAndNumberAndClearsOnlyTheOwnMoveTarget) {
    for (i32 index : {1, 2}) {
        SetUp();
        Own(10, 10);
        g_lastMoveTarget = MoveTarget{20, 21};
        CharInfo& c = index == 1 ? g_characters[1] : Character(2, 12, 10);
        c.classId = 2;
        c.damage = 37;
        Command(c, CharCommand::kHit, c.tileX, c.tileY, 0, 0, 0, 0);
        Run(1);
        EXPECT_EQ(c.state, S(CharState::kHit));
        EXPECT_EQ(c.animation, 35);
        const auto splash = EffectsOf(EffectKind::kHitSplash);
        const auto number = EffectsOf(EffectKind::kDamageNumber);
        ASSERT_EQ(splash.size(), 1u);
        ASSERT_EQ(number.size(), 1u);
        EXPECT_EQ(splash[0]->anim, 0);  // classId << 16 has no low bits: animation 0
        EXPECT_EQ(number[0]->value, 37);
        EXPECT_EQ(g_lastMoveTarget.x, index == 1 ? 0 : 20);
        EXPECT_EQ(g_lastMoveTarget.y, index == 1 ? 0 : 21);
        std::vector<i32> frames;
        const i32 took = RunUntil([&] {
            if (frames.empty() || frames.back() != c.frame) frames.push_back(c.frame);
            return c.state != S(CharState::kHit);
        });
        EXPECT_EQ(frames, (std::vector<i32>{0, 1, 2, 3, 0}));
        EXPECT_NEAR(took, 4 * 151, 151);
        const i32 d = index == 1 ? 0 : 2;
        EXPECT_EQ(Plays(), (std::vector<Play>{{6 + 2, 90 - 2 * d}}));
        TearDown();
    }
}

// Dying (set by the dispatcher), dead, and the return to life of the own
// character: a fade from black and an empty actor grid.
TEST_F(ActorsTest, DeathThenTheOwnCharacterComesBack) {
    CharInfo& me = Own(10, 10);
    me.classId = 3;
    me.state = static_cast<u8>(CharState::kDying);
    me.animation = 35;
    me.frame = 0;
    me.stamp = Now();
    g_map.actorGrid[g_map.CellIndex(10, 10)] = 1;
    g_map.actorGrid[g_map.CellIndex(30, 40)] = 0x20005;
    std::vector<i32> frames;
    RunUntil([&] {
        if (frames.empty() || frames.back() != me.frame) frames.push_back(me.frame);
        return me.state == S(CharState::kDead);
    });
    EXPECT_EQ(frames, (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 3}));
    EXPECT_EQ(Plays(), (std::vector<Play>{{10 + 3, 100}}));
    Run(3000);  // nothing pending: it stays dead
    EXPECT_EQ(me.state, S(CharState::kDead));
    EXPECT_EQ(g_fadeMode.load(), kFadeNone);
    Command(me, CharCommand::kStand, 10, 11, 0, 0, 0, 0);
    Run(1);
    EXPECT_EQ(me.state, 255);
    EXPECT_EQ(g_fadeMode.load(), kFadeFromBlack);
    EXPECT_EQ(g_fadeAlpha.load(), 255);
    EXPECT_EQ(g_map.actorGrid[g_map.CellIndex(10, 10)], 0u);
    EXPECT_EQ(g_map.actorGrid[g_map.CellIndex(30, 40)], 0u);
    Run(1);
    EXPECT_EQ(me.state, S(CharState::kIdle));
    EXPECT_EQ(me.tileY, 11);
}

// Another character coming back does not fade the screen.
TEST_F(ActorsTest, AnotherCharacterComingBackDoesNotFade) {
    Own(10, 10);
    CharInfo& c = Character(2, 12, 12);
    c.state = static_cast<u8>(CharState::kDead);
    Command(c, CharCommand::kStand, 12, 12, 0, 0, 0, 0);
    Run(2);
    EXPECT_EQ(c.state, S(CharState::kIdle));
    EXPECT_EQ(g_fadeMode.load(), kFadeNone);
}

// World sounds play only within 10 cells, louder the nearer.
TEST_F(ActorsTest, SoundsFadeWithDistanceAndStopAtTen) {
    struct Case {
        i32 x, y, volume;  // -1: not heard
    } cases[] = {{10, 10, 90}, {13, 14, 80}, {19, 10, 72}, {17, 17, 72}, {20, 10, -1}, {3, 3, 72}};
    for (const Case& k : cases) {
        SetUp();
        Own(10, 10);
        CharInfo& c = k.x == 10 && k.y == 10 ? g_characters[1] : Character(2, k.x, k.y);
        Command(c, CharCommand::kHit, k.x, k.y, 0, 0, 0, 0);
        RunUntil([&] { return c.state == S(CharState::kIdle); });
        if (k.volume < 0)
            EXPECT_TRUE(Plays().empty()) << k.x << "," << k.y;
        else
            EXPECT_EQ(Plays(), (std::vector<Play>{{6, k.volume}})) << k.x << "," << k.y;
        TearDown();
    }
}

// Pick up and the wait for a next command.
TEST_F(ActorsTest, PickUpPlaysFourFramesAndAwaitFallsBackToIdle) {
    CharInfo& c = Character(2, 10, 10, 3);
    Command(c, CharCommand::kPickUp, 10, 10, 10, 11, 10, 10);
    Run(1);
    EXPECT_EQ(c.state, S(CharState::kPickUp));
    EXPECT_EQ(c.animation, 3 + 44);
    EXPECT_EQ(c.direction, 3);
    const i32 took = RunUntil([&] { return c.state == 255; });
    EXPECT_NEAR(took, 4 * 151, 151);
    Run(1);
    EXPECT_EQ(c.animation, 3);
    c.pending = static_cast<u8>(CharCommand::kAwait);
    Run(2);  // idle hands it to 255, which takes it
    EXPECT_EQ(c.state, S(CharState::kAwaiting));
    EXPECT_EQ(RunUntil([&] { return c.state == 255; }), 201);
}

// Speech bubbles last 15 seconds, also while the clock is still small.
TEST_F(ActorsTest, SpeechBubbleOfACharacterAtNowFiveThousand) {
    SetNow(5000);
    CharInfo& c = Character(2, 10, 10);
    c.active = 0;  // every listed character loses its bubble, active or not
    c.speechShown = 1;
    c.speechTime = 4000;
    Run(1);
    EXPECT_EQ(c.speechShown, 1);
    SetNow(18999);
    Run(1);
    EXPECT_EQ(c.speechShown, 1);  // 15,000 ms after: not yet past
    Run(1);
    EXPECT_EQ(c.speechShown, 0);
}

TEST_F(ActorsTest, InactiveAndUnlistedCharactersAreNotStepped) {
    CharInfo& off = Character(2, 10, 10);
    off.active = 0;
    Command(off, CharCommand::kWalk, 10, 10, 11, 10, 11, 10);
    CharInfo& unlisted = g_characters[3];
    unlisted.active = 1;
    unlisted.state = 255;
    Command(unlisted, CharCommand::kWalk, 10, 10, 11, 10, 11, 10);
    g_visibleChars[g_visibleCharCount++] = 5000;  // past the table: skipped
    Run(100);
    EXPECT_EQ(off.state, 255);
    EXPECT_EQ(unlisted.state, 255);
}

// Monster walk: three frames of twice the doubled step, then the snap.
TEST_F(ActorsTest, MonsterWalksThreeFramesThenSnaps) {
    g_monsterTypes[0] = MonsterType{120, 80};
    MonsterInfo& m = Monster(4, 1, 20, 20);
    Command(m, MonsterCommand::kWalk, 20, 20, 21, 21);
    const std::vector<Row> rows = Trace(m, 400);
    const i32 w = S(MonsterState::kWalk);
    const std::vector<Row> want = {
        {0, 20, 20, 0, 0, 0, w},    {81, 20, 20, 1, 16, 0, w}, {162, 20, 20, 2, 32, 0, w},
        {243, 20, 20, 3, 48, 0, w}, {324, 21, 21, 0, 0, 0, 0},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i], want[i]) << i;
        EXPECT_NEAR(rows[i].time, want[i].time, 2) << i;
    }
    EXPECT_EQ(m.animation, 0);
}

// Type 5 shoots from afar (frames 0..3, an arrow at the end) and strikes
// when adjacent (frames 4..7, no arrow).
TEST_F(ActorsTest, ArcherMonsterShootsFromAfarAndStrikesNearby) {
    struct Case {
        i32 tx;
        std::vector<i32> frames;
        bool arrow;
        std::vector<Play> plays;
    } cases[] = {{22, {0, 1, 2, 3, 0}, true, {{24, 100}}},
                 {21, {4, 5, 6, 7, 0}, false, {{24, 100}}}};
    for (const Case& k : cases) {
        SetUp();
        Own(20, 20);
        MonsterInfo& m = Monster(4, 5, 20, 20);
        Command(m, MonsterCommand::kAttack, 20, 20, k.tx, 20);
        std::vector<i32> frames;
        RunUntil([&] {
            if (m.state == S(MonsterState::kAttack) && (frames.empty() || frames.back() != m.frame))
                frames.push_back(m.frame);
            if (m.state == S(MonsterState::kIdle) && !frames.empty()) frames.push_back(m.frame);
            return m.state == S(MonsterState::kIdle);
        });
        EXPECT_EQ(frames, k.frames) << k.tx;
        EXPECT_EQ(EffectsOf(EffectKind::kArrow).size(), k.arrow ? 1u : 0u) << k.tx;
        EXPECT_EQ(Plays(), k.plays) << k.tx;
        TearDown();
    }
}

// Other types pick the half at random: RandomBelow(4) > 1 the first.
TEST_F(ActorsTest, MonsterAttackHalfFollowsTheRandomNumbers) {
    for (u32 seed = 1; seed < 40; ++seed) {
        SeedRandom(seed);
        const bool first = RandomBelow(4) > 1;
        SeedRandom(seed);
        MonsterInfo& m = Monster(4, 2, 20, 20);
        g_visibleMonsterCount = 1;
        Command(m, MonsterCommand::kAttack, 20, 20, 21, 20);
        m.state = 255;
        Run(1);
        EXPECT_EQ(m.frame, first ? 0 : 4) << seed;
        EXPECT_EQ(m.attackFrames, first ? 3 : 7) << seed;
    }
}

// The second half needs an animation that has it.
TEST_F(ActorsTest, MonsterAttackOfFourFramesStaysWithinThem) {
    Reshape(513, 4, 4);
    MonsterInfo& m = Monster(4, 5, 20, 20);
    Command(m, MonsterCommand::kAttack, 20, 20, 21, 20);
    i32 maxFrame = 0;
    RunUntil([&] {
        maxFrame = std::max(maxFrame, m.frame);
        return m.state == S(MonsterState::kIdle);
    });
    EXPECT_EQ(maxFrame, 3);
}

TEST_F(ActorsTest, MonsterHitSpawnsItsEffectsAndSound) {
    Own(20, 20);
    MonsterInfo& m = Monster(4, 3, 21, 20);
    m.damage = 12;
    Command(m, MonsterCommand::kHit, 21, 20, 0, 0);
    Run(1);
    EXPECT_EQ(m.animation, 6);
    const auto splash = EffectsOf(EffectKind::kHitSplash);
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0]->anim, 2);  // type 3: animation 2
    ASSERT_EQ(EffectsOf(EffectKind::kDamageNumber).size(), 1u);
    EXPECT_EQ(EffectsOf(EffectKind::kDamageNumber)[0]->value, 12);
    RunUntil([&] { return m.state == 255; });
    EXPECT_EQ(m.frame, 3);  // frame and animation stay
    EXPECT_EQ(m.animation, 6);
    Run(1);
    EXPECT_EQ(m.state, S(MonsterState::kIdle));
    EXPECT_EQ(Plays(), (std::vector<Play>{{37 + 2, 88}}));
}

// A monster of type 50 dies: its death sound id (103) lies past the slots
// and plays nothing; 15 seconds later the monster is gone.
TEST_F(ActorsTest, TypeFiftyMonsterDiesSilentlyAndIsRemovedLater) {
    Own(20, 20);
    for (i32 type : {50, 17}) {
        MonsterInfo& m = Monster(type == 50 ? 9 : 8, type, 21, 21);
        Command(m, MonsterCommand::kDie, 21, 21, 0, 0);
    }
    g_monsterHighWater = 10;
    g_map.actorGrid[g_map.CellIndex(21, 21)] = 0x20009;
    MonsterInfo& m = g_monsters[9];
    const i32 died = RunUntil([&] { return m.state == S(MonsterState::kDead); });
    EXPECT_NEAR(died, 8 * 251, 251);
    EXPECT_EQ(m.frame, 3);
    EXPECT_EQ(Plays(), (std::vector<Play>{{54 + 16, 97}}));  // only type 17's
    const i32 gone = RunUntil([&] { return m.active == 0; }, 20000);
    EXPECT_EQ(gone, 15001);
    EXPECT_EQ(g_map.actorGrid[g_map.CellIndex(21, 21)], 0u);
    EXPECT_EQ(m.state, 0);
    EXPECT_EQ(m.pending, 255);
    EXPECT_EQ(g_monsterHighWater, 8u);  // 9 went, then 8 on top of it
}

TEST_F(ActorsTest, MonsterCastSpawnsTheSpellAtFrameSix) {
    Own(20, 20);
    g_spellDefs[100].targetPattern = 3;
    MonsterInfo& m = Monster(4, 2, 20, 22);
    m.spell = 100;
    Command(m, MonsterCommand::kCast, 20, 22, 20, 25);
    Run(1);
    EXPECT_EQ(m.state, S(MonsterState::kCast));
    EXPECT_EQ(m.frame, 4);
    EXPECT_EQ(EffectsOf(EffectKind::kCasterGlow).size(), 1u);
    std::vector<i32> frames;
    RunUntil([&] {
        if (frames.empty() || frames.back() != m.frame) frames.push_back(m.frame);
        return m.state == S(MonsterState::kIdle);
    });
    EXPECT_EQ(frames, (std::vector<i32>{4, 5, 6, 7, 0}));
    EXPECT_EQ(EffectsOf(EffectKind::kSpell).size(), 1u);
    EXPECT_EQ(Plays(), (std::vector<Play>{{71 + 6, 94}}));
}

TEST_F(ActorsTest, MonsterAwaitWaitsForTheNextCommand) {
    MonsterInfo& m = Monster(4, 1, 20, 20);
    m.pending = static_cast<u8>(MonsterCommand::kAwait);
    Run(1);
    EXPECT_EQ(m.state, S(MonsterState::kAwaiting));
    EXPECT_EQ(RunUntil([&] { return m.state == 255; }), 201);
    EXPECT_EQ(m.pending, 255);
}

// NPCs idle on their own every 300 ms; now and then the second variant.
TEST_F(ActorsTest, NpcIdlesThroughItsVariants) {
    NpcInfo& n = g_npcs[1];
    n.active = 1;
    n.spriteSet = 257;
    n.stamp = Now();
    std::vector<i32> frames;
    std::vector<i32> variants;
    SeedRandom(7);
    for (i32 i = 0; i < 301 * 1000; ++i) {
        Tick(UpdateActors);
        if (frames.empty() || frames.back() != n.frame) {
            frames.push_back(n.frame);
            variants.push_back(n.variant);
        }
    }
    bool sawSecond = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GE(frames[i], variants[i] * 4);
        EXPECT_LE(frames[i], variants[i] * 4 + 3);
        sawSecond = sawSecond || variants[i] == 1;
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_LT(n.direction, 7);
}

TEST_F(ActorsTest, NpcWithoutASecondVariantStaysInTheFirst) {
    Reshape(257, 0, 4);
    NpcInfo& n = g_npcs[2];
    n.active = 1;
    n.spriteSet = 257;
    i32 maxFrame = 0;
    for (i32 i = 0; i < 301 * 300; ++i) {
        Tick(UpdateActors);
        maxFrame = std::max(maxFrame, n.frame);
    }
    EXPECT_EQ(maxFrame, 3);
}

TEST_F(ActorsTest, NpcSpeechLastsThirtySeconds) {
    SetNow(5000);
    NpcInfo& n = g_npcs[3];
    n.speechShown = 1;
    n.speechTime = 5000;
    Run(30000);
    EXPECT_EQ(n.speechShown, 1);
    Run(1);
    EXPECT_EQ(n.speechShown, 0);
}

}  // namespace
