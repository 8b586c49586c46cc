// Effects on the virtual clock with seeded random numbers: creation by kind,
// the flight of arrows and spells, the life of every kind, ground marks and
// the fall of a dropped item.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/defs.h"
#include "core/editcfg.h"
#include "display/darken.h"
#include "display/display_setup.h"
#include "display/light.h"
#include "platform/image.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "tests/world/sim_fixture.h"
#include "world/map_files.h"
#include "world/map_setup.h"

namespace {

// The effect kinds by their numbers, as the server's records and the state
// machine number them (a number that names no kind goes on as its 16 bits).
void SpawnEffect(int kind, int x, int y, int targetX, int targetY, int value) {
    ::SpawnEffect(static_cast<EffectKind>(static_cast<u16>(kind)), x, y, targetX, targetY, value);
}

class EffectsTest : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        Animations(kHitSplashSet, 4, 6, 1);
        Animations(kGroundMarkSet, 4, 4, 1);
        Animations(kSpellSetBase + 0, 3, 10, 1);  // spell 1: 4 flight frames, 6 more
        Animations(kSpellSetBase + 1, 2, 9, 1);
        Animations(kSpellSetBase + 2, 1, 8, 1);
        Animations(kCastGlowSet, 4, 6, 1);
        Animations(kCasterGlowSet, 4, 8, 1);
        Animations(kSpellGlowSet, 4, 4, 1);
        Animations(kArrowSet, 1, 16, 1);
        Animations(kGroundItemSet, 16, 4, 1);
        Animations(kOneShotSet, 7, 8, 1);
        g_spellDefs[1].targetPattern = 1;
        g_spellDefs[2].targetPattern = 3;
        g_spellDefs[50].targetPattern = 2;
        g_spellDefs[51].targetPattern = 1;
        g_spellDefs[52].targetPattern = 1;
    }

    static void Run(i32 ms) {
        for (i32 i = 0; i < ms; ++i) Tick(UpdateEffects);
    }
    template <typename Fn>
    static i32 RunUntil(Fn done, i32 limit = 100000) {
        for (i32 i = 1; i <= limit; ++i) {
            Tick(UpdateEffects);
            if (done()) return i;
        }
        return -1;
    }
    // A seed after which `draws` holds for the next random numbers.
    static u32 SeedWhere(const std::function<bool()>& draws) {
        for (u32 seed = 1; seed < 100000; ++seed) {
            SeedRandom(seed);
            if (draws()) {
                SeedRandom(seed);
                return seed;
            }
        }
        ADD_FAILURE() << "no seed";
        return 0;
    }
    static u16& Mark(i32 x, i32 y) { return g_map.groundMarkGrid[g_map.CellIndex(x, y)]; }
    // A mark of animation `anim` made on the neighbour (x + 1, y).
    static void MarkRightOf(i32 x, i32 y, i32 anim) {
        SeedWhere([] { return RandomBelow(8) == 1; });
        SpawnEffect(1, x, y, 0, 0, anim);
    }
};

TEST_F(EffectsTest, AFullTableTakesNothingMore) {
    for (EffectInfo& e : g_effects) e.inUse = 1;
    g_effectCount = 1000;
    for (int kind : {0, 1, 9, 10, 200, 254, 255, 256}) SpawnEffect(kind, 10, 10, 12, 12, 1);
    for (const EffectInfo& e : g_effects) EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(g_effectCount, 1000u);
    EXPECT_EQ(Mark(11, 10) | Mark(9, 10) | Mark(10, 11), 0);
    // Freed in the middle: the lowest free slot is taken, the count stays.
    g_effects[500].inUse = 0;
    SpawnEffect(10, 10, 10, 0, 0, 77);
    EXPECT_EQ(g_effects[500].inUse, 1);
    EXPECT_EQ(g_effects[500].value, 77);
    EXPECT_EQ(g_effectCount, 1000u);
}

TEST_F(EffectsTest, FreeSlotSearchRaisesTheCountOnlyAtTheTop) {
    EXPECT_EQ(FindFreeEffectSlot(), 0);
    EXPECT_EQ(g_effectCount, 1u);
    g_effects[0].inUse = 1;
    g_effects[1].inUse = 1;
    EXPECT_EQ(FindFreeEffectSlot(), 2);
    EXPECT_EQ(g_effectCount, 3u);
    g_effects[0].inUse = 0;
    EXPECT_EQ(FindFreeEffectSlot(), 0);
    EXPECT_EQ(g_effectCount, 3u);
}

TEST_F(EffectsTest, UnknownKindsDoNothing) {
    for (int kind : {2, 8, 11, 199, 201, 253, 257, -1}) SpawnEffect(kind, 10, 10, 0, 0, 0);
    EXPECT_EQ(g_effectCount, 0u);
    SpawnEffect(65536 + 10, 10, 10, 0, 0, 5);  // the kind is taken as 16 bits
    EXPECT_EQ(EffectsOf(EffectKind::kDamageNumber).size(), 1u);
}

// An arrow from (10, 10) to (13, 13) flies straight right in 6 steps of 32
// pixels, 32 pixels above the cells, one step per 20 ms.
TEST_F(EffectsTest, ArrowFliesRightInSixSteps) {
    SpawnEffect(9, 10, 10, 13, 13, 0);
    const EffectInfo& e = g_effects[0];
    EXPECT_EQ(e.direction16, 4);
    EXPECT_EQ(e.frame, 4);
    EXPECT_EQ(e.stepCount, 6);
    EXPECT_EQ(e.stepDX, 32.0);
    EXPECT_EQ(e.stepDY, 0.0);
    EXPECT_EQ(e.pixelX, 640.0);
    EXPECT_EQ(e.pixelY, 1024.0 - 32);
    std::vector<double> xs;
    const i32 took = RunUntil([&] {
        if (xs.empty() || xs.back() != e.pixelX) xs.push_back(e.pixelX);
        return e.inUse == 0;
    });
    EXPECT_EQ(xs, (std::vector<double>{640, 672, 704, 736, 768, 800, 832}));
    EXPECT_EQ(took, 7 * 21);
    EXPECT_EQ(g_effectCount, 1u);  // a freed arrow leaves the count
}

TEST_F(EffectsTest, FlightDirectionsInSixteenSectors) {
    struct Case {
        i32 tx, ty;
        i32 direction, steps;
        double dx, dy;
    } cases[] = {
        {13, 13, 4, 6, 32, 0},                 // right
        {11, 9, 0, 2, 0, -16},                 // up
        {9, 11, 8, 2, 0, 16},                  // down
        {7, 7, 12, 6, -32, 0},                 // left
        {11, 10, 3, 1, 32, -16},               // up-right along the cell axis
        {10, 11, 5, 1, 32, 16},                // down-right
        {9, 10, 11, 1, -32, 16},               // down-left
        {10, 9, 13, 1, -32, -16},              // up-left
        {11, 8, 15, 3, -16.0 * 32 / 48, -16},  // steeply up, a little left
        {10, 10, 0, 0, 0, 0},                  // no distance
    };
    for (const Case& c : cases) {
        SpawnEffect(9, 10, 10, c.tx, c.ty, 0);
        const EffectInfo& e = g_effects[g_effectCount - 1];
        EXPECT_EQ(e.direction16, c.direction) << c.tx << "," << c.ty;
        EXPECT_EQ(e.stepCount, c.steps) << c.tx << "," << c.ty;
        EXPECT_DOUBLE_EQ(e.stepDX, c.dx) << c.tx << "," << c.ty;
        EXPECT_DOUBLE_EQ(e.stepDY, c.dy) << c.tx << "," << c.ty;
    }
}

// Hit splashes: the animation from the value, a frame per 50 ms, then freed
// at the top; one time in three a mark on a neighbouring cell.
TEST_F(EffectsTest, HitSplashPlaysAndSometimesLeavesAMark) {
    struct Case {
        int value;
        u16 anim;
    } anims[] = {{(2 << 16) + 2, 1}, {3 << 16, 0}, {(4 << 16) + 1, 3}, {2, 0xFFFF}};
    for (const Case& c : anims) {
        SpawnEffect(0, 10, 10, 0, 0, c.value);
        EXPECT_EQ(g_effects[g_effectCount - 1].anim, c.anim) << std::hex << c.value;
    }
    ResetRecordTables();
    g_map.ClearLayers();

    SeedWhere([] { return RandomBelow(3) == 1 && RandomBelow(8) == 1; });
    SpawnEffect(0, 10, 10, 0, 0, (3 << 16) + 2);  // type 3: animation 2
    const EffectInfo& e = g_effects[0];
    const i32 took = RunUntil([&] { return e.inUse == 0 || e.kind != 0; });
    EXPECT_EQ(took, 6 * 51);
    // The mark took slot 1, so the splash was not the top slot.
    EXPECT_EQ(Mark(11, 10), 2 * 256);
    const auto marks = EffectsOf(EffectKind::kGroundMark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->anim, 2);
    EXPECT_EQ(g_effectCount, 2u);

    ResetRecordTables();
    g_map.ClearLayers();
    SeedWhere([] { return RandomBelow(3) != 1; });
    SpawnEffect(0, 10, 10, 0, 0, (3 << 16) + 2);
    Run(6 * 51);
    EXPECT_EQ(g_effects[0].inUse, 0);
    EXPECT_EQ(g_effectCount, 0u);  // freed at the top
    EXPECT_TRUE(EffectsOf(EffectKind::kGroundMark).empty());
}

// Marks stack up to three of one kind, never land on an object or off the
// map, and go 40 seconds after the first was made.
TEST_F(EffectsTest, GroundMarksStackAndExpire) {
    MarkRightOf(10, 10, 2);
    EXPECT_EQ(Mark(11, 10), 0x200);
    const i32 made = Now();
    for (int i = 0; i < 5; ++i) {
        Run(1000);
        MarkRightOf(10, 10, 2);
    }
    EXPECT_EQ(Mark(11, 10), 0x203);
    MarkRightOf(10, 10, 3);  // another kind changes nothing
    EXPECT_EQ(Mark(11, 10), 0x203);
    EXPECT_EQ(EffectsOf(EffectKind::kGroundMark).size(), 1u);

    g_map.objectLayer[g_map.CellIndex(21, 10)] = 0x01000301;
    MarkRightOf(20, 10, 2);
    EXPECT_EQ(Mark(21, 10), 0);
    MarkRightOf(63, 10, 2);  // (64, 10) is off the map
    EXPECT_EQ(EffectsOf(EffectKind::kGroundMark).size(), 1u);

    RunUntil([&] { return Mark(11, 10) == 0; });
    EXPECT_EQ(Now() - made, 40001);
    EXPECT_TRUE(EffectsOf(EffectKind::kGroundMark).empty());
}

// An animation-0 mark is stored as 0, so a later mark may be made on its
// cell; when the first expires it leaves the later one in place.
TEST_F(EffectsTest, AnimationZeroSplashTwiceOnOneCell) {
    for (int round = 0; round < 2; ++round) {
        SeedWhere([] { return RandomBelow(3) == 1 && RandomBelow(8) == 1; });
        SpawnEffect(0, 10, 10, 0, 0, 1 << 16);  // a character's splash: animation 0
        RunUntil([] { return EffectsOf(EffectKind::kHitSplash).empty(); });
    }
    EXPECT_EQ(EffectsOf(EffectKind::kGroundMark).size(), 2u);  // 0 reads as no mark
    EXPECT_EQ(Mark(11, 10), 0);
    Run(10000);
    MarkRightOf(10, 10, 1);
    EXPECT_EQ(Mark(11, 10), 0x100);
    RunUntil([] { return EffectsOf(EffectKind::kGroundMark).size() == 1; });
    EXPECT_EQ(Mark(11, 10), 0x100);  // the animation-0 marks went, this one stays
    RunUntil([] { return EffectsOf(EffectKind::kGroundMark).empty(); });
    EXPECT_EQ(Mark(11, 10), 0);
}

// A damage number rises for 10 steps of 60 ms and goes at the 11th.
TEST_F(EffectsTest, DamageNumberLivesElevenSteps) {
    SpawnEffect(10, 10, 10, 0, 0, 42);
    const EffectInfo& e = g_effects[0];
    EXPECT_EQ(e.value, 42);
    EXPECT_EQ(e.stepCount, 10);
    EXPECT_EQ(RunUntil([&] { return e.stepIndex == 10; }), 10 * 61);
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(RunUntil([&] { return e.inUse == 0; }), 61);
    EXPECT_EQ(g_effectCount, 1u);
}

TEST_F(EffectsTest, OneShotAndCastGlowsPlayOnceAndFreeTheTop) {
    struct Case {
        int kind, value;
        u16 set, anim;
        i32 ms;  // frame count x (interval + 1)
    } cases[] = {
        {200, 0x30004, kOneShotSet, 4, 8 * 101},
        {254, 151, kCasterGlowSet, 3, 8 * 101},
        {255, 60, kCastGlowSet, 1, 6 * 51},
    };
    for (const Case& c : cases) {
        SetUp();
        SpawnEffect(c.kind, 10, 10, 11, 12, c.value);
        const EffectInfo& e = g_effects[0];
        EXPECT_EQ(e.spriteSet, c.set) << c.kind;
        EXPECT_EQ(e.anim, c.anim) << c.kind;
        EXPECT_EQ(e.targetX, 11) << c.kind;
        EXPECT_EQ(e.targetY, 12) << c.kind;
        EXPECT_EQ(RunUntil([&] { return e.inUse == 0; }), c.ms) << c.kind;
        EXPECT_EQ(g_effectCount, 0u) << c.kind;
        TearDown();
    }
}

TEST_F(EffectsTest, SpellKindsSkipIdsOfTwoHundredAndMore) {
    for (int kind : {254, 255, 256})
        for (int spell : {200, 255, -1, 1000}) SpawnEffect(kind, 10, 10, 12, 12, spell);
    EXPECT_EQ(g_effectCount, 0u);
    SpawnEffect(256, 10, 10, 12, 12, 199);
    EXPECT_EQ(g_effectCount, 1u);
}

// Pattern 2 bursts on the target cell: its light swells past 70 and fades,
// its glow climbs to 3 and then alternates.
TEST_F(EffectsTest, SpellOfPatternTwoBurstsOnTheTarget) {
    SpawnEffect(256, 10, 10, 14, 12, 50);
    const EffectInfo& e = g_effects[0];
    EXPECT_EQ(e.x, 14);
    EXPECT_EQ(e.y, 12);
    EXPECT_EQ(e.phase, 0);
    EXPECT_EQ(e.spriteSet, kSpellSetBase + 1);
    EXPECT_EQ(e.anim, 0);
    EXPECT_EQ(e.glowSet, kSpellGlowSet);
    EXPECT_EQ(e.glowAnim, 1);
    std::vector<int> light, glow;
    RunUntil([&] {
        if (light.empty() || light.back() != e.lightSize || glow.back() != e.glowFrame) {
            light.push_back(e.lightSize);
            glow.push_back(e.glowFrame);
        }
        return e.inUse == 0;
    });
    EXPECT_EQ(light, (std::vector<int>{50, 60, 70, 80, 70, 60, 50, 40, 30, 20}));
    EXPECT_EQ(glow, (std::vector<int>{0, 1, 2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(g_effectCount, 0u);
}

// Pattern 1 flies to the target looping its first flight frames, then plays
// the rest of its animation where it landed.
TEST_F(EffectsTest, ProjectileFliesThenPlaysTheRest) {
    SpawnEffect(256, 10, 10, 13, 13, 1);
    const EffectInfo& e = g_effects[0];
    EXPECT_EQ(e.phase, 1);
    EXPECT_EQ(e.flightFrames, 4);
    EXPECT_EQ(e.lightSize, 30);
    EXPECT_EQ(e.stepCount, 6);
    EXPECT_EQ(e.pixelY, 1024.0 - 32);
    std::vector<int> frames;
    double lastX = e.pixelX;
    bool moved = false;
    RunUntil([&] {
        if (frames.empty() || frames.back() != e.frame) frames.push_back(e.frame);
        moved = moved || e.pixelX != lastX;
        return e.landed == 1;
    });
    EXPECT_TRUE(moved);
    EXPECT_EQ(e.pixelX, 640.0 + 6 * 32);
    EXPECT_EQ(e.frame, 4);  // landed at the 7th step (147 ms): the rest starts at frame 4
    EXPECT_EQ(e.flightFrames, 10);
    EXPECT_EQ(e.lightSize, 40);
    frames.clear();
    RunUntil([&] {
        if (frames.empty() || frames.back() != e.frame) frames.push_back(e.frame);
        return e.inUse == 0;
    });
    EXPECT_EQ(frames, (std::vector<int>{4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(g_effectCount, 1u);  // a landed projectile leaves the count
}

// In light mode a flying spell brings its light along: one light of owner
// 0, 16 pixels below the spell's point, growing by 10 with every frame and
// starting again at 50 once it would pass 80, over a flight of many loops
// of its four flight frames.
TEST_F(EffectsTest, AFlyingSpellsLightGrowsToEightyThenStartsAgainAtFifty) {
    std::vector<u16> screen(640 * 480, 0);
    g_workPixels = screen.data();
    g_workPitchPixels = 640;
    g_map.lightsOn = 1;
    g_cameraX = 600;
    g_cameraY = 900;
    SpawnEffect(256, 10, 10, 30, 30, 1);  // 40 steps straight right
    const EffectInfo& e = g_effects[0];
    ASSERT_EQ(e.stepCount, 40);
    struct Seen {
        i32 frame, size;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    RunUntil([&] {
        if (e.landed) return true;
        if (!seen.empty() && seen.back() == Seen{e.frame, e.lightSize}) return false;
        seen.push_back({e.frame, e.lightSize});
        for (LightSource& l : g_lightSources) l = LightSource{};
        DrawEffects();
        i32 lights = 0;
        for (const LightSource& l : g_lightSources) lights += l.inUse;
        EXPECT_EQ(lights, 1);
        const LightSource& l = g_lightSources[0];
        EXPECT_EQ(l.owner, 0);
        EXPECT_EQ(l.size, e.lightSize);
        EXPECT_EQ(l.x, static_cast<i32>(e.pixelX) - 600);
        EXPECT_EQ(l.y, static_cast<i32>(e.pixelY) - 900 + 16);
        EXPECT_EQ(l.colour, 0x5800);
        EXPECT_EQ(l.mode, 0);
        return false;
    });
    // Created at 30 (spell 1); 861 ms of flight hold eight frame steps.
    EXPECT_EQ(
        seen,
        (std::vector<Seen>{
            {0, 30}, {1, 40}, {2, 50}, {3, 60}, {0, 70}, {1, 80}, {2, 50}, {3, 60}, {0, 70}}));
    EXPECT_EQ(e.lightSize, 40);  // landed
    g_workPixels = nullptr;
    g_workPitchPixels = 0;
    g_map.lightsOn = 0;
    g_cameraX = g_cameraY = 0;
}

// Every projectile gets its own flight frames, never the previous
// occupant's; one whose flight frames are its whole animation keeps looping
// until it lands.
TEST_F(EffectsTest, FlightFramesAreSetForEverySpell) {
    g_effects[0].flightFrames = 99;
    SpawnEffect(256, 10, 10, 20, 20, 51);
    EXPECT_EQ(g_effects[0].flightFrames, 4);
    Reshape(kSpellSetBase + 1, 1, 3, 1);
    SpawnEffect(256, 10, 10, 20, 20, 51);
    const EffectInfo& e = g_effects[1];
    EXPECT_EQ(e.flightFrames, 3);
    RunUntil([&] { return e.landed == 1 || e.inUse == 0; });
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(e.pixelX, 640.0 + 20 * 32);
}

// The facing offset of a spell stays within its animation.
TEST_F(EffectsTest, FacingOffsetStaysWithinTheAnimation) {
    g_spriteSets[kSpellSetBase].Reset();
    Animations(kSpellSetBase, 3, 8, 16);  // spell 2: 8 frames in 16 facings
    SpawnEffect(256, 10, 10, 7, 7, 2);    // facing left: 12
    EXPECT_EQ(g_effects[0].frameOffset, 12 * 8);
    EXPECT_EQ(g_effects[0].x, 10);
    Reshape(kSpellSetBase, 2, 8, 1);  // one facing only
    SpawnEffect(256, 10, 10, 7, 7, 2);
    EXPECT_EQ(g_effects[1].frameOffset, 0);
    Reshape(kSpellSetBase + 1, 0, 22, 1);  // spell 50 as a projectile: 6 frames from the facing
    g_spellDefs[50].targetPattern = 1;
    SpawnEffect(256, 10, 10, 7, 7, 50);
    EXPECT_EQ(g_effects[2].frameOffset, 12);
    EXPECT_EQ(g_effects[2].flightFrames, 6);
    Reshape(kSpellSetBase + 1, 0, 17, 1);
    SpawnEffect(256, 10, 10, 7, 7, 50);
    EXPECT_EQ(g_effects[3].frameOffset, 0);
}

// A dropped item falls, then lies on its cell; gold sounds near the player.
TEST_F(EffectsTest, ItemDropLiesAfterItsFall) {
    Own(22, 20);
    g_itemDefs[ItemDefIndex(0x0001)].iconAnimation = 1;
    GroundItem& potion = g_groundItems[5];
    potion.used = 2;
    potion.itemCode = 0x0001;
    potion.tileX = 20;
    potion.tileY = 20;
    SpawnEffect(222, 20, 20, 0, 0, 5);
    const EffectInfo& e = g_effects[0];
    EXPECT_EQ(e.anim, 1);
    EXPECT_TRUE(Plays().empty());
    u16& cell = g_map.groundItemGrid[g_map.CellIndex(20, 20)];
    // Record 233 during the fall finds no item in the grid and changes nothing.
    Run(400);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(potion.used, 2);
    EXPECT_EQ(RunUntil([&] { return e.inUse == 0; }), 4 * 201 - 400);
    EXPECT_EQ(cell, 5);
    EXPECT_EQ(potion.used, 1);
    EXPECT_EQ(g_effectCount, 0u);

    GroundItem& gold = g_groundItems[6];
    gold.used = 2;
    gold.tileX = 30;
    gold.tileY = 29;
    SpawnEffect(222, 30, 29, 0, 0, 6);
    EXPECT_EQ(Plays(), (std::vector<Play>{{16, 80}}));
    gold.tileX = 32;
    SpawnEffect(222, 32, 29, 0, 0, 6);  // 10 cells away in x
    EXPECT_TRUE(Plays().empty());
}

TEST_F(EffectsTest, ItemRemovedDuringItsFallIsNotBroughtBack) {
    GroundItem& item = g_groundItems[7];
    item.used = 2;
    item.tileX = 20;
    item.tileY = 20;
    SpawnEffect(222, 20, 20, 0, 0, 7);
    Run(300);
    item.Clear();
    Run(1000);
    EXPECT_TRUE(EffectsOf(EffectKind::kItemDrop).empty());
    EXPECT_EQ(g_map.groundItemGrid[g_map.CellIndex(20, 20)], 0);
    EXPECT_EQ(item.used, 0);
    // The index reused for an item on another cell meanwhile stays there.
    item.used = 2;
    item.tileX = 20;
    item.tileY = 20;
    SpawnEffect(222, 20, 20, 0, 0, 7);
    item.tileX = 25;
    Run(1000);
    EXPECT_EQ(g_map.groundItemGrid[g_map.CellIndex(20, 20)], 0);
    EXPECT_EQ(item.used, 2);
}

TEST_F(EffectsTest, ItemWithNoRoomToFallLiesAtOnce) {
    for (EffectInfo& e : g_effects) e.inUse = 1;
    g_effectCount = 1000;
    GroundItem& item = g_groundItems[64999];
    item.used = 2;
    item.tileX = 3;
    item.tileY = 4;
    SpawnEffect(222, 3, 4, 0, 0, 64999);
    EXPECT_EQ(g_map.groundItemGrid[g_map.CellIndex(3, 4)], 64999);
    EXPECT_EQ(item.used, 1);
    SpawnEffect(222, 3, 4, 0, 0, 65000);  // no such item
    SpawnEffect(222, 3, 4, 0, 0, -1);
}

}  // namespace

// ---- Effects over the sample village ------------------------------------

namespace {

constexpr i32 kW = 320, kH = 240;

std::vector<u8> Rgb(const std::vector<u16>& px, i32 w, i32 h, i32 pitch) {
    std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            const u16 p = px[y * pitch + x];
            u8* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = static_cast<u8>((p >> 11) * 255 / 31);
            o[1] = static_cast<u8>(((p >> 5) & 63) * 255 / 63);
            o[2] = static_cast<u8>((p & 31) * 255 / 31);
        }
    return rgb;
}

struct Box {
    i32 x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    bool Holds(i32 x, i32 y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class EffectsGoldenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string& kit = testsupport::DatakitFolder();
        testsupport::UseSettingsOf(kit);
        ResetSpriteSets();
        g_colorDepth = 16;
        LoadObjectList();
        g_map.pixelDepth = 16;
        LoadGroundTiles();
        LoadWorldMap();
        FillMapPointerTables();
        BuildLightMasks();
        g_font.LoadFonts();
        LoadGameTables();
    }
    static void TearDownTestSuite() {
        ResetSpriteSets();
        ResetRecordTables();
    }

    void SetUp() override {
        for (i32 i = 0; i < g_characterCapacity; ++i) g_characters[i].Reset();
        for (i32 i = 0; i < g_monsterCapacity; ++i) g_monsters[i].Reset();
        for (EffectInfo& e : g_effects) e = EffectInfo{};
        g_effectCount = 0;
        for (GroundItem& g : g_groundItems) g.Clear();
        for (NpcInfo& npc : g_npcs) npc.speechShown = 0;
        // Animated spells keep their frame in the shared animation.
        for (CSpriteSet& set : g_spriteSets)
            for (i32 a = 0; a < set.animationCount; ++a)
                set.animations[a]->frame = set.animations[a]->stamp = 0;
        for (i64 c = 0; c < i64{g_map.width} * g_map.height; ++c) {
            g_map.groundMarkGrid[c] = 0;
            g_map.groundItemGrid[c] = 0;
            if (g_map.actorGrid[c] < kNpcCodeBase || g_map.actorGrid[c] >= kMonsterCodeBase)
                g_map.actorGrid[c] = 0;
        }
        for (LightSource& l : g_lightSources) l.inUse = 0;
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        g_map.layout = 0;
        g_map.lightsOn = 0;
        g_map.animStamp = 0;
        g_map.ownCharIndex = 1;
        g_map.SetViewport(0, 1, 0, 0, kW, kH);
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(200000);
        g_clock = CClock();
        g_clock.Update();
        SeedRandom(3);
        screen.assign(640 * 480, 0);
        g_myCharIndex = 1;
        Actor(1, 0, 31, 31, 0, 4, 0);
        g_cameraX = static_cast<float>((31 + 31) * 32 + 32 - kW / 2);
        g_cameraY = static_cast<float>(g_map.originY - 150);  // (31, 31) at (160, 150)
    }
    void TearDown() override {
        plat::UseVirtualClock(false);
        g_workPixels = nullptr;
        g_workPitchPixels = 0;
    }

    static void Actor(i32 index, i32 classId, i32 x, i32 y, i32 animation, i32 dir, i32 frame) {
        CharInfo& c = g_characters[index];
        c.active = 1;
        c.classId = static_cast<u8>(classId);
        c.spriteSet = classId + 1;
        c.tileX = static_cast<u16>(x);
        c.tileY = static_cast<u16>(y);
        c.offX = c.offY = 0;  // a record's reset keeps its walking offsets
        c.animation = animation;
        c.direction = dir;
        c.frame = frame;
        c.offX = c.offY = 0;  // a record's reset keeps a walk's offsets
        g_map.actorGrid[y * g_map.width + x] = static_cast<u32>(index);
    }
    static void MonsterAt(i32 index, i32 type, i32 x, i32 y, i32 animation, i32 dir, i32 frame) {
        MonsterInfo& m = g_monsters[index];
        m.active = 1;
        m.type = static_cast<i8>(type);
        m.spriteSet = 512 + type;
        m.tileX = static_cast<u16>(x);
        m.tileY = static_cast<u16>(y);
        m.offX = m.offY = 0;
        m.animation = animation;
        m.direction = dir;
        m.frame = frame;
        m.offX = m.offY = 0;
        g_map.actorGrid[y * g_map.width + x] = kMonsterCodeBase + static_cast<u32>(index);
    }
    // Lets the effects run for `ms` milliseconds.
    static void Age(i32 ms) {
        for (i32 i = 0; i < ms; ++i) {
            plat::AdvanceVirtualClock(1);
            g_clock.Update();
            UpdateEffects();
        }
    }
    static i32 CellX(i32 x, i32 y) { return (x + y) * 32 - static_cast<i32>(g_cameraX); }
    static i32 CellY(i32 x, i32 y) {
        return g_map.originY + (y - x) * 16 - static_cast<i32>(g_cameraY);
    }
    // The box a frame of (set, anim) covers when anchored at (ax, ay).
    static Box FrameBox(i32 set, i32 anim, i32 frame, i32 ax, i32 ay) {
        const CAnimation* a = FindAnimation(FindSpriteSet(set), anim);
        EXPECT_NE(a, nullptr) << set << "/" << anim;
        if (!a) return {0, 0, 0, 0};
        const CSprite& f = a->frames[frame];
        return {ax + a->offsetX, ay + a->offsetY, ax + a->offsetX + f.width,
                ay + a->offsetY + f.height};
    }

    // Draws the map with the effects: map pass (ground-level effects in it),
    // then DrawEffects; `mapOnly` and `withEffects` keep both stages.
    void Draw() {
        g_map.effectCount = static_cast<i32>(g_effectCount);
        g_map.Draw(screen.data(), 640);
        mapPass = screen;
        g_workPixels = screen.data();
        g_workPitchPixels = 640;
        DrawEffects();
    }
    // Every pixel DrawEffects changed lies in one of `boxes`, and each box
    // has changed pixels.
    void ExpectChangesOnlyIn(const std::vector<Box>& boxes) {
        std::vector<int> hits(boxes.size(), 0);
        size_t stray = 0;
        for (i32 y = 0; y < kH; ++y)
            for (i32 x = 0; x < kW; ++x) {
                if (screen[y * 640 + x] == mapPass[y * 640 + x]) continue;
                bool in = false;
                for (size_t b = 0; b < boxes.size(); ++b)
                    if (boxes[b].Holds(x, y)) in = true, ++hits[b];
                stray += !in;
            }
        EXPECT_EQ(stray, 0u);
        for (size_t b = 0; b < boxes.size(); ++b) EXPECT_GT(hits[b], 0) << "box " << b;
    }
    void ExpectGolden(const std::string& name) {
        testsupport::ExpectGoldenPicture(plat::Rgb8Image{kW, kH, Rgb(screen, kW, kH, 640)}, "world",
                                         name);
    }

    std::vector<u16> screen, mapPass;
};

// Every effect sprite set of the sample install folder, frame by frame, on
// one sheet for a person to look at; each set holds what the effects use.
TEST_F(EffectsGoldenTest, TheEffectSetsHoldTheirAnimations) {
    struct Want {
        i32 set, animations, frames;
    } sets[] = {{kHitSplashSet, 4, 6},     {kGroundMarkSet, 4, 4},    {kSpellSetBase, 2, 8},
                {kSpellSetBase + 1, 2, 8}, {kSpellSetBase + 2, 2, 8}, {kSpellSetBase + 3, 2, 8},
                {kCastGlowSet, 4, 6},      {kCasterGlowSet, 4, 8},    {kSpellGlowSet, 4, 4},
                {kArrowSet, 1, 16},        {kGroundItemSet, 16, 4},   {kOneShotSet, 7, 8}};
    const i32 cell = 80;
    std::vector<u16> sheet(static_cast<size_t>(16 * cell) * 64 * cell, 0x2104);
    i32 row = 0;
    g_renderer.SetClipRect(0, 0, 16 * cell - 1, kSurfaceRows - 1);
    for (const Want& w : sets) {
        const CSpriteSet* s = FindSpriteSet(w.set);
        ASSERT_EQ(s->animationCount, w.animations) << w.set;
        for (i32 a = 0; a < s->animationCount; ++a, ++row) {
            const CAnimation* anim = s->animations[a];
            EXPECT_GE(anim->framesPerDirection, w.frames) << w.set << "/" << a;
            for (i32 f = 0; f < anim->frameCount && f < 16; ++f)
                g_renderer.BlitRle(sheet.data() + static_cast<size_t>(row) * cell * 16 * cell,
                                   anim->frames[f], f * cell + 4, 4, anim->frameTokens[f],
                                   16 * cell);
        }
    }
    g_map.SetViewport(0, 1, 0, 0, kW, kH);
    plat::WritePng(
        testsupport::OutputPath("effect_sets.png"),
        plat::Rgb8Image{16 * cell, row * cell, Rgb(sheet, 16 * cell, row * cell, 16 * cell)});
    // The projectile spells land after their flight frames.
    EXPECT_GT(FindAnimation(FindSpriteSet(kSpellSetBase), 1)->framesPerDirection, 4);
    EXPECT_GT(FindAnimation(FindSpriteSet(kSpellSetBase + 1), 1)->framesPerDirection, 4);
}

// A fight on the square: a monster hit (splash and number), marks on the
// ground, an arrow in flight, a caster with its glow and magic circle, an
// item falling and one lying.
TEST_F(EffectsGoldenTest, FightOnTheVillageSquare) {
    Actor(2, 2, 33, 31, 33, 3, 1);  // a caster
    MonsterAt(5, 2, 30, 32, 6, 1, 1);
    Actor(3, 1, 28, 30, 2 * 2 + 21, 3, 4);  // an archer
    // The hit on the monster: splash and number half-way through.
    SpawnEffect(0, 30, 32, 0, 0, (2 << 16) + 2);
    SpawnEffect(10, 30, 32, 0, 0, 128);
    // Marks of two stacks.
    g_map.groundMarkGrid[g_map.CellIndex(31, 33)] = 0x102;
    g_map.groundMarkGrid[g_map.CellIndex(29, 32)] = 0x300;
    SpawnEffect(9, 28, 30, 30, 32, 0);
    SpawnEffect(254, 33, 31, 33, 31, 51);
    SpawnEffect(255, 33, 31, 33, 31, 51);
    GroundItem& potion = g_groundItems[3];
    potion = GroundItem();
    potion.used = 2, potion.itemCode = 0x0001, potion.tileX = 32, potion.tileY = 33;
    SpawnEffect(222, 32, 33, 0, 0, 3);
    GroundItem& sword = g_groundItems[4];
    sword.used = 1, sword.itemCode = 0x0003, sword.tileX = 33, sword.tileY = 33;
    sword.animation = 3;
    g_map.groundItemGrid[g_map.CellIndex(33, 33)] = 4;
    Age(60);
    ASSERT_EQ(g_effectCount, 6u);
    Draw();

    const EffectInfo& splash = g_effects[0];
    const EffectInfo& number = g_effects[1];
    const EffectInfo& arrow = g_effects[2];
    const EffectInfo& glow = g_effects[4];
    const EffectInfo& drop = g_effects[5];
    for (u32 i = 0; i < g_effectCount; ++i) EXPECT_EQ(g_effects[i].inUse, 1) << i;
    EXPECT_EQ(splash.frame, 1);
    EXPECT_EQ(number.stepIndex, 0);
    EXPECT_EQ(arrow.stepIndex, 2);
    EXPECT_EQ(drop.anim, 1);
    const i32 nx = CellX(30, 32), ny = CellY(30, 32);
    // The number: digits right-aligned in 5 cells, 64 pixels above the cell.
    const Box digits{nx + 8 + 2 * 6, ny - 64, nx + 8 + 5 * 6, ny - 64 + 12};
    size_t numberPixels = 0;
    for (i32 y = digits.y0; y < digits.y1; ++y)
        for (i32 x = digits.x0; x < digits.x1; ++x) numberPixels += screen[y * 640 + x] == 0xF700;
    EXPECT_GT(numberPixels, 20u);
    ExpectChangesOnlyIn({
        FrameBox(kHitSplashSet, 1, splash.frame, nx, ny),
        digits,
        FrameBox(kArrowSet, 0, arrow.frame,
                 static_cast<i32>(arrow.pixelX) - static_cast<i32>(g_cameraX),
                 static_cast<i32>(arrow.pixelY) - static_cast<i32>(g_cameraY)),
        FrameBox(kCastGlowSet, 1, glow.frame, CellX(33, 31), CellY(33, 31)),
        FrameBox(kGroundItemSet, 1, drop.frame, CellX(32, 33), CellY(32, 33)),
    });
    ExpectGolden("effects_fight");
}

// Spells: a fireball in flight with its glow on the ground, an ice burst on a
// target, a whirlwind at its caster and a promotion.
TEST_F(EffectsGoldenTest, SpellsOverTheVillage) {
    g_spellDefs[1].targetPattern = 1;
    g_spellDefs[50].targetPattern = 2;
    g_spellDefs[100].targetPattern = 3;
    Actor(2, 3, 33, 31, 33, 6, 2);
    Actor(3, 2, 32, 29, 33, 3, 2);
    MonsterAt(5, 3, 30, 33, 0, 1, 0);
    SpawnEffect(256, 33, 31, 29, 29, 1);   // flies left
    SpawnEffect(256, 33, 31, 30, 33, 50);  // bursts on the monster
    SpawnEffect(256, 32, 29, 35, 30, 100);
    SpawnEffect(200, 31, 31, 0, 0, 0);
    Age(100);
    const EffectInfo& ball = g_effects[0];
    const EffectInfo& ice = g_effects[1];
    ASSERT_EQ(ball.phase, 1);
    EXPECT_EQ(ball.landed, 0);
    EXPECT_EQ(ice.x, 30);
    EXPECT_EQ(ice.y, 33);
    // In light mode every spell light takes owner 0's slot: the last one
    // drawn is kept.
    g_map.lightsOn = 1;
    Draw();
    i32 lights = 0;
    for (const LightSource& l : g_lightSources) lights += l.inUse;
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(g_lightSources[0].owner, 0);
    EXPECT_EQ(g_lightSources[0].colour, 0x5800);
    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    for (LightSource& l : g_lightSources) l.inUse = 0;
    g_map.lightsOn = 0;

    // The fireball's glow lies on the ground under it (map pass): 32 pixels
    // below its flying position.
    const i32 bx = static_cast<i32>(ball.pixelX) - static_cast<i32>(g_cameraX);
    const i32 by = static_cast<i32>(ball.pixelY) - static_cast<i32>(g_cameraY);
    g_map.effectCount = 0;
    g_map.Draw(screen.data(), 640);
    const std::vector<u16> bare = screen;
    Draw();
    const Box ground = FrameBox(kSpellGlowSet, 0, ball.glowFrame, bx, by + 32);
    size_t changed = 0, stray = 0;
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) {
            if (bare[y * 640 + x] == mapPass[y * 640 + x]) continue;
            if (ground.Holds(x, y))
                ++changed;
            else if (!FrameBox(kSpellGlowSet, 1, ice.glowFrame, CellX(30, 33), CellY(30, 33))
                          .Holds(x, y) &&
                     !FrameBox(kSpellGlowSet, 2, g_effects[2].glowFrame, CellX(32, 29),
                               CellY(32, 29))
                          .Holds(x, y))
                ++stray;
        }
    EXPECT_GT(changed, 100u);
    EXPECT_EQ(stray, 0u);
    ExpectChangesOnlyIn({
        FrameBox(kSpellSetBase, 1, ball.frame, bx, by),
        FrameBox(kSpellSetBase + 1, 0, ice.frame, CellX(30, 33), CellY(30, 33)),
        FrameBox(kSpellSetBase + 2, 0, g_effects[2].frame, CellX(32, 29), CellY(32, 29)),
        FrameBox(kOneShotSet, 0, g_effects[3].frame, CellX(31, 31), CellY(31, 31)),
    });
    ExpectGolden("effects_spells");
}

}  // namespace
