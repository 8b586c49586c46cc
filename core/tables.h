// The record tables: characters, monsters, NPCs, ground items, running
// effects, item and spell definitions. Fixed-capacity arrays with static
// storage, indexed by the numbers the server and the data files assign.
#pragma once
#include "platform/types.h"

inline constexpr i32 g_characterCapacity = 2000;
inline constexpr i32 g_monsterCapacity = 5000;
inline constexpr i32 kNpcCapacity = 30;
inline constexpr i32 kGroundItemCapacity = 65000;
inline constexpr i32 kEffectCapacity = 1000;
inline constexpr i32 kItemKinds = 40;        // kinds with a definition slot
inline constexpr i32 kItemKindsInFile = 30;  // kinds filled from the item file
inline constexpr i32 kItemDefCount = kItemKinds * 256;
inline constexpr i32 kSpellSchools = 4;
inline constexpr i32 kSpellsPerSchool = 50;
inline constexpr i32 kSpellDefCount = kSpellSchools * kSpellsPerSchool;

// Sizes of the texts of the definition files; the definitions keep one byte
// more so that a full-length text is still terminated when drawn.
inline constexpr int kDefNameSize = 20;
inline constexpr int kDefDescriptionSize = 21;

class CharInfo {
  public:
    CharInfo();
    virtual ~CharInfo() {}
    // Start values again; the name, offsets and steps, command and
    // destination cells, damage, guild data and speech length are kept.
    void Reset();

    char name[20] = {};
    u8 active;
    u8 present;
    u8 classId;
    u8 state;
    i8 offX = 0, offY = 0;
    i8 stepX = 0, stepY = 0;
    u8 busy;
    u8 pending;
    u8 weaponType;
    u8 idleFrames;
    u8 spell;
    u16 tileX, tileY;
    i16 nextX, nextY;
    i16 cmdX = 0, cmdY = 0;
    i16 cmdTargetX = 0, cmdTargetY = 0;
    i16 destX = 0, destY = 0;
    i32 stamp;
    char speechText[100];
    u8 speechShown;
    i32 speechTime;
    u8 speechLength = 0;
    u16 damage = 0;
    i32 guild = 0;
    u16 guildRank = 0;
    char guildName[12] = {};
    i32 spriteSet, animation, direction, frame;
    i32 castFrames;
    i32 motionStamp;
    u8 halfStep = 0;
    i32 attackInterval;

  private:
    void StartValues();
};

class MonsterInfo {
  public:
    MonsterInfo() { Reset(); }
    virtual ~MonsterInfo() {}
    void Reset();

    u8 active;
    i8 type;  // 1..50, the 1-based monster type
    u8 state;
    i8 offX = 0, offY = 0;
    i8 stepX = 0, stepY = 0;
    u8 status;  // 1 normal, 2 and 3 tinted
    u8 busy;
    u8 pending;
    u16 damage = 0;
    u16 tileX, tileY;
    i16 nextX, nextY;
    i16 cmdX = 0, cmdY = 0;
    i16 cmdTargetX = 0, cmdTargetY = 0;
    i16 destX = 0, destY = 0;
    i32 stamp;
    i16 attackFrames = 0;
    i32 spriteSet, animation, direction, frame;
    u8 spell = 0;
};

class NpcInfo {
  public:
    NpcInfo() { Reset(); }
    virtual ~NpcInfo() {}
    void Reset();

    char name[20] = {};
    u8 active;
    i8 npcType;
    i8 offX = 0, offY = 0;
    u16 tileX, tileY;
    i32 stamp;
    char speechText[200];
    u8 speechShown;
    i32 speechTime;
    u8 speechLength = 0;
    i32 spriteSet, animation, direction, frame;
    i32 variant = 0;
};

class GroundItem {
  public:
    GroundItem() { Clear(); }
    virtual ~GroundItem() {}
    void Clear();

    u8 used;
    u16 itemCode;
    u16 tileX, tileY;
    i32 amount;
    u16 animation;
};

class EffectInfo {
  public:
    EffectInfo() {}
    virtual ~EffectInfo() {}

    u8 inUse = 0;
    u16 kind = 0;
    i32 x = 0, y = 0;
    i32 targetX = 0, targetY = 0;
    i32 stepInterval = 0;
    i32 frameInterval = 0;
    i32 frameStamp = 0;
    i32 stepStamp = 0;
    double stepDX = 0, stepDY = 0;
    double pixelX = 0, pixelY = 0;
    i32 stepIndex = 0;
    i32 stepCount = 0;
    i32 direction16 = 0;
    i32 value = 0;
    i32 spell = 0;
    i32 flightFrames = 0;
    i32 phase = 0;
    u8 landed = 0;
    u8 lightSize = 0;
    u16 spriteSet = 0, glowSet = 0, glowAnim = 0, anim = 0, frame = 0, glowFrame = 0,
        frameOffset = 0;
};

// Definitions are written only by the definition-file loaders; a
// definition never loaded is all zeros.
class ItemDef {
  public:
    ItemDef() = default;
    virtual ~ItemDef() {}

    char name[kDefNameSize + 1];
    u32 price;
    i16 minAttack;
    i16 maxAttack;
    i16 defence;
    i16 strengthBonus;
    i16 constitutionBonus;
    i16 dexterityBonus;
    i16 intelligenceBonus;
    u8 levelReq;
    u8 strengthReq;
    u8 constitutionReq;
    u8 dexterityReq;
    u8 intelligenceReq;
    u8 magicPowerReq;
    u16 iconAnimation;
    u16 iconFrame;
    u8 range;
    u8 maxCharges;
    u16 hpRecovery;
    u16 mpRecovery;
    u16 builtInSpell;  // 255 none
    u8 spellGrade;
    u16 repairCost;
    char description1[kDefDescriptionSize + 1];
    char description2[kDefDescriptionSize + 1];
};

class SpellDef {
  public:
    SpellDef() = default;
    virtual ~SpellDef() {}

    char name[kDefNameSize + 1];
    u8 readMagicPower;
    u8 readGrade;
    u8 fireMin, waterMin, windMin, spiritMin;
    u8 fireMax, waterMax, windMax, spiritMax;
    u8 targetPattern;
    u8 castStyle;
    u16 mpCost;
    u8 readClass;  // 0..3, 255 every class
    u16 gradeGrowth;
    char description1[kDefDescriptionSize + 1];
    char description2[kDefDescriptionSize + 1];
};

extern CharInfo g_characters[g_characterCapacity];
extern MonsterInfo g_monsters[g_monsterCapacity];
extern u32 g_monsterHighWater;
extern NpcInfo g_npcs[kNpcCapacity];
extern GroundItem g_groundItems[kGroundItemCapacity];
extern EffectInfo g_effects[kEffectCapacity];
extern u32 g_effectCount;
extern ItemDef g_itemDefs[kItemDefCount];
extern SpellDef g_spellDefs[kSpellDefCount];

// An item code holds the kind in its low byte and the number within the
// kind in its high byte.
constexpr int ItemKind(u16 code) {
    return code & 0xFF;
}
constexpr int ItemDefIndex(u16 code) {
    return (code & 0xFF) * 256 + (code >> 8);
}
// The definition of an item code; kinds without a definition slot (40 and
// above) give an all-zero definition, as an empty item would.
const ItemDef& ItemDefFor(u16 code);
// True when the code's kind has a definition slot.
constexpr bool ItemCodeHasDef(u16 code) {
    return ItemKind(code) < kItemKinds;
}

// A spell id is school x 50 + number within the school.
constexpr int SpellSchool(u32 id) {
    return static_cast<int>(id / kSpellsPerSchool);
}
constexpr int SpellNumber(u32 id) {
    return static_cast<int>(id % kSpellsPerSchool);
}
constexpr bool SpellIdValid(u32 id) {
    return id < static_cast<u32>(kSpellDefCount);
}
// The definition of a spell id; ids of 200 and above give an all-zero one.
const SpellDef& SpellDefFor(u32 id);

// Back to the state after static construction, for tests and tools: every
// record reconstructed, the definitions zeroed, the counts 0.
void ResetRecordTables();
