/*
 * Turns a line-based text file into a World, writes a World back as the same text, and packs parts
 * of it into byte replies with fixed offsets. LoadWorld cuts a line into words and hands its
 * field=value pairs to range-checking helpers, whose limits match the widths that the reply
 * builders store. SaveWorld must use the words those helpers know, or its output cannot be loaded
 * again. Loading and creating characters share the name check and the nextIndex counter. Nothing
 * here takes the World's mutex.
 */
#include "tools/peers/game-server/world_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace gameserver {
namespace {

// Low byte first, keeping the low 16 bits only, so -1 and 65535 both become FF FF. The buffer must
// already reach at + 1.
void Put16(Bytes& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(unsigned(v) >> 8);
}
// Low byte first; the 64-bit parameter takes signed and unsigned 32-bit values alike. 123456789
// (0x075BCD15) is stored as 15 CD 5B 07.
void Put32(Bytes& b, size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint64_t(v) >> (8 * i));
}
// Writes no terminator and no padding: a shorter text relies on the buffer being zeroed
// beforehand, and a longer one is cut at n bytes.
void PutText(Bytes& b, size_t at, const std::string& s, size_t n) {
    std::memcpy(b.data() + at, s.data(), std::min(s.size(), n));
}

// Base 0 lets the file use C notation: "0x10" is 16 and "010" is 8. The whole text must be a
// number, so "12a" fails, and *out changes only on success. The limits must fit an int.
bool Number(const std::string& text, long lo, long hi, int* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

// A trailing separator adds no part: "1,2," gives two parts and "" gives none, while "1,,2" gives
// three with an empty one in the middle.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

// Needs exactly N numbers. A bad one further on leaves the earlier ones already stored in *out, so
// the caller must drop the target on false.
template <size_t N>
bool NumberList(const std::string& text, long lo, long hi, std::array<int, N>* out) {
    std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != N) return false;
    for (size_t i = 0; i < N; ++i)
        if (!Number(parts[i], lo, hi, &(*out)[i])) return false;
    return true;
}

// One "field=value" of a character line; false for an unknown field or a
// value that does not fit.
bool CharacterField(const std::string& key, const std::string& v, Character* c) {
    // A row ties a word of the file to a member and its range, so a plain integer field needs only
    // a new row here and its counterpart in CharacterLine.
    struct IntField {
        const char* name;
        int Character::*field;
        long lo, hi;
    };
    // The ranges follow the widths in OwnCharacterRecord: 0..255 for a single byte, 0..65535 for
    // an unsigned 16-bit field. hp and mp are signed 16-bit, and exp, nextexp and gold signed
    // 32-bit.
    static const IntField kInts[] = {
        {"index", &Character::index, 0, kMaxCharIndex - 1},
        {"class", &Character::charClass, 0, 3},
        {"level", &Character::level, 0, 65535},
        {"attack", &Character::attack, 0, 65535},
        {"defence", &Character::defence, 0, 65535},
        {"stamina", &Character::stamina, 0, 65535},
        {"magic", &Character::magic, 0, 65535},
        {"hp", &Character::hp, -32768, 32767},
        {"mp", &Character::mp, -32768, 32767},
        {"maxhp", &Character::maxHp, 0, 65535},
        {"maxmp", &Character::maxMp, 0, 65535},
        {"exp", &Character::exp, INT32_MIN, INT32_MAX},
        {"nextexp", &Character::nextExp, INT32_MIN, INT32_MAX},
        {"gold", &Character::gold, INT32_MIN, INT32_MAX},
        {"guild", &Character::guild, 0, 65535},
        {"rank", &Character::rank, 0, 65535},
        {"weapon", &Character::weapon, 0, 255},
        {"spell", &Character::spell, 0, 255},
        {"x", &Character::x, 0, 65535},
        {"y", &Character::y, 0, 65535},
        {"statpoints", &Character::statPoints, 0, 65535},
        {"spellpoints", &Character::spellPoints, 0, 65535},
        {"portrait", &Character::portrait, 0, 65535},
    };
    for (const IntField& f : kInts)
        if (key == f.name) return Number(v, f.lo, f.hi, &(c->*f.field));
    if (key == "name") {
        c->name = v;
        // Counted in bytes: 12 is the room that the reply builders give a name.
        return !v.empty() && v.size() <= 12;
    }
    if (key == "stats") return NumberList(v, 0, 65535, &c->stats);
    if (key == "pairs") return NumberList(v, 0, 65535, &c->pairs);
    if (key == "equip") return NumberList(v, 0, 65535, &c->equip);
    if (key == "quick") return NumberList(v, 0, 65535, &c->quick);
    if (key == "spellquick") return NumberList(v, 0, 65535, &c->spellQuick);
    if (key == "skills") return NumberList(v, 0, 255, &c->skills);
    // Ids stop at 199 because the own record has two bytes per id from 72: id 199 lands at 470,
    // right before the bag at 472. A repeated id keeps the last level, and an empty value gives no
    // spells.
    if (key == "spells") {
        for (const std::string& item : Split(v, ',')) {
            std::vector<std::string> p = Split(item, ':');
            int id, level;
            if (p.size() != 2 || !Number(p[0], 0, 199, &id) || !Number(p[1], 0, 65535, &level))
                return false;
            c->spells[id] = level;
        }
        return true;
    }
    // An item is slot:code or slot:code:charges, with charges 0 when left out: "3:120" stores
    // {120, 0} in slot 3. A repeated slot keeps the last item.
    if (key == "bag") {
        for (const std::string& item : Split(v, ',')) {
            std::vector<std::string> p = Split(item, ':');
            int slot, code, charges = 0;
            if (p.size() < 2 || p.size() > 3 || !Number(p[0], 0, 89, &slot) ||
                !Number(p[1], 0, 65535, &code) ||
                (p.size() == 3 && !Number(p[2], 0, 65535, &charges)))
                return false;
            c->bag[slot] = {code, charges};
        }
        return true;
    }
    return false;
}

// Differs from CharacterField in its class range, which is any byte value here instead of 0..3.
bool NearbyField(const std::string& key, const std::string& v, NearbyCharacter* n) {
    if (key == "name") {
        n->name = v;
        return !v.empty() && v.size() <= 12;
    }
    struct IntField {
        const char* name;
        int NearbyCharacter::*field;
        long hi;
    };
    static const IntField kInts[] = {
        {"index", &NearbyCharacter::index, kMaxCharIndex - 1},
        {"x", &NearbyCharacter::x, 65535},
        {"y", &NearbyCharacter::y, 65535},
        {"class", &NearbyCharacter::charClass, 255},
        {"weapon", &NearbyCharacter::weapon, 255},
        {"state", &NearbyCharacter::state, 255},
        {"guild", &NearbyCharacter::guild, 65535},
        {"rank", &NearbyCharacter::rank, 65535},
    };
    for (const IntField& f : kInts)
        if (key == f.name) return Number(v, 0, f.hi, &(n->*f.field));
    return false;
}

// Compares bytes exactly, so upper and lower case differ, and looks through the characters of all
// accounts but not the nearby list.
bool NameTaken(const World& world, const std::string& name) {
    for (const auto& [key, account] : world.accounts)
        for (const Character& c : account.characters)
            if (c.name == name) return true;
    return false;
}

}  // namespace

// Adds to the world while reading, so after a false return it holds whatever came before the bad
// line. Order matters in the file: a character belongs to the latest account line above it.
bool LoadWorld(const std::string& path, World* world) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "game-server: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    // Stays valid while more accounts are added, since inserting into a std::map does not move its
    // elements.
    Account* account = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "game-server: %s:%d: %s\n", path.c_str(), lineNo, why.c_str());
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // The stream is binary, so a file with CR LF line ends still carries the CR here; left in
        // place, it would turn a blank line into an unknown word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        if (word == "classes") {
            if (rest.size() != 16) return fail("classes needs 16 figures");
            for (int i = 0; i < 16; ++i) {
                int v;
                if (!Number(rest[i], -128, 127, &v)) return fail("a class figure is -128..127");
                world->classFigures[i] = int8_t(v);
            }
        } else if (word == "spawn") {
            if (rest.size() != 2 || !Number(rest[0], 0, 65535, &world->spawnX) ||
                !Number(rest[1], 0, 65535, &world->spawnY))
                return fail("spawn X Y");
        } else if (word == "account") {
            int key;
            if (rest.size() != 2 || !Number(rest[0], 1, INT32_MAX, &key))
                return fail("account KEY NAME (KEY above 0)");
            // Without this check, operator[] below would return the existing account and the new
            // line would rename it.
            if (world->accounts.count(key)) return fail("a second account with that key");
            account = &world->accounts[key];
            account->name = rest[1];
        } else if (word == "character" || word == "nearby") {
            Character c;
            NearbyCharacter n;
            // Uses the spawn point known so far: a spawn line further down does not move this
            // character, while its own x= and y= fields override it.
            c.x = world->spawnX, c.y = world->spawnY;
            bool hasIndex = false;
            for (const std::string& kv : rest) {
                size_t eq = kv.find('=');
                if (eq == std::string::npos) return fail("field=value expected: " + kv);
                std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
                // Index 0 is a valid value, so the default 0 in c.index cannot tell whether the
                // line gave one.
                hasIndex |= key == "index";
                bool ok = word == "character" ? CharacterField(key, value, &c)
                                              : NearbyField(key, value, &n);
                if (!ok) return fail("bad field " + kv);
            }
            if (word == "nearby") {
                if (n.name.empty()) return fail("a nearby character needs a name");
                world->nearby.push_back(n);
                // Keeps nextIndex above the indexes read so far: after a nearby index=40 the next
                // automatic index is 41.
                world->nextIndex = std::max(world->nextIndex, n.index + 1);
                continue;
            }
            if (!account) return fail("a character before any account");
            if (account->characters.size() >= kSlotCount) return fail("more than four characters");
            if (c.name.empty()) return fail("a character needs a name");
            if (NameTaken(*world, c.name)) return fail("a second character named " + c.name);
            if (!hasIndex) c.index = world->nextIndex;
            // A given index was already range-checked, so this stops automatic ones: an earlier
            // index=1999 moves nextIndex to 2000.
            if (c.index >= kMaxCharIndex) return fail("no character index left below 2000");
            world->nextIndex = std::max(world->nextIndex, c.index + 1);
            account->characters.push_back(c);
        } else {
            return fail("unknown line " + word);
        }
    }
    return true;
}

namespace {

// Gives the comma form that NumberList reads, such as "10,10,10,10".
template <size_t N>
std::string Joined(const std::array<int, N>& values) {
    std::string s;
    for (size_t i = 0; i < N; ++i) s += (i ? "," : "") + std::to_string(values[i]);
    return s;
}

// LoadWorld splits on blanks and CharacterField rejects unknown words, so each name written here
// must be known there and no value may contain a blank. The index is always written, so a
// character keeps its number across a reload.
std::string CharacterLine(const Character& c) {
    std::string s = "character index=" + std::to_string(c.index) + " name=" + c.name;
    auto field = [&](const char* name, const std::string& value) {
        s += std::string(" ") + name + "=" + value;
    };
    auto number = [&](const char* name, int64_t value) { field(name, std::to_string(value)); };
    number("class", c.charClass);
    number("level", c.level);
    number("attack", c.attack);
    number("defence", c.defence);
    field("stats", Joined(c.stats));
    number("stamina", c.stamina);
    number("magic", c.magic);
    field("pairs", Joined(c.pairs));
    field("equip", Joined(c.equip));
    // bag=slot:code:charges,... and spells=id:level,..., left out when empty.
    auto listed = [&](const char* name, const auto& entries, auto entry) {
        std::string list;
        // A std::map runs in key order, so equal contents give equal text. A bag with item 120 and
        // 5 charges in slot 3 becomes "3:120:5".
        for (const auto& [key, value] : entries)
            list += (list.empty() ? "" : ",") + std::to_string(key) + ":" + entry(value);
        if (!list.empty()) field(name, list);
    };
    listed("bag", c.bag, [](const std::pair<int, int>& item) {
        return std::to_string(item.first) + ":" + std::to_string(item.second);
    });
    listed("spells", c.spells, [](int level) { return std::to_string(level); });
    number("hp", c.hp);
    number("mp", c.mp);
    number("maxhp", c.maxHp);
    number("maxmp", c.maxMp);
    number("exp", c.exp);
    number("nextexp", c.nextExp);
    number("gold", c.gold);
    number("guild", c.guild);
    number("rank", c.rank);
    number("weapon", c.weapon);
    number("spell", c.spell);
    number("x", c.x);
    number("y", c.y);
    field("quick", Joined(c.quick));
    field("spellquick", Joined(c.spellQuick));
    number("statpoints", c.statPoints);
    number("spellpoints", c.spellPoints);
    field("skills", Joined(c.skills));
    number("portrait", c.portrait);
    return s;
}

// Its words must match those of NearbyField.
std::string NearbyLine(const NearbyCharacter& n) {
    return "nearby index=" + std::to_string(n.index) + " x=" + std::to_string(n.x) +
           " y=" + std::to_string(n.y) + " class=" + std::to_string(n.charClass) +
           " weapon=" + std::to_string(n.weapon) + " state=" + std::to_string(n.state) +
           " guild=" + std::to_string(n.guild) + " rank=" + std::to_string(n.rank) +
           " name=" + n.name;
}

}  // namespace

// The full text is built in memory before any file is opened.
bool SaveWorld(const std::string& path, const World& world) {
    std::string text =
        "# velmora-game-server accounts (the format is in tools/peers/game-server/main.cpp),\n"
        "# written back by the server\n";
    text += "classes";
    // to_string promotes the int8_t to int, so this prints a number and not a character.
    for (int8_t f : world.classFigures) text += " " + std::to_string(f);
    text += "\nspawn " + std::to_string(world.spawnX) + " " + std::to_string(world.spawnY) + "\n";
    for (const auto& [key, account] : world.accounts) {
        text += "\naccount " + std::to_string(key) + " " + account.name + "\n";
        for (const Character& c : account.characters) text += CharacterLine(c) + "\n";
    }
    if (!world.nearby.empty()) text += "\n";
    for (const NearbyCharacter& n : world.nearby) text += NearbyLine(n) + "\n";

    // Placed next to the target because rename can replace a file only within one file system.
    const std::string temp = path + ".tmp";
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "game-server: cannot write %s (%s: %s); %s is left as it was\n",
                     temp.c_str(), what, std::strerror(errno), path.c_str());
        return false;
    };
    // O_TRUNC clears what an interrupted save may have left under this name.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    // write may take fewer bytes than asked, so the loop goes on from what was accepted.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal came before any byte was written; the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            unlink(temp.c_str());
            return fail("write");
        }
        done += size_t(n);
    }
    // Must come before the rename: otherwise a crash could leave the new name on contents that
    // never reached the disk.
    if (fsync(fd) != 0) {
        close(fd);
        unlink(temp.c_str());
        return fail("fsync");
    }
    // Some file systems report a failed write only at close, so this too must succeed before the
    // old file is replaced.
    if (close(fd) != 0) {
        unlink(temp.c_str());
        return fail("close");
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return fail("rename");
    }
    return true;
}

// An 8-byte head and four slots of 32 bytes make the 136 bytes; slots without a character stay
// zero.
Bytes CharacterList(const Account& account) {
    Bytes b(kCharacterListSize, 0);
    Put32(b, 0, kListMagic);
    Put32(b, 4, int64_t(account.characters.size()));
    // The second condition keeps the writes inside the fixed buffer even if an account held more
    // than four characters.
    for (size_t i = 0; i < account.characters.size() && i < kSlotCount; ++i) {
        const Character& c = account.characters[i];
        // Slot 0 starts at 8, slot 1 at 40, slot 3 at 104.
        const size_t at = 8 + 32 * i;
        Put32(b, at, c.index);
        PutText(b, at + 4, c.name, 12);
        Put16(b, at + 18, c.portrait);
        // The five figures of a slot: the level, then the four base stats.
        Put16(b, at + 20, c.level);
        for (int k = 0; k < 4; ++k) Put16(b, at + 22 + 2 * k, c.stats[k]);
    }
    return b;
}

// Four figures for each class in turn, the grouping CreateCharacter relies on; a negative figure
// goes out as its two's complement byte.
Bytes ClassFigures(const World& world) {
    return Bytes(world.classFigures.begin(), world.classFigures.end());
}

// Offsets are absolute in the 2088-byte record, and bytes not written here stay zero. The bounds
// checked in CharacterField keep spell ids and bag slots inside their areas, so raising one means
// checking the layout here.
Bytes OwnCharacterRecord(const Character& c) {
    Bytes b(kOwnRecordSize, 0);
    PutText(b, 0, c.name, 12);
    b[14] = uint8_t(c.charClass);
    Put16(b, 16, c.level);
    Put16(b, 18, c.attack);
    Put16(b, 20, c.defence);
    for (int k = 0; k < 4; ++k) Put16(b, 22 + 2 * k, c.stats[k]);
    Put16(b, 32, c.stamina);
    Put16(b, 34, c.magic);
    for (int k = 0; k < 8; ++k) Put16(b, 40 + 2 * k, c.pairs[k]);
    for (int k = 0; k < 8; ++k) Put16(b, 56 + 2 * k, c.equip[k]);
    for (const auto& [id, level] : c.spells) Put16(b, 72 + 2 * id, level);
    // Codes and charges lie in two separate tables with the same slot order: slot 3 has its code
    // at 478 and its charges at 838.
    for (const auto& [slot, item] : c.bag) {
        Put16(b, 472 + 2 * slot, item.first);
        Put16(b, 832 + 2 * slot, item.second);
    }
    Put16(b, 1954, c.hp);
    Put16(b, 1956, c.mp);
    Put16(b, 1958, c.maxHp);
    Put16(b, 1960, c.maxMp);
    Put32(b, 1964, c.exp);
    Put32(b, 1968, c.gold);
    Put16(b, 1972, c.guild);
    Put16(b, 1974, c.rank);
    b[1989] = uint8_t(c.weapon);
    b[1990] = uint8_t(c.spell);
    Put16(b, 1996, c.x);
    Put16(b, 1998, c.y);
    for (int k = 0; k < 4; ++k) Put16(b, 2000 + 2 * k, c.quick[k]);
    for (int k = 0; k < 4; ++k) Put16(b, 2008 + 2 * k, c.spellQuick[k]);
    Put16(b, 2016, c.statPoints);
    Put32(b, 2020, c.nextExp);
    for (int k = 0; k < 5; ++k) b[2048 + k] = uint8_t(c.skills[k]);
    Put16(b, 2070, c.spellPoints);
    Put32(b, 2080, kListMagic);
    Put16(b, 2084, c.index);
    return b;
}

// The length is stored as given, in bytes 2 to 5; the caller must work it out to suit the records
// that follow.
Bytes NearbyHead(uint32_t length) {
    Bytes b(7, 0);
    b[1] = 1;
    Put32(b, 2, length);
    b[6] = 6;
    return b;
}

// Packs the records back to back without gaps, so guild and rank sit at odd offsets. Returns no
// bytes when there is nobody else to list.
Bytes NearbyList(const World& world, int ownIndex) {
    Bytes b;
    for (const NearbyCharacter& n : world.nearby) {
        // Leaves out an entry that carries the player's own index.
        if (n.index == ownIndex) continue;
        Bytes r(kNearbyRecordSize, 0);
        r[0] = 99;
        r[1] = 0xFE;
        Put16(r, 2, n.index);
        Put16(r, 4, n.x);
        Put16(r, 6, n.y);
        r[8] = uint8_t(n.charClass);
        r[9] = uint8_t(n.weapon);
        r[10] = uint8_t(n.state);
        Put16(r, 11, n.guild);
        Put16(r, 13, n.rank);
        // The name fills the last 12 of the 27 bytes, so a full-length one has no zero after it
        // inside the record.
        PutText(r, 15, n.name, 12);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// All checks come before the first change, so a refusal leaves world and account as they were and
// uses up no index. The account must be one of the world's own, or its names escape the duplicate
// check. Nothing is written to disk here.
int32_t CreateCharacter(World* world, Account* account, int cls, const std::string& name) {
    if (cls < 0 || cls > 3 || name.empty()) return kCreateRefused;
    // Blanks would split the name into two words in the file. The cast matters: where char is
    // signed, bytes from 0x80 up would be negative and get refused.
    for (char ch : name)
        if (uint8_t(ch) <= ' ') return kCreateRefused;
    if (NameTaken(*world, name)) return kCreateNameTaken;
    // Tested after the name, so a full account asking for a taken name gets kCreateNameTaken.
    if (account->characters.size() >= kSlotCount) return kCreateNoFreeSlot;
    if (world->nextIndex >= kMaxCharIndex) return kCreateRefused;
    Character c;
    c.index = world->nextIndex++;
    c.name = name;
    c.charClass = cls;
    c.portrait = cls;
    // A new character starts with its class's four figures as its stats.
    for (int k = 0; k < 4; ++k) c.stats[k] = std::max(0, int(world->classFigures[4 * cls + k]));
    c.x = world->spawnX;
    c.y = world->spawnY;
    account->characters.push_back(c);
    // Slots count from 0: the third character of an account returns 2, which cannot be confused
    // with the negative refusal codes.
    return int32_t(account->characters.size() - 1);
}

}  // namespace gameserver
