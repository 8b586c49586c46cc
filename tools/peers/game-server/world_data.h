// The game server's accounts and characters, read from the accounts file,
// and the lobby's fixed-size replies built from them.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/records/server_records.h"

namespace gameserver {

using peers::Bytes;

constexpr int32_t kListMagic = 123456789;
constexpr int kSlotCount = 4;
constexpr int kCharacterListSize = 136;
constexpr int kOwnRecordSize = 2088;
constexpr int kNearbyRecordSize = 27;
constexpr int kMaxCharIndex = 2000;  // the client's character table

// Create results besides the new slot number.
constexpr int32_t kCreateNameTaken = -201;
constexpr int32_t kCreateNoFreeSlot = -202;
constexpr int32_t kCreateRefused = -203;  // bad class or empty name

struct Character {
    int index = 0;      // the client's character index, below 2,000
    std::string name;   // Wansung bytes, at most 12
    int charClass = 0;  // 0..3, also the faction
    int level = 1, attack = 10, defence = 10;
    std::array<int, 4> stats{10, 10, 10, 10};  // strength, dexterity, constitution, intelligence
    int stamina = 100, magic = 1;
    std::array<int, 8> pairs{};              // the four figure pairs: first row, then second
    std::array<int, 8> equip{};              // bag slots of the eight equipment places
    std::map<int, int> spells;               // spell id -> level
    std::map<int, std::pair<int, int>> bag;  // bag slot -> item code, charges
    int hp = 100, mp = 50, maxHp = 100, maxMp = 50;
    int32_t exp = 0, nextExp = 100, gold = 0;
    int guild = 0, rank = 0, weapon = 0, spell = 0;
    int x = 32, y = 32;
    std::array<int, 4> quick{0, 0, 0, 0};
    std::array<int, 4> spellQuick{255, 255, 255, 255};
    int statPoints = 0, spellPoints = 0;
    std::array<int, 5> skills{};
    int portrait = 0;
};

// A character already in the world, listed at every world entry.
struct NearbyCharacter {
    int index = 0, x = 0, y = 0, charClass = 0, weapon = 0, state = 0, guild = 0, rank = 0;
    std::string name;
};

struct Account {
    std::string name;
    std::vector<Character> characters;  // the slots in order, at most four
};

// Everything the file gives; shared by the connections under `mutex`.
struct World {
    std::mutex mutex;
    std::map<int32_t, Account> accounts;  // by login key
    std::vector<NearbyCharacter> nearby;
    std::array<int8_t, 16> classFigures{12, 8, 10, 6, 8, 7, 9, 12, 9, 12, 7, 8, 14, 6, 12, 4};
    int spawnX = 32, spawnY = 32;
    int nextIndex = 1;
};

// Reads the accounts file into world; false with a message on stderr
// (naming the line) when a line does not parse.
bool LoadWorld(const std::string& path, World* world);
// Writes the world back in the accounts file's form (every field of every
// character, so LoadWorld gives it back whole): into path + ".tmp" first,
// flushed to the disk, then renamed over path, so the file is at every
// moment the old one or the new one whole. False with a message on stderr;
// the old file is then untouched. The caller holds the world's lock.
bool SaveWorld(const std::string& path, const World& world);

// The lobby's replies, built under the world's lock by the caller.
Bytes CharacterList(const Account& account);
Bytes ClassFigures(const World& world);
Bytes OwnCharacterRecord(const Character& c);
// The nearby list's 7-byte head with the given length, then the records.
Bytes NearbyHead(uint32_t length);
Bytes NearbyList(const World& world, int ownIndex);
// Adds a character of class `cls` named `name` to the account: the new
// slot number, or one of the kCreate results. A name with a blank or a
// control byte is refused (kCreateRefused): the accounts file could not
// hold it.
int32_t CreateCharacter(World* world, Account* account, int cls, const std::string& name);

}  // namespace gameserver
