/*
 * Holds the sample's item table and answers questions about it: which item a code names, which
 * equipment place a kind goes to and which weapon type it counts as. The table is built once and
 * handed out by reference, and the lookup by code scans it in order. The place and weapon-type
 * functions work from the kind number alone and never read the table, so they also answer for
 * kinds with no sample item, such as 5 or 7.
 */
#include "tools/datakit/items/sample_items.h"

namespace sample {

// Item code = kind | number << 8. A small set that touches every kind of
// entry the client treats differently: potions, weapons of three kinds,
// arrows, a spell book and a return scroll.
const std::vector<Item>& Items() {
    // Built on the first call and constant afterwards. WriteItems in defs_files.cpp puts each
    // entry at record kind * 256 + number of a file with 30 * 256 records, so kind must stay below
    // 30, number below 256, and no pair may repeat, or the later entry overwrites the earlier. A
    // name longer than 20 bytes or a description longer than 21 makes that writer fail. Charges,
    // range and the requirements are stored as single bytes, so 256 would be written as 0.
    static const std::vector<Item> items = {
        {.kind = 1,
         .number = 0,
         .name = "빨간 물약",
         .price = 30,
         .iconAnimation = 1,
         .maxCharges = 1,
         .hpRecovery = 50,
         .description1 = "체력을 조금 회복한다"},
        {.kind = 1,
         .number = 1,
         .name = "큰 빨간 물약",
         .price = 80,
         .iconAnimation = 1,
         .iconFrame = 1,
         .maxCharges = 1,
         .hpRecovery = 150,
         .description1 = "체력을 많이 회복한다"},
        {.kind = 2,
         .number = 0,
         .name = "파란 물약",
         .price = 40,
         .iconAnimation = 2,
         .maxCharges = 1,
         .mpRecovery = 50,
         .description1 = "마력을 조금 회복한다"},
        {.kind = 3,
         .number = 0,
         .name = "단검",
         .price = 200,
         .minAttack = 3,
         .maxAttack = 7,
         .levelReq = 1,
         .strengthReq = 10,
         .iconAnimation = 3,
         .range = 1,
         .maxCharges = 50,
         .repairCost = 2,
         .description1 = "가볍고 날카로운 검"},
        {.kind = 3,
         .number = 1,
         .name = "장검",
         .price = 900,
         .minAttack = 8,
         .maxAttack = 15,
         .strength = 1,
         .levelReq = 5,
         .strengthReq = 20,
         .constitutionReq = 10,
         .iconAnimation = 3,
         .iconFrame = 1,
         .range = 1,
         .maxCharges = 80,
         .repairCost = 4,
         .description1 = "무사의 기본 무기",
         .description2 = "힘 +1"},
        // Requirements no character reaches.
        {.kind = 3,
         .number = 2,
         .name = "전설의 검",
         .price = 99999,
         .minAttack = 40,
         .maxAttack = 60,
         .strength = 5,
         .constitution = 5,
         .dexterity = 5,
         .intelligence = 5,
         .levelReq = 255,
         .strengthReq = 255,
         .constitutionReq = 255,
         .dexterityReq = 255,
         .intelligenceReq = 255,
         .magicPowerReq = 255,
         .iconAnimation = 3,
         .iconFrame = 2,
         .range = 1,
         .maxCharges = 255,
         .repairCost = 50,
         .description1 = "전설로만 전해지는 검",
         .description2 = "아무도 들 수 없다"},
        {.kind = 4,
         .number = 0,
         .name = "사냥꾼의 활",
         .price = 300,
         .minAttack = 4,
         .maxAttack = 9,
         .dexterity = 1,
         .levelReq = 1,
         .dexterityReq = 12,
         .iconAnimation = 4,
         .range = 6,
         .maxCharges = 60,
         .repairCost = 3,
         .description1 = "멀리서 쏘는 활",
         .description2 = "민첩 +1"},
        {.kind = 6,
         .number = 0,
         .name = "화염 지팡이",
         .price = 1200,
         .minAttack = 2,
         .maxAttack = 5,
         .intelligence = 2,
         .levelReq = 3,
         .intelligenceReq = 14,
         .magicPowerReq = 1,
         .iconAnimation = 6,
         .range = 1,
         .maxCharges = 20,
         .builtInSpell = 1,
         .spellGrade = 3,
         .repairCost = 5,
         .description1 = "화염탄이 깃든 지팡이",
         .description2 = "지력 +2"},
        {.kind = 13,
         .number = 0,
         .name = "나무 화살",
         .price = 100,
         .iconAnimation = 13,
         .maxCharges = 100,
         .description1 = "활에 쓰는 화살"},
        // A spell book: its number is the spell id it teaches.
        {.kind = 14,
         .number = 1,
         .name = "화염탄의 서",
         .price = 500,
         .iconAnimation = 14,
         .iconFrame = 1,
         .maxCharges = 1,
         .description1 = "화염탄을 배운다"},
        {.kind = 15,
         .number = 0,
         .name = "귀환 주문서",
         .price = 50,
         .iconAnimation = 15,
         .maxCharges = 1,
         .description1 = "마을로 돌아간다"},
    };
    return items;
}

// The pointer refers into the static table, so it stays valid between calls and must not be freed.
// Code 0x0103 finds kind 3, number 1.
const Item* FindItem(int code) {
    for (const Item& item : Items())
        if (item.Code() == code) return &item;
    // Callers must expect null: 0x0005, for instance, has no entry.
    return nullptr;
}

// Gives -1 for kinds that are not worn, such as 1 or 14.
int PlaceOf(int kind, int mode) {
    switch (kind) {
        case 3:
        case 4:
        case 5:
        case 6:
            return kWeaponPlace;
        case 7:
            return 0;
        case 8:
            return 1;
        case 9:
            return 6;
        case 10:
            return 7;
        case 11:
            // Only this kind depends on mode: 1 gives place 5, anything else 4.
            return mode == 1 ? 5 : 4;
        case 12:
        case 13:
            return 2;  // shields and arrows: the left hand
        default:
            return -1;
    }
}

bool FitsPlace(int kind, int place) {
    // Trying both modes lets kind 11 fit place 4 as well as 5. Without the sign test, place -1
    // would match every kind that has no place.
    return place >= 0 && (PlaceOf(kind, 0) == place || PlaceOf(kind, 1) == place);
}

int WeaponTypeOf(int kind) {
    // Kinds 3 to 6 become types 1 to 4, so a bow of kind 4 gives 2; 0 means not a weapon.
    return kind >= 3 && kind <= 6 ? kind - 2 : 0;
}

}  // namespace sample
