// The player block: everything the client knows about its own character and
// the current stay in the world, in one object that is cleared in one go
// (game start and the return to character selection). Each field is also
// reachable under its global name (g_myCharIndex, g_inventory, ...), which
// refers into the block.
#pragma once
#include "platform/types.h"

// The shop block: the list the NPC offers and the quantities chosen.
struct ShopList {
    u16 count;
    u16 itemCodes[100];
    u16 quantities[100];  // 0..30 per entry
    u8 stock[100];        // 0 sold out, 255 unlimited, else the number left
    u8 firstRow;
    u16 scrollRange;
    u16 thumbOffset;
    u16 thumbStep;
};

// The sell list (152 bytes).
struct SellList {
    i32 entryCount;  // 0..10
    u16 itemCodes[10];
    u16 counts[10];
    u8 bagIndexes[10];
    u8 firstRow;
    u16 scrollRange;
    u16 thumbOffset;
    u16 thumbStep;
    u8 saleMarks[90];  // 1 for each bag index on the list
};
static_assert(sizeof(SellList) == 152);

// One side of an exchange: first the own side, then the partner's.
struct ExchangeSide {
    u16 charIndex;
    u16 itemCodes[6];
    i32 gold[6];
    u8 bagIndexes[6];
    u8 confirmed;
};

// The cell of the last move request sent.
struct MoveTarget {
    u16 x, y;
};

inline constexpr int kChatLineCount = 5;
inline constexpr int kChatLineSize = 100;
inline constexpr int kInputHistoryLines = 100;
inline constexpr int kNoticeLineCount = 300;
inline constexpr int kGuildNameCount = 660;

struct PlayerBlock {
    u16 myCharIndex;
    char myName[18];
    u16 currentNpc;
    MoveTarget lastMoveTarget;
    char chatLines[kChatLineCount][kChatLineSize];
    u8 chatKinds[kChatLineCount];
    u8 chatIndex;
    u8 chatTop;
    char inputHistory[kInputHistoryLines][100];
    i32 inputHistoryCursor;  // 0..99
    char announcement[200];
    u8 announcementShown;
    i32 announcementTime;
    u8 noticePresent;
    char noticeLines[kNoticeLineCount][100];
    i32 noticeWidest;
    i32 noticeScrollRange;
    i32 noticeScrollStep;
    i32 noticeTop;
    i32 noticeThumb;
    i32 noticeDontShow;
    u8 selectedBagSlot;
    u8 selectedSpell;
    u8 spellSchool;
    u8 spellPage[4];
    u8 pkMode;
    u8 myFaction;  // 0..3
    u16 level;
    u16 attack;
    u16 defence;
    u8 weaponSkills[5];  // sword, bow, axe, spear, staff
    u16 baseStats[4];    // strength, dexterity, constitution, intelligence
    float attributes[4];
    u16 stamina;
    u16 maxStamina;
    u16 magicPower;
    u16 figurePairs[2][4];
    u16 inventory[960];
    u16 statPoints;
    u16 spellPoints;
    i16 hp, mp;
    i16 maxHp, maxMp;
    i32 exp;
    i32 nextExp;
    i32 gold;
    SellList sellList;
    ShopList shopList;
    i32 exchangeState;  // 0 none, 1 requested, 2 open
    ExchangeSide exchangeSides[2];
    i32 combatLockUntil;
    char guildNames[kGuildNameCount][20];
    u16 guildNameCount;
    char whisperTarget[16];
    char whisperLines[kChatLineCount][kChatLineSize];
    u8 whisperKinds[kChatLineCount];
    i32 whisperTime;
};

extern PlayerBlock g_player;

// Fills the whole block with zeros.
void ClearPlayerBlock();

// The block's fields under their global names.
inline constexpr u16& g_myCharIndex = g_player.myCharIndex;
inline constexpr char (&g_myName)[18] = g_player.myName;
inline constexpr u16& g_currentNpc = g_player.currentNpc;
inline constexpr MoveTarget& g_lastMoveTarget = g_player.lastMoveTarget;
inline constexpr char (&g_chatLines)[kChatLineCount][kChatLineSize] = g_player.chatLines;
inline constexpr u8 (&g_chatKinds)[kChatLineCount] = g_player.chatKinds;
inline constexpr u8& g_chatIndex = g_player.chatIndex;
inline constexpr u8& g_chatTop = g_player.chatTop;
inline constexpr char (&g_inputHistory)[kInputHistoryLines][100] = g_player.inputHistory;
inline constexpr i32& g_inputHistoryCursor = g_player.inputHistoryCursor;
inline constexpr char (&g_announcement)[200] = g_player.announcement;
inline constexpr u8& g_announcementShown = g_player.announcementShown;
inline constexpr i32& g_announcementTime = g_player.announcementTime;
inline constexpr u8& g_noticePresent = g_player.noticePresent;
inline constexpr char (&g_noticeLines)[kNoticeLineCount][100] = g_player.noticeLines;
inline constexpr i32& g_noticeWidest = g_player.noticeWidest;
inline constexpr i32& g_noticeScrollRange = g_player.noticeScrollRange;
inline constexpr i32& g_noticeScrollStep = g_player.noticeScrollStep;
inline constexpr i32& g_noticeTop = g_player.noticeTop;
inline constexpr i32& g_noticeThumb = g_player.noticeThumb;
inline constexpr i32& g_noticeDontShow = g_player.noticeDontShow;
inline constexpr u8& g_selectedBagSlot = g_player.selectedBagSlot;
inline constexpr u8& g_selectedSpell = g_player.selectedSpell;
inline constexpr u8& g_spellSchool = g_player.spellSchool;
inline constexpr u8 (&g_spellPage)[4] = g_player.spellPage;
inline constexpr u8& g_pkMode = g_player.pkMode;
inline constexpr u8& g_myFaction = g_player.myFaction;
inline constexpr u16& g_level = g_player.level;
inline constexpr u16& g_attack = g_player.attack;
inline constexpr u16& g_defence = g_player.defence;
inline constexpr u8 (&g_weaponSkills)[5] = g_player.weaponSkills;
inline constexpr u16 (&g_baseStats)[4] = g_player.baseStats;
inline constexpr float (&g_attributes)[4] = g_player.attributes;
inline constexpr u16& g_stamina = g_player.stamina;
inline constexpr u16& g_maxStamina = g_player.maxStamina;
inline constexpr u16& g_magicPower = g_player.magicPower;
inline constexpr u16 (&g_figurePairs)[2][4] = g_player.figurePairs;
inline constexpr u16 (&g_inventory)[960] = g_player.inventory;
inline constexpr u16& g_statPoints = g_player.statPoints;
inline constexpr u16& g_spellPoints = g_player.spellPoints;
inline constexpr i16& g_hp = g_player.hp;
inline constexpr i16& g_mp = g_player.mp;
inline constexpr i16& g_maxHp = g_player.maxHp;
inline constexpr i16& g_maxMp = g_player.maxMp;
inline constexpr i32& g_exp = g_player.exp;
inline constexpr i32& g_nextExp = g_player.nextExp;
inline constexpr i32& g_gold = g_player.gold;
inline constexpr SellList& g_sellList = g_player.sellList;
inline constexpr ShopList& g_shopList = g_player.shopList;
inline constexpr i32& g_exchangeState = g_player.exchangeState;
inline constexpr ExchangeSide (&g_exchangeSides)[2] = g_player.exchangeSides;
inline constexpr i32& g_combatLockUntil = g_player.combatLockUntil;
inline constexpr char (&g_guildNames)[kGuildNameCount][20] = g_player.guildNames;
inline constexpr u16& g_guildNameCount = g_player.guildNameCount;
inline constexpr char (&g_whisperTarget)[16] = g_player.whisperTarget;
inline constexpr char (&g_whisperLines)[kChatLineCount][kChatLineSize] = g_player.whisperLines;
inline constexpr u8 (&g_whisperKinds)[kChatLineCount] = g_player.whisperKinds;
inline constexpr i32& g_whisperTime = g_player.whisperTime;

// g_inventory's index ranges.
inline constexpr int kEquipSlotCount = 8;  // 0..7: the bag slot worn, 0 empty
inline constexpr int kWeaponSlot = 3;
inline constexpr int kSpellLevelBase = 8;  // 8 + spell id: its level, 0 not learnt
inline constexpr int kBagBase = 208;       // 208 + s: item code of bag slot s
inline constexpr int kBagSlotCount = 90;
inline constexpr int kQuickSlotBase = 498;
inline constexpr int kSpellQuickSlotBase = 502;
inline constexpr int kQuickSlotCountBase = 506;
inline constexpr int kBagChargeBase = 600;  // 600 + s: charges of bag slot s

inline constexpr u16* g_quickSlots = &g_player.inventory[kQuickSlotBase];
inline constexpr u16* g_spellQuickSlots = &g_player.inventory[kSpellQuickSlotBase];
inline constexpr u16* g_quickSlotCounts = &g_player.inventory[kQuickSlotCountBase];

// Checked readers: a bag slot outside 0..89 holds nothing (code 0, no
// charges); a spell id of 200 or more is not learnt.
constexpr bool BagSlotValid(u32 slot) {
    return slot < static_cast<u32>(kBagSlotCount);
}
inline u16 BagItemCode(u32 slot) {
    return BagSlotValid(slot) ? g_inventory[kBagBase + slot] : 0;
}
inline u16 BagCharges(u32 slot) {
    return BagSlotValid(slot) ? g_inventory[kBagChargeBase + slot] : 0;
}
inline u16 SpellLevel(u32 id) {
    return id < 200 ? g_inventory[kSpellLevelBase + id] : 0;
}
// The item code worn in equipment slot e (0..7), 0 when empty.
inline u16 EquippedItemCode(int e) {
    return BagItemCode(g_inventory[e]);
}

// Experience at which level L begins, L = 0..199.
inline constexpr int kLevelTableSize = 200;
extern i32 g_levelTable[kLevelTableSize];
void BuildLevelTable();
// The experience threshold after `level`; levels past the table give its
// last entry.
i32 NextLevelExp(u32 level);

// Derives the effective attributes, attack, defence, the maxima and the next
// level's threshold from level, faction, attributes and equipment.
void RecalcPlayerStats();
