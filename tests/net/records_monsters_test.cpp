// Monster records: bytes in, monster fields out.
#include <gtest/gtest.h>

#include "core/game_clock.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "tests/net/record_scene.h"

using namespace scene;

namespace {

// The monster tests turn on one distinction: a record for an idle or new monster takes effect at
// once and leaves pending at 255, while one for a busy monster is stored in the cmd fields with
// its own pending code.
class Monsters : public RecordTest {};

// Read-only access for the expectations; tests that prepare a monster write to g_monsters
// directly.
const MonsterInfo& M(int i) {
    return g_monsters[i];
}

TEST_F(Monsters, ComesIntoViewWithOneRightMarker) {
    struct Case {
        int marker1, marker2;
        bool applied;
    };
    // One marker of 0xFE is enough, in either position; the record is refused when neither has it.
    const Case cases[] = {{0xFE, 0xFE, true}, {0xFE, 0, true}, {0, 0xFE, true}, {1, 2, false}};
    for (const Case& c : cases) {
        SetUp();
        // The own_vitals record behind it shows that the walk finds the next record even when the
        // monster record changes nothing.
        const WalkResult w = Apply(Body({Rec("monster_appears", {{"index", 9},
                                                                 {"marker1", c.marker1},
                                                                 {"x", 20},
                                                                 {"y", 21},
                                                                 {"type", 3},
                                                                 {"marker2", c.marker2}}),
                                         Rec("own_vitals", {{"hp", 5}})}));
        // The count is 2 for the refused markers as well, so it tells that a record was walked
        // over, not that it changed a monster.
        EXPECT_EQ(w.applied, 2u);  // the next record, 10 bytes later, is applied
        EXPECT_EQ(g_hp, 5);
        EXPECT_EQ(M(9).active, c.applied ? 1 : 0) << c.marker1 << " " << c.marker2;
        if (!c.applied) continue;
        EXPECT_EQ(M(9).tileX, 20);
        EXPECT_EQ(M(9).tileY, 21);
        EXPECT_EQ(M(9).state, 255);
        EXPECT_EQ(M(9).pending, 1);
        // The sprite set is 512 plus the type: type 3 gives 515, and the tests below get 518 for
        // type 6 and 519 for type 7.
        EXPECT_EQ(M(9).spriteSet, 515);
        // The high-water value is one past the highest index in use, so index 9 gives 10.
        EXPECT_EQ(g_monsterHighWater, 10u);
    }
}

TEST_F(Monsters, WalkDestinationIsTheCurrentNextCellOfAnActiveMonster) {
    g_monsters[9].active = 1;
    // The next cell is set to values that do not occur in the record, so the check can tell which
    // of the two the destination was taken from.
    g_monsters[9].nextX = 40;
    g_monsters[9].nextY = 41;
    // Three cases in one body: monster 9 is already active, monster 10 is new, and monster 11
    // comes with a marker that is not accepted.
    Apply(Body({Rec("monster_walks", {{"index", 9},
                                      {"x1", 20},
                                      {"y1", 21},
                                      {"x2", 21},
                                      {"y2", 22},
                                      {"marker", 0x9A},
                                      {"type", 3}}),
                Rec("monster_walks", {{"index", 10},
                                      {"x1", 20},
                                      {"y1", 21},
                                      {"x2", 21},
                                      {"y2", 22},
                                      {"marker", 0x9A},
                                      {"type", 4},
                                      {"status", 2}}),
                Rec("monster_walks", {{"index", 11},
                                      {"x1", 20},
                                      {"y1", 21},
                                      {"x2", 21},
                                      {"y2", 22},
                                      {"marker", 0x12},
                                      {"type", 4}})}));
    // The destination is the old next cell (40, 41), while the step from the record, (20, 21) to
    // (21, 22), waits in the cmd fields until the pending walk is taken up.
    EXPECT_EQ(M(9).destX, 40);
    EXPECT_EQ(M(9).destY, 41);
    EXPECT_EQ(M(9).cmdX, 20);
    EXPECT_EQ(M(9).cmdTargetY, 22);
    EXPECT_EQ(M(9).pending, 2);
    EXPECT_EQ(M(9).state, 255);
    // A new one is placed on its step.
    EXPECT_EQ(M(10).tileX, 20);
    EXPECT_EQ(M(10).nextY, 22);
    // For a new monster there is no earlier next cell to keep, so the destination is the end of
    // the step.
    EXPECT_EQ(M(10).destX, 21);
    EXPECT_EQ(M(10).state, 1);
    EXPECT_EQ(M(10).animation, 2);
    EXPECT_EQ(M(10).status, 2);
    EXPECT_EQ(M(10).pending, 255);
    EXPECT_EQ(M(10).stamp, g_clock.now);
    EXPECT_EQ(M(11).active, 0);  // other markers: skipped
    // 11 is one past monster 10; the skipped record for index 11 must not raise it to 12.
    EXPECT_EQ(g_monsterHighWater, 11u);
}

TEST_F(Monsters, AttackFrames) {
    struct Case {
        int type, x2;
        u32 seed;
        int frame, attackFrames;
    };
    // Type 5 by distance; others by chance (RandomBelow(4) > 1 gives the
    // short attack).
    SeedRandom(1);
    // Draws the value that the record code will get from the same seed, so the third case can
    // state its expected result without fixing the generator's output. A draw of 2 or 3 gives
    // frame 0 and attackFrames 3; 0 or 1 gives 4 and 7.
    const int r1 = RandomBelow(4);
    // Type 5 attacks from x 20: a target at 21 is one cell away and gives 4 and 7, a target at 22
    // is two cells away and gives 0 and 3. The third case has the longer distance but another
    // type, so the draw decides.
    const Case cases[] = {
        {5, 21, 1, 4, 7},
        {5, 22, 1, 0, 3},
        {3, 22, 1, r1 > 1 ? 0 : 4, r1 > 1 ? 3 : 7},
    };
    for (const Case& c : cases) {
        SetUp();
        // Seeded after SetUp and right before the record, so that the first draw made while
        // applying it equals r1. A further draw in between would break the third case.
        SeedRandom(c.seed);
        Apply(Rec("monster_attacks", {{"index", 9},
                                      {"x1", 20},
                                      {"y1", 21},
                                      {"x2", c.x2},
                                      {"y2", 21},
                                      {"type", c.type},
                                      {"status", 1}}));
        EXPECT_EQ(M(9).frame, c.frame) << c.type << " " << c.x2;
        EXPECT_EQ(M(9).attackFrames, c.attackFrames) << c.type << " " << c.x2;
        EXPECT_EQ(M(9).state, 2);
        EXPECT_EQ(M(9).animation, 4);
        EXPECT_EQ(M(9).tileX, 20);
        EXPECT_EQ(M(9).nextX, c.x2);
        // 255 means that no command is waiting: the attack has started at once.
        EXPECT_EQ(M(9).pending, 255);
    }
}

TEST_F(Monsters, ABusyMonsterOnlyQueuesAttacksHitsAndCasts) {
    // The three records share one rule, so the same starting monster and the same checks serve for
    // each.
    for (const char* record : {"monster_attacks", "monster_hit", "monster_casts"}) {
        SetUp();
        MonsterInfo& m = g_monsters[9];
        m.active = 1;
        // Active with state 1 makes the monster busy. The tile and frame get values that differ
        // from the record's, so an overwrite would show.
        m.state = 1;
        m.tileX = 3;
        m.frame = 2;
        // The list joins the fields of three record kinds: a hit names its cell x and y, an attack
        // or a cast uses x1 to y2. RecSome is used because no single record has them all.
        Apply(RecSome(record, {{"index", 9},
                               {"x", 20},
                               {"y", 21},
                               {"x1", 20},
                               {"y1", 21},
                               {"x2", 22},
                               {"y2", 21},
                               {"type", 6},
                               {"spell", 60},
                               {"damage", 17}}));
        EXPECT_EQ(m.state, 1) << record;
        EXPECT_EQ(m.tileX, 3) << record;
        EXPECT_EQ(m.frame, 2) << record;
        EXPECT_EQ(m.cmdX, 20) << record;
        // Type and sprite set change at once even for a busy monster; state, tile and frame wait.
        EXPECT_EQ(m.type, 6) << record;
        EXPECT_EQ(m.spriteSet, 518) << record;
        EXPECT_NE(m.pending, 255) << record;
    }
    // The loop ends with monster_casts, so these two checks see what that record left: its pending
    // code 32 and spell 60.
    EXPECT_EQ(g_monsters[9].pending, 32);
    EXPECT_EQ(g_monsters[9].spell, 60);
}

TEST_F(Monsters, DiesIsHitCastsAndRespawns) {
    // None of the three monsters is made active first, so each record sets state and position
    // directly instead of queueing.
    Apply(Body({Rec("monster_dies",
                    {{"index", 9}, {"x", 4}, {"y", 5}, {"type", 2}, {"status", 3}, {"damage", 70}}),
                Rec("monster_hit", {{"index", 10}, {"x", 6}, {"y", 7}, {"type", 2}, {"damage", 8}}),
                Rec("monster_casts", {{"index", 11},
                                      {"x1", 6},
                                      {"y1", 7},
                                      {"x2", 8},
                                      {"y2", 9},
                                      {"type", 2},
                                      {"spell", 3}})}));
    EXPECT_EQ(M(9).state, 4);
    EXPECT_EQ(M(9).animation, 8);
    EXPECT_EQ(M(9).status, 3);
    EXPECT_EQ(M(9).damage, 70);
    EXPECT_EQ(M(10).state, 5);
    EXPECT_EQ(M(10).animation, 6);
    EXPECT_EQ(M(10).tileY, 7);
    EXPECT_EQ(M(10).pending, 255);
    EXPECT_EQ(M(11).state, 22);
    EXPECT_EQ(M(11).attackFrames, 7);
    EXPECT_EQ(M(11).tileX, 6);
    EXPECT_EQ(M(11).nextY, 9);
    // One past index 11, the highest of the three.
    EXPECT_EQ(g_monsterHighWater, 12u);

    // Leftovers from an earlier life of the monster, which the respawn must not keep.
    g_monsters[12].status = 3;
    g_monsters[12].pending = 5;
    Apply(Rec("monster_respawns", {{"type", 7}, {"index", 12}, {"x", 30}, {"y", 31}}));
    EXPECT_EQ(M(12).status, 1);  // reset first
    EXPECT_EQ(M(12).pending, 255);
    EXPECT_EQ(M(12).type, 7);
    EXPECT_EQ(M(12).spriteSet, 519);
    EXPECT_EQ(M(12).tileX, 30);
    EXPECT_EQ(M(12).active, 1);
    EXPECT_EQ(g_monsterHighWater, 13u);
}

TEST_F(Monsters, TheLastIndexRaisesTheHighWaterCountAndOneMoreIsSkipped) {
    // No marker is given and the record still has to apply, so Rec fills in an accepted one by
    // itself.
    Apply(Rec("monster_appears", {{"index", 4999}, {"x", 1}, {"y", 1}, {"type", 1}}));
    // 4999 + 1 = 5000, the largest count an accepted index can produce.
    EXPECT_EQ(g_monsterHighWater, 5000u);
    EXPECT_EQ(M(4999).active, 1);
    SetUp();
    const StateSnapshot before;
    Apply(Rec("monster_appears", {{"index", 5000}, {"x", 1}, {"y", 1}, {"type", 1}}));
    EXPECT_TRUE(StateSnapshot() == before);
}

TEST_F(Monsters, ARecordWithABadValueIsSkippedWhole) {
    struct Case {
        const char* record;
        const char* field;
        int bad;
    };
    // The rows sit mostly just outside a limit: types 0 and 51, coordinate 64, index 5000 and
    // spell 200. Type -3 and index 65535 cover a negative number and the largest 16-bit one.
    const Case cases[] = {
        {"monster_appears", "type", 0},   {"monster_appears", "type", 51},
        {"monster_appears", "type", -3},  {"monster_appears", "x", 64},
        {"monster_walks", "index", 5000}, {"monster_walks", "y2", 64},
        {"monster_attacks", "type", 0},   {"monster_attacks", "x2", 64},
        {"monster_dies", "type", 99},     {"monster_dies", "y", 64},
        {"monster_hit", "index", 65535},  {"monster_hit", "type", 0},
        {"monster_casts", "spell", 200},  {"monster_casts", "type", 51},
        {"monster_respawns", "type", 0},  {"monster_respawns", "x", 100},
    };
    for (const Case& c : cases) {
        SetUp();
        const StateSnapshot before;
        // The bad pair comes last so that it replaces the good value of the same name; the other
        // fields stay valid, leaving one reason to skip the record.
        Apply(RecSome(c.record, {{"index", 9},
                                 {"x", 10},
                                 {"y", 10},
                                 {"x1", 10},
                                 {"y1", 10},
                                 {"x2", 11},
                                 {"y2", 10},
                                 {"type", 3},
                                 {"spell", 1},
                                 {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.record << "." << c.field << "=" << c.bad;
    }
}

}  // namespace
