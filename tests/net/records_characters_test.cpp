// Character records: bytes in, character fields out.
#include <gtest/gtest.h>

#include <cstring>

#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "tests/net/record_scene.h"

using namespace scene;

namespace {

// Builds server records, walks them as one message body and checks what they leave in the global
// character table, the inventory, the panels and the chat lines. Many cases turn on whether the
// character is already active: an active one gets the action queued in its command fields and
// pending, while an inactive one is placed on the map and put into the action at once. As the
// state is global, the tests that loop over cases call SetUp again before each one. Where a whole
// record must have no effect, a byte snapshot taken after the preparation is compared after the
// walk.
class Characters : public RecordTest {};

// Gives a read-only view of the live table entry, not a copy, so a check after a second Apply sees
// the new values.
const CharInfo& C(int i) {
    return g_characters[i];
}

TEST_F(Characters, StandsQueuesForAKnownCharacterAndPlacesANewOne) {
    g_characters[7].active = 1;
    g_characters[7].tileX = 1;
    Apply(Body(
        {Rec("character_stands", {{"index", 7}, {"x", 10}, {"y", 11}, {"class", 2}, {"weapon", 3}}),
         Rec("character_stands",
             {{"index", 8}, {"x", 12}, {"y", 13}, {"class", 1}, {"weapon", 4}})}));
    EXPECT_EQ(C(7).tileX, 1);  // known: only the command
    EXPECT_EQ(C(7).cmdX, 10);
    EXPECT_EQ(C(7).cmdY, 11);
    EXPECT_EQ(C(7).pending, 1);
    EXPECT_EQ(C(7).classId, 2);
    // The sprite set is the class number plus one: class 2 gives 3 here, and class 1 gives 2 for
    // character 8. A known character takes the new look at once, even though its position waits in
    // the command.
    EXPECT_EQ(C(7).spriteSet, 3);

    EXPECT_EQ(C(8).tileX, 12);
    EXPECT_EQ(C(8).tileY, 13);
    EXPECT_EQ(C(8).active, 1);
    EXPECT_EQ(C(8).spriteSet, 2);
    EXPECT_EQ(C(8).animation, 4);
    // 255 means that no command waits: the new character already stands where the record puts it.
    EXPECT_EQ(C(8).pending, 255);
    EXPECT_EQ(C(8).state, 0);
}

// The marker decides what a walk does with the destination. For a known character 0x9A stores the
// end of the step and the other values tried clear the destination. For a new character the
// destination is left alone and the marker shows in pending instead, as 255 or 254.
TEST_F(Characters, WalkDestinationByMarker) {
    struct Case {
        bool known;
        int marker;
        int destX, destY;  // expected
        int pending;
    };
    const Case cases[] = {
        {true, 0x9A, 21, 22, 2},  {true, 0xFE, 0, 0, 2},    {true, 0x13, 0, 0, 2},
        {false, 0x9A, 3, 4, 255}, {false, 0xFE, 3, 4, 254}, {false, 0x13, 3, 4, 254},
    };
    for (const Case& c : cases) {
        // Without this reset, entry 7 would still hold the command, pending and state of the case
        // before. It has to come first, because it would also wipe the values set below.
        SetUp();
        CharInfo& ch = g_characters[7];
        ch.active = c.known;
        // 3, 4 differs from the step's end at 21, 22 and from the cleared 0, 0, so stored, cleared
        // and untouched destinations can be told apart.
        ch.destX = 3;
        ch.destY = 4;
        Apply(Rec("character_walks", {{"index", 7},
                                      {"x1", 20},
                                      {"y1", 21},
                                      {"x2", 21},
                                      {"y2", 22},
                                      {"marker", c.marker},
                                      {"weapon", 2}}));
        EXPECT_EQ(ch.destX, c.destX) << c.known << " " << c.marker;
        EXPECT_EQ(ch.destY, c.destY) << c.known << " " << c.marker;
        EXPECT_EQ(ch.pending, c.pending) << c.known << " " << c.marker;
        if (c.known) {
            EXPECT_EQ(ch.cmdX, 20);
            EXPECT_EQ(ch.cmdTargetY, 22);
            EXPECT_EQ(ch.state, 255);  // idle: takes the command next
        } else {
            EXPECT_EQ(ch.tileX, 20);
            EXPECT_EQ(ch.nextY, 22);
            EXPECT_EQ(ch.state, 1);
            EXPECT_EQ(ch.animation, 9);
            EXPECT_EQ(ch.stamp, g_clock.now);
            // A walk takes its motion stamp from stamp50, whereas a run takes it from stamp100.
            // Mixing them up would pass unnoticed by the check of stamp above.
            EXPECT_EQ(ch.motionStamp, g_clock.stamp50);
        }
    }
}

// Both characters begin with the same leftover step and get the same cells, so the kind of record
// is the only difference. The step check is a ratio and fixes no absolute step size.
TEST_F(Characters, ARunStartsAtTwiceTheWalkingStep) {
    for (int i : {7, 8}) g_characters[i].stepX = 3, g_characters[i].stepY = -2;
    Apply(Body(
        {Rec("character_walks", {{"index", 7}, {"x1", 20}, {"y1", 21}, {"x2", 21}, {"y2", 21}}),
         Rec("character_runs", {{"index", 8}, {"x1", 20}, {"y1", 21}, {"x2", 21}, {"y2", 21}})}));
    EXPECT_EQ(C(8).stepX, 2 * C(7).stepX);
    EXPECT_EQ(C(8).stepY, 2 * C(7).stepY);
    EXPECT_EQ(C(8).state, 21);
    EXPECT_EQ(C(8).animation, 14);
    EXPECT_EQ(C(8).motionStamp, g_clock.stamp100);
    EXPECT_EQ(C(8).pending, 254);
}

// A run costs the own character one stamina even when its marker is wrong; everything else in the
// character entry must then stay as it was.
TEST_F(Characters, ARunWithAWrongMarkerOnlyTiresTheOwnCharacter) {
    g_stamina = 10;
    g_characters[1].active = 1;
    g_characters[1].state = 0;
    unsigned char before[sizeof(CharInfo)];
    // Saves the raw bytes of the whole entry, so that a change in a field this test does not name
    // shows too. The fields set above must be in place before the copy.
    std::memcpy(before, &g_characters[1], sizeof before);
    const WalkResult w = Apply(Body({Rec("character_runs", {{"index", 1},
                                                            {"x1", 5},
                                                            {"y1", 5},
                                                            {"x2", 6},
                                                            {"y2", 5},
                                                            {"marker", 0x55},
                                                            {"class", 3}}),
                                     Rec("light_mode", {{"flag", 1}})}));
    // The run counts as applied although it moved nobody, and the light mode check below shows
    // that the walk carried on with the next record.
    EXPECT_EQ(w.applied, 2u);
    EXPECT_EQ(g_stamina, 9);
    EXPECT_EQ(std::memcmp(&g_characters[1], before, sizeof before), 0);
    EXPECT_EQ(g_lightMode, 1);

    // Stamina never goes below 0.
    g_stamina = 0;
    Apply(Rec("character_runs", {{"index", 1}, {"x1", 5}, {"y1", 5}, {"x2", 6}, {"y2", 5}}));
    EXPECT_EQ(g_stamina, 0);
}

// Walking or running off closes the left panel when it is 2, 3 or 4, and empties the sell list.
// Panels 0 and 1 stay as they are, and so does everything when another character moves.
TEST_F(Characters, AnOwnStepLeavesTheTrader) {
    struct Case {
        const char* record;
        int index;
        u8 layout;
        i32 left;
        u8 layoutAfter;
        i32 leftAfter;
        bool sellCleared;
    };
    // In the closing rows the layout drops by one, so 1 becomes 0 and 3 becomes 2: the other part
    // of layout 3 is kept. The last row has panel 2 open but moves character 7, so nothing closes.
    const Case cases[] = {
        {"character_walks", 1, 1, 2, 0, 0, true},  {"character_walks", 1, 3, 3, 2, 0, true},
        {"character_runs", 1, 3, 4, 2, 0, true},   {"character_walks", 1, 3, 1, 3, 1, false},
        {"character_walks", 1, 1, 0, 1, 0, false}, {"character_walks", 7, 3, 2, 3, 2, false},
    };
    for (const Case& c : cases) {
        SetUp();
        g_panelLayout = c.layout;
        g_leftPanel = c.left;
        // Two entries are put in so that an emptied list can be told from one left alone.
        g_sellList.entryCount = 2;
        g_repairArmed = 1;
        Apply(Rec(c.record, {{"index", c.index}, {"x1", 5}, {"y1", 5}, {"x2", 6}, {"y2", 5}}));
        // The cast makes the failure message print the layout as a number; a bare u8 would be
        // printed as a character.
        EXPECT_EQ(g_panelLayout, c.layoutAfter) << c.record << " " << int(c.layout) << c.left;
        EXPECT_EQ(g_leftPanel, c.leftAfter) << c.record << " " << int(c.layout) << c.left;
        EXPECT_EQ(g_sellList.entryCount, c.sellCleared ? 0 : 2) << c.record << c.left;
        // Only the own run disarms the repair button.
        EXPECT_EQ(g_repairArmed, std::string(c.record) == "character_runs" ? 0 : 1);
    }
}

// The record gives the target's cell and the attacker's offset from it. Target 10, 10 with offset
// -1, 1 puts character 7 at 9, 11, and offset 1, 0 puts character 8 at 11, 10.
TEST_F(Characters, AttacksPlaceTheAttackerBesideTheTarget) {
    g_characters[7].active = 1;
    Apply(Body({Rec("character_attacks", {{"index", 7},
                                          {"dx", -1},
                                          {"dy", 1},
                                          {"x", 10},
                                          {"y", 10},
                                          {"weapon", 3},
                                          {"interval", 80}}),
                Rec("character_attacks", {{"index", 8},
                                          {"dx", 1},
                                          {"dy", 0},
                                          {"x", 10},
                                          {"y", 10},
                                          {"weapon", 3},
                                          {"interval", 90}})}));
    EXPECT_EQ(C(7).cmdX, 9);
    EXPECT_EQ(C(7).cmdY, 11);
    EXPECT_EQ(C(7).cmdTargetX, 10);
    EXPECT_EQ(C(7).pending, 3);
    EXPECT_EQ(C(7).state, 255);
    EXPECT_EQ(C(7).attackInterval, 80);
    EXPECT_EQ(C(8).tileX, 11);
    EXPECT_EQ(C(8).tileY, 10);
    // The next cell of a new attacker is the target's, so it faces from 11 towards 10.
    EXPECT_EQ(C(8).nextX, 10);
    EXPECT_EQ(C(8).animation, 27);
    EXPECT_EQ(C(8).state, 2);
    EXPECT_EQ(C(8).attackInterval, 90);
    EXPECT_EQ(g_combatLockUntil, 0);  // not the own character
}

// g_inventory[2] names the bag slot that holds the arrows, and the charges of a slot sit at
// kBagChargeBase plus its number. With 12 in slot 2, a shot lowers the entry at kBagChargeBase +
// 12 from 5 to 4.
TEST_F(Characters, AnOwnBowShotUsesAnArrowAndLocksCombat) {
    struct Case {
        int weapon;
        u16 arrowSlot;
        u16 charges;
        u16 after;
    };
    const Case cases[] = {
        {2, 12, 5, 4},  // a bow uses one arrow
        {2, 12, 0, 0},  // none left: never wraps to 65,535
        {3, 12, 5, 5},  // another weapon uses none
        {2, 95, 5, 5},  // slot 2 names no bag slot
    };
    for (const Case& c : cases) {
        SetUp();
        g_inventory[2] = c.arrowSlot;
        g_inventory[kBagChargeBase + 12] = c.charges;
        const u16 past = g_inventory[kBagChargeBase + 95 < 960 ? kBagChargeBase + 95 : 0];
        Apply(Rec("character_attacks",
                  {{"index", 1}, {"dx", 1}, {"x", 10}, {"y", 10}, {"weapon", c.weapon}}));
        EXPECT_EQ(g_inventory[kBagChargeBase + 12], c.after) << c.weapon << " " << c.charges;
        EXPECT_EQ(g_inventory[kBagChargeBase + 95], past);
        // The lock is the same in every row: the attack itself sets it, whether or not an arrow
        // was used.
        EXPECT_EQ(g_combatLockUntil, g_clock.now + 30000);
    }
}

// The clock is 4,095 below the largest signed 32-bit value, so adding 30,000 passes it and gives
// 0x80006530. The sum has to be made unsigned, since signed overflow is undefined in C++.
TEST_F(Characters, TheCombatLockWrapsWithTheClock) {
    g_clock.now = 0x7FFFF000;
    Apply(Rec("character_casts", {{"index", 1}, {"x", 10}, {"y", 10}, {"spell", 1}}));
    // The stored value is signed and negative here; the cast compares the bit patterns.
    EXPECT_EQ(static_cast<u32>(g_combatLockUntil), 0x7FFFF000u + 30000u);
}

TEST_F(Characters, DyingAndBeingHit) {
    g_hp = 50;
    g_characters[7].active = 1;
    Apply(Body(
        {Rec("character_dies", {{"index", 1}, {"x", 4}, {"y", 5}, {"weapon", 1}}),
         Rec("character_hit", {{"index", 7}, {"x", 6}, {"y", 7}, {"damage", 33}}),
         Rec("character_hit", {{"index", 8}, {"x", 8}, {"y", 9}, {"weapon", 2}, {"damage", 44}})}));
    // The death record carries no health value; dying itself sets the own health to 0.
    EXPECT_EQ(g_hp, 0);
    EXPECT_EQ(C(1).state, 4);
    EXPECT_EQ(C(1).animation, 42);
    EXPECT_EQ(C(1).tileY, 5);
    EXPECT_EQ(C(7).pending, 5);
    EXPECT_EQ(C(7).cmdX, 6);
    // Damage is stored at once for a known character too, while the cell it was hit on waits in
    // the command.
    EXPECT_EQ(C(7).damage, 33);
    EXPECT_EQ(C(8).tileX, 8);
    EXPECT_EQ(C(8).animation, 37);
    EXPECT_EQ(C(8).damage, 44);
    EXPECT_EQ(C(8).pending, 255);
    // Unlike a new attacker or caster, a new character that is hit is left idle at 255, with only
    // the hit animation set.
    EXPECT_EQ(C(8).state, 255);
}

// The cast style of the spell picks the range of frames: style 0 starts at frame 0 with castFrames
// 4, and style 1 starts at 4 with castFrames 8. The styles must be set before the walk, which
// reads them from the spell table.
TEST_F(Characters, ACastFramesByTheSpellsCastStyle) {
    g_spellDefs[2].castStyle = 0;
    g_spellDefs[3].castStyle = 1;
    g_characters[9].active = 1;
    Apply(Body(
        {Rec("character_casts", {{"index", 7}, {"dx", 1}, {"x", 10}, {"y", 10}, {"spell", 2}}),
         Rec("character_casts", {{"index", 8}, {"dy", 1}, {"x", 10}, {"y", 10}, {"spell", 3}}),
         Rec("character_casts", {{"index", 9}, {"dy", 1}, {"x", 10}, {"y", 10}, {"spell", 3}})}));
    EXPECT_EQ(C(7).frame, 0);
    EXPECT_EQ(C(7).castFrames, 4);
    EXPECT_EQ(C(7).tileX, 11);
    EXPECT_EQ(C(7).state, 11);
    EXPECT_EQ(C(7).animation, 33);
    EXPECT_EQ(C(8).frame, 4);
    EXPECT_EQ(C(8).castFrames, 8);
    EXPECT_EQ(C(8).tileY, 11);
    EXPECT_EQ(C(8).spell, 3);
    // The known caster has the same offset as character 8 but gets it as a command: cell 10 + 1 =
    // 11 to stand on, and the target's 10 to cast at.
    EXPECT_EQ(C(9).pending, 11);
    EXPECT_EQ(C(9).cmdY, 11);
    EXPECT_EQ(C(9).cmdTargetX, 10);
}

// An own area cast sets the spell's level entry, which lives in the same array as the bag at
// kSpellLevelBase plus the spell number. Spell 210 lies past the last level entry, so that write
// must be left out while the rest of the record still applies.
TEST_F(Characters, AnAreaCastWithASpellPast199NeverWritesIntoTheBag) {
    u16 bag[960];
    // The pattern holds multiples of 7 only, so a stray 1, the value a level entry gets, differs
    // from what was there wherever it lands.
    for (int i = 0; i < 960; ++i) g_inventory[i] = static_cast<u16>(i * 7);
    std::memcpy(bag, g_inventory, sizeof bag);
    Apply(Rec("character_casts_area",
              {{"index", 1}, {"class", 1}, {"weapon", 2}, {"spell", 210}, {"x", 10}, {"y", 12}}));
    EXPECT_EQ(std::memcmp(bag, g_inventory, sizeof bag), 0);
    // Its other effects stay.
    EXPECT_EQ(g_selectedSpell, 210);
    EXPECT_EQ(C(1).spell, 210);
    EXPECT_EQ(C(1).state, 22);
    EXPECT_EQ(C(1).tileY, 12);
    EXPECT_EQ(C(1).spriteSet, 2);

    // The reset clears the pattern, so the 1 found below for spell 5 comes from this cast. The
    // character is active this time and so gets command 22 queued.
    SetUp();
    g_characters[1].active = 1;
    Apply(Rec("character_casts_area", {{"index", 1}, {"spell", 5}, {"x", 10}, {"y", 12}}));
    EXPECT_EQ(g_inventory[kSpellLevelBase + 5], 1);
    EXPECT_EQ(g_selectedSpell, 5);
    EXPECT_EQ(C(1).pending, 22);
    EXPECT_EQ(C(1).cmdY, 12);
}

// A warp moves even a known character's tile at once and queues the standing command for the same
// cell as well, unlike character_stands, which leaves the tile alone.
TEST_F(Characters, Warps) {
    g_characters[7].active = 1;
    Apply(Body({Rec("character_warps", {{"index", 7}, {"x", 30}, {"y", 31}, {"class", 1}}),
                Rec("character_warps", {{"marker", 1}, {"index", 8}, {"x", 30}, {"y", 31}})}));
    EXPECT_EQ(C(7).tileX, 30);
    EXPECT_EQ(C(7).cmdY, 31);
    EXPECT_EQ(C(7).pending, 1);
    EXPECT_EQ(C(7).spriteSet, 2);
    EXPECT_EQ(C(8).active, 0);  // wrong marker
}

TEST_F(Characters, APlayerComesIntoTheWorld) {
    g_guildNameCount = 3;
    std::strcpy(g_guildNames[2], "Twelve_bytes__x");  // longer than the 11 kept
    // These leftovers of an earlier stay must be gone after the record.
    g_characters[7].pending = 2;
    g_characters[7].offX = 5;
    g_characters[7].stepY = -3;
    // Six syllables of two bytes each fill the 12 bytes kept of a name, which leaves the
    // terminator to be written separately.
    const std::string name = Wansung(u8"아린하나둘셋");  // 12 bytes
    ASSERT_EQ(name.size(), 12u);
    Apply(Rec("player_enters", {{"index", 7},
                                {"x", 10},
                                {"y", 11},
                                {"look", 20},
                                {"guild", 2},
                                {"rank", 255},
                                {"name", Hex(name)}}));
    const CharInfo& c = C(7);
    EXPECT_EQ(c.classId, 3);
    EXPECT_EQ(c.weaponType, 4);
    EXPECT_EQ(c.spriteSet, 4);
    EXPECT_EQ(c.animation, 4);
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(c.present, 1);
    EXPECT_EQ(c.guild, 2);
    EXPECT_EQ(c.guildRank, 255);
    EXPECT_STREQ(c.guildName, "Twelve_byte");
    EXPECT_EQ(std::string(c.name), name);  // terminated after the 12 bytes
    // The highest index in use has to rise with the new character's index.
    EXPECT_EQ(g_highestCharIndex, 7);
    // A character that comes back replays nothing of before.
    EXPECT_EQ(c.pending, 255);
    EXPECT_EQ(c.offX, 0);
    EXPECT_EQ(c.stepY, 0);
    EXPECT_EQ(std::string(g_chatLines[4]), "[" + TypedJohab(u8"아린하나둘셋") + "] " +
                                               TypedJohab(u8"님이 뱌날부타에 오셨습니다."));
    EXPECT_EQ(g_chatKinds[4], kChatArrival);
}

// From 1 up, the look counts five weapons for each class: class is (look - 1) / 5 and weapon the
// remainder. Look 20 gives 19 / 5 = 3, remainder 4. Look 0 is taken as class 0, weapon 0, and 21
// would be class 4, so that record is skipped.
TEST_F(Characters, APlayersLookNumberGivesClassAndWeapon) {
    struct Case {
        int look;
        int classId, weapon;  // -1: skipped
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {7, 1, 1}, {20, 3, 4}, {21, -1, -1}};
    for (const Case& c : cases) {
        SetUp();
        Apply(Rec("player_enters", {{"index", 7}, {"x", 10}, {"y", 11}, {"look", c.look}}));
        if (c.classId < 0) {
            EXPECT_EQ(C(7).active, 0) << c.look;
            continue;
        }
        EXPECT_EQ(C(7).classId, c.classId) << c.look;
        EXPECT_EQ(C(7).weaponType, c.weapon) << c.look;
        EXPECT_EQ(C(7).spriteSet, c.classId + 1) << c.look;
    }
}

TEST_F(Characters, AGuildNameOfTwelveBytesKeepsWholeCharactersAndItsEnd) {
    g_guildNameCount = 2;
    const std::string guild = Wansung(u8"가나다라마바");  // 12 bytes
    std::strcpy(g_guildNames[1], guild.c_str());
    Apply(Rec("player_enters", {{"index", 7}, {"x", 1}, {"y", 1}, {"look", 1}, {"guild", 1}}));
    // Only 11 bytes fit, and byte 11 is the first half of the sixth syllable, so the cut falls
    // back to 10 bytes, five whole syllables.
    EXPECT_EQ(std::string(C(7).guildName), guild.substr(0, 10));
    // A guild number without a line gives an empty name.
    Apply(Rec("player_enters", {{"index", 8}, {"x", 1}, {"y", 1}, {"look", 1}, {"guild", 2}}));
    EXPECT_STREQ(C(8).guildName, "");
}

TEST_F(Characters, APlayerLeaves) {
    std::strcpy(g_characters[7].name, "Bo");
    g_characters[7].active = g_characters[7].present = 1;
    g_characters[7].pending = 3;
    g_characters[7].state = 2;
    // Taken after the fields above are set, because the comparison covers them too.
    const StateSnapshot before;
    Apply(Rec("player_leaves", {{"index", 7}, {"marker", 0x12}}));
    EXPECT_TRUE(StateSnapshot() == before);  // wrong marker

    Apply(Rec("player_leaves", {{"index", 7}}));
    EXPECT_EQ(C(7).active, 0);
    EXPECT_EQ(C(7).present, 0);
    EXPECT_EQ(C(7).state, 0);
    EXPECT_EQ(C(7).pending, 255);
    // Another character's departure must not end the own stay in the world.
    EXPECT_EQ(g_inWorld.load(), 1);
    EXPECT_EQ(g_playPhase.load(), 1);
    EXPECT_EQ(std::string(g_chatLines[4]), "[Bo] " + TypedJohab(u8"님이 떠나셨습니다."));
    EXPECT_EQ(g_chatKinds[4], kChatDeparture);
}

TEST_F(Characters, TheOwnLeaveRecordEndsTheStayInTheWorld) {
    Apply(Rec("player_leaves", {{"index", 1}}));
    EXPECT_EQ(g_inWorld.load(), 0);
    EXPECT_EQ(g_playPhase.load(), 0);
}

// A record whose index, look or cell is out of range changes nothing.
TEST_F(Characters, ARecordWithABadValueIsSkippedWhole) {
    struct Case {
        const char* record;
        const char* field;
        int bad;
    };
    // Coordinate 64 is the first one off the 64 x 64 map, and class 4 and spell 200 are the first
    // past their ranges. The offsets are bad through their sum: dx -11 from x 10 gives -1, and dy
    // 100 from y 10 gives 110.
    const Case cases[] = {
        {"character_stands", "index", 2000}, {"character_stands", "class", 4},
        {"character_stands", "weapon", 6},   {"character_stands", "x", 64},
        {"character_walks", "y2", 64},       {"character_walks", "class", 200},
        {"character_runs", "x1", 65535},     {"character_runs", "index", 65535},
        {"character_attacks", "dx", -11},    {"character_attacks", "weapon", 9},
        {"character_dies", "y", 64},         {"character_hit", "class", 4},
        {"character_look", "weapon", 6},     {"character_look", "index", 2000},
        {"character_casts", "spell", 200},   {"character_casts", "dy", 100},
        {"character_casts_area", "x", 64},   {"character_casts_area", "class", 5},
        {"character_warps", "y", 64},        {"character_warps", "weapon", 7},
        {"player_enters", "index", 2000},    {"player_enters", "y", 64},
        {"player_enters", "marker", 0},      {"player_leaves", "index", 2000},
    };
    for (const Case& c : cases) {
        SetUp();
        // With stamina above 0, a refused run that still tired the own character would show in the
        // snapshot.
        g_stamina = 10;
        g_characters[1].active = 1;
        const StateSnapshot before;
        // One list serves all kinds, since RecSome drops the fields a kind lacks. The bad value
        // stands last because it has to replace the valid one given before it under the same name.
        Apply(RecSome(c.record, {{"index", 1},
                                 {"x", 10},
                                 {"y", 10},
                                 {"x1", 10},
                                 {"y1", 10},
                                 {"x2", 11},
                                 {"y2", 10},
                                 {"look", 1},
                                 {"spell", 1},
                                 {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.record << "." << c.field << "=" << c.bad;
    }
}

}  // namespace
