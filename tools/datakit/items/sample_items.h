// The sample's items: every definition the data kit writes into Item.Iif,
// and the sample world's rules for wearing them (the equipment place of an
// item kind and the weapon type it shows). The game server trades, equips
// and heals by the same table, so what it sends agrees with what the client
// reads from Item.Iif.
#pragma once
#include <cstdint>
#include <vector>

namespace sample {

struct Item {
    int kind, number;
    const char* name = "";  // Wansung, as the description lines
    uint32_t price = 0;
    int minAttack = 0, maxAttack = 0, defence = 0;
    int strength = 0, constitution = 0, dexterity = 0, intelligence = 0;  // bonuses
    int levelReq = 0, strengthReq = 0, constitutionReq = 0, dexterityReq = 0, intelligenceReq = 0,
        magicPowerReq = 0;
    int iconAnimation = 0, iconFrame = 0;
    int range = 0, maxCharges = 0, hpRecovery = 0, mpRecovery = 0;
    int builtInSpell = 255, spellGrade = 0, repairCost = 0;
    const char* description1 = "";
    const char* description2 = "";

    int Code() const { return kind | number << 8; }
};

// Every defined item, by kind and number. Definition 0 (gold) is not listed:
// it stays all zeros.
const std::vector<Item>& Items();
// The item of that code, or nullptr when the sample defines none.
const Item* FindItem(int code);

// Equipment places: 0 head, 1 neck, 2 left hand, 3 right hand (the weapon
// hand), 4 left and 5 right bracelet, 6 body, 7 feet.
constexpr int kWeaponPlace = 3;
constexpr int kPlaceCount = 8;

// The place an item of this kind is worn in (mode 1: the right-hand one of
// a pair of places), or -1 for a kind that is not worn.
int PlaceOf(int kind, int mode = 0);
// Whether an item of this kind may be worn in this place (either of a pair).
bool FitsPlace(int kind, int place);
// The weapon type a character shows with an item of this kind in the weapon
// hand: 1 sword, 2 bow, 3 axe, 4 staff; 0 for anything else.
int WeaponTypeOf(int kind);

}  // namespace sample
