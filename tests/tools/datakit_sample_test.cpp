// The sample characters as the client and the game server meet them: each
// wears in every equipment place an item that place takes, one the client
// lets it use, and shows the weapon type of what is in its weapon hand; it
// carries only items that Item.Iif defines, with no more charges than they
// hold, and knows only spells that Magic.Mgf defines; its HP, MP and stamina
// are within the maxima the client computes from its figures. And the
// welcome notice names only keys that do what it says of them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/item_rules.h"
#include "core/player.h"
#include "core/tables.h"
#include "platform/text.h"
#include "tests/support/support.h"
#include "tools/datakit/items/sample_items.h"
#include "tools/peers/game-server/world_data.h"

namespace {

using gameserver::Character;

class DatakitSample : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ResetRecordTables();
        ClearRawTables();
        const std::string& kit = testsupport::DatakitFolder();
        ASSERT_EQ(ReadItemFile(kit + "/Item.Iif"), 1);
        ASSERT_EQ(ReadSpellFile(kit + "/Magic.Mgf"), 1);
        ConvertItemRecords();
        ConvertSpellRecords();
        BuildLevelTable();
    }
    // Every character of the sample's accounts, as the game server reads them.
    static std::vector<Character> Characters() {
        gameserver::World world;
        EXPECT_TRUE(
            gameserver::LoadWorld(testsupport::DatakitFolder() + "/game-accounts.txt", &world));
        std::vector<Character> out;
        for (const auto& [key, account] : world.accounts)
            out.insert(out.end(), account.characters.begin(), account.characters.end());
        return out;
    }
    // The player block as the world entry fills it for that character.
    static void Become(const Character& c) {
        ClearPlayerBlock();
        g_myFaction = u8(c.charClass);
        g_level = u16(c.level);
        g_magicPower = u16(c.magic);
        for (int i = 0; i < 4; ++i) g_baseStats[i] = u16(c.stats[i]);
        for (int e = 0; e < kEquipSlotCount; ++e) g_inventory[e] = u16(c.equip[e]);
        for (const auto& [slot, item] : c.bag) {
            g_inventory[kBagBase + slot] = u16(item.first);
            g_inventory[kBagChargeBase + slot] = u16(item.second);
        }
        RecalcPlayerStats();
    }
};

TEST_F(DatakitSample, EveryCharacterWearsWhatItsPlacesTakeAndCarriesDefinedItems) {
    const std::vector<Character> all = Characters();
    ASSERT_EQ(all.size(), 3u);
    for (const Character& c : all) {
        SCOPED_TRACE(plat::Cp949ToUtf8(c.name));
        for (const auto& [slot, item] : c.bag) {
            const auto [code, charges] = item;
            EXPECT_GE(slot, 1) << "bag slot 0 holds the gold";
            ASSERT_TRUE(ItemCodeHasDef(u16(code))) << code;
            const ItemDef& def = ItemDefFor(u16(code));
            EXPECT_NE(def.name[0], 0)
                << "bag slot " << slot << ": item " << code << " has no definition";
            EXPECT_GE(charges, 1) << "bag slot " << slot;
            EXPECT_LE(charges, def.maxCharges) << "bag slot " << slot;
        }
        Become(c);
        std::set<int> worn;
        for (int place = 0; place < kEquipSlotCount; ++place) {
            const int slot = c.equip[place];
            if (slot == 0) continue;
            ASSERT_TRUE(c.bag.count(slot)) << "place " << place << " wears empty bag slot " << slot;
            const int code = c.bag.at(slot).first;
            EXPECT_TRUE(sample::FitsPlace(code & 0xFF, place))
                << "place " << place << " does not take item " << code;
            EXPECT_TRUE(worn.insert(slot).second) << "bag slot " << slot << " worn twice";
            EXPECT_EQ(CanUseItem(u16(code)), 1) << "item " << code << " is beyond the character";
        }
        const int inHand = c.equip[sample::kWeaponPlace];
        EXPECT_EQ(c.weapon, inHand ? sample::WeaponTypeOf(c.bag.at(inHand).first & 0xFF) : 0);
        for (const auto& [id, level] : c.spells) {
            ASSERT_LT(id, kSpellDefCount);
            EXPECT_NE(g_spellDefs[id].name[0], 0) << "spell " << id << " has no definition";
        }
        // The figures within the client's maxima, which the file gives too.
        EXPECT_LE(c.hp, g_maxHp);
        EXPECT_LE(c.mp, g_maxMp);
        EXPECT_LE(c.stamina, g_maxStamina);
        EXPECT_EQ(c.maxHp, g_maxHp);
        EXPECT_EQ(c.maxMp, g_maxMp);
    }
}

// The notice's line of keys: every key it names is one the client handles in
// the world, for what the line says it does.
TEST_F(DatakitSample, TheNoticeNamesKeysThatDoWhatItSays) {
    // The file's Wansung bytes, as this file's literals are.
    const std::vector<u8> raw =
        testsupport::ReadBytes(testsupport::DatakitFolder() + "/notice.txt");
    const std::string text(raw.begin(), raw.end());
    // What each key does in the world, as the notice may word it.
    const std::map<std::string, std::vector<std::string>> kKeys = {
        {"Esc", {"메뉴"}},
        {"Enter", {"채팅"}},
        {"I", {"가방"}},
        {"C", {"캐릭터"}},
        {"M", {"마법"}},
        {"E", {"교환"}},
        {"Space", {"달리기"}},
        {"F11", {"PK"}},
        {"Shift+Space", {"한/영"}},
        {"Ctrl+Enter", {"채팅 모드"}},
        {"F1~F4", {"아이템 단축"}},
        {"F5~F8", {"마법 단축"}},
    };
    std::istringstream lines(text);
    std::string line;
    bool inKeys = false;
    int named = 0;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line == "단축키") {
            inKeys = true;
            continue;
        }
        if (!inKeys) continue;
        if (line.empty()) break;
        std::istringstream items(line);
        for (std::string item; std::getline(items, item, ',');) {
            while (!item.empty() && item.front() == ' ') item.erase(item.begin());
            const size_t blank = item.find(' ');
            const std::string key = item.substr(0, blank);
            const std::string does = blank == std::string::npos ? "" : item.substr(blank + 1);
            SCOPED_TRACE(item);
            auto it = kKeys.find(key);
            ASSERT_NE(it, kKeys.end()) << "the client has no key " << key << " in the world";
            bool fits = false;
            for (const std::string& word : it->second) fits |= does.rfind(word, 0) == 0;
            EXPECT_TRUE(fits) << key << " does not do " << does;
            ++named;
        }
    }
    EXPECT_GE(named, 3);
}

}  // namespace
