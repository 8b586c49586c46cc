// Every in-world server record by name, with its fields by name, so that
// scripts and tests write scenes readably. A field that is not given is 0,
// except the marker fields, which default to their valid value.
//
// Values: numbers in decimal or 0x hex, negative where the field is signed;
// lists as numbers separated by commas; texts as their bytes, or
// "hex:" followed by two-digit hex bytes (spaces allowed) for exact bytes
// (Korean texts: Wansung for names and NPC speech, Johab for chat).
//
// clang-format off
// | name                 | kind | bytes  | fields (offset)                                          |
// |----------------------|------|--------|----------------------------------------------------------|
// | character_stands     | 1    | 9      | index 1, x 3, y 5, class 7, weapon 8                     |
// | character_walks      | 2    | 14     | index 1, x1 3, y1 5, x2 7, y2 9, marker 11 (0xFE more    |
// |                      |      |        | steps, 0x9A last step; default 0xFE), class 12, weapon 13|
// | character_attacks    | 3    | 12     | index 1, dx 3, dy 4 (s8), x 5, y 7 (the attacked cell),  |
// |                      |      |        | class 9, weapon 10, interval 11 (ms per frame)           |
// | character_dies       | 4    | 9      | index 1, x 3, y 5, class 7, weapon 8                     |
// | character_hit        | 5    | 11     | index 1, x 3, y 5, class 7, weapon 8, damage 9           |
// | monster_appears      | 11   | 10     | index 1, marker1 3 (0xFE), x 4, y 6, type 8 (s8),        |
// |                      |      |        | marker2 9 (0xFE)                                         |
// | monster_walks        | 12   | 14     | index 1, x1 3, y1 5, x2 7, y2 9, marker 11 (0xFE),       |
// |                      |      |        | type 12, status 13                                       |
// | monster_attacks      | 13   | 13     | index 1, x1 3, y1 5, x2 7, y2 9, type 11, status 12      |
// | monster_dies         | 14   | 11     | index 1, x 3, y 5, type 7, status 8, damage 9            |
// | monster_hit          | 15   | 11     | index 1, x 3, y 5, type 7, damage 9                      |
// | character_look       | 19   | 5      | index 1, class 3, weapon 4                               |
// | character_runs       | 22   | 14     | as character_walks                                       |
// | monster_casts        | 23   | 14     | index 1, x1 3, y1 5, x2 7, y2 9, type 11, status 12,     |
// |                      |      |        | spell 13                                                 |
// | npc_service          | 31   | 5      | npc 3                                                    |
// | own_vitals           | 33   | 9      | hp 3, mp 5 (s16), stamina 7                              |
// | shop_list            | 35   | 3 + 3n | n 1 (default: the number of codes), codes 3 (list of     |
// |                      |      |        | u16), stocks 3 + 2n (list of u8)                         |
// | exchange             | 37   | 84     | own 1, partner 3, open 5 (1 opens), own_codes 6 (6 u16), |
// |                      |      |        | own_gold 18 (6 i32), partner_codes 42, partner_gold 54,  |
// |                      |      |        | own_slots 78 (6 u8)                                      |
// | keep_alive           | 44   | 1      |                                                          |
// | character_casts      | 51   | 12     | index 1, dx 3, dy 4, x 5, y 7 (the target), spell 9,     |
// |                      |      |        | class 10, weapon 11                                      |
// | own_equip            | 55   | 3      | place 1, slot 2                                          |
// | own_figures          | 66   | 27     | gold 3 (u32), level 7, exp 9 (u32), magic_power 13,      |
// |                      |      |        | stat_points 17, strength 19, dexterity 21,               |
// |                      |      |        | constitution 23, intelligence 25                         |
// | guild_joined         | 69/1 | 6      | index 2, guild 4                                         |
// | guild_expelled       | 69/2 | 6      | index 2, guild 4                                         |
// | guild_name_notice    | 69/3 | 4      | index 2                                                  |
// | guild_member_leaves  | 69/4 | 6      | index 2 (who leaves), master 4 (who is told)             |
// | guild_event          | 69   | 6      | sub 1, index 2, value 4 (any sub-code)                   |
// | picks_up             | 77   | 18     | index 1, slot 3, code 4, value 6, x1 8, y1 10, x2 12,    |
// |                      |      |        | y2 14, class 16, weapon 17                               |
// | bag_set              | 78   | 6      | slot 1, code 2, value 4 (low byte: charges)              |
// | bag_emptied          | 79   | 4      | slot 3                                                   |
// | bag_charges          | 81   | 5      | zero 1 (must be 0), charges 2, slot 4                    |
// | spell_level          | 82   | 4      | spell 1, level 2                                         |
// | system_notice        | 88   | 4      | value 1, code 3                                          |
// | player_enters        | 99   | 26     | marker 1 (0xFE), index 2, x 4, y 6, look 8               |
// |                      |      |        | (1 + 5 x class + weapon), guild 10, rank 12, name 14     |
// |                      |      |        | (12 bytes, Wansung)                                      |
// | player_leaves        | 100  | 10     | index 1, marker 9 (0xFE)                                 |
// | monster_respawns     | 101  | 8      | type 1, index 2, x 4, y 6                                |
// | chat                 | 111  | 6 + n  | index 1, n 3 (default: the text's length), class 4,      |
// |                      |      |        | weapon 5, text 6 (Johab; '!' first: a shout)             |
// | whisper              | 112  | 6 + n  | as chat ('~' first from the guild's master)              |
// | announcement         | 115  | 6 + n  | n 3, text 6 (Johab)                                      |
// | light_mode           | 116  | 2      | flag 1                                                   |
// | character_warps      | 119  | 10     | marker 1 (0), index 2, x 4, y 6, class 8, weapon 9       |
// | npc_speech           | 121  | 4 + n  | npc 1, n 3, text 4 (Wansung)                             |
// | character_casts_area | 151  | 10     | index 1, class 3, weapon 4, spell 5, x 6, y 8            |
// | advancement          | 166  | 6      | index 1, code 3, value 4                                 |
// | ground_item_falls    | 222  | 13     | x 1, y 3, code 5, amount 7, item 11                      |
// | ground_item_lies     | 223  | 13     | as ground_item_falls                                     |
// | ground_item_removed  | 233  | 5      | x 1, y 3                                                 |
// | raw                  | -    | any    | bytes (any bytes: unknown kinds, cut records)            |
// clang-format on
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "tools/peers/records/server_records.h"

namespace peers {

namespace {

enum class T { kU8, kI8, kU16, kI16, kU32, kI32, kName12, kListU8, kListU16, kListI32, kText };

struct FieldDef {
    const char* name;
    int offset;  // -1: the text or list that follows the record's fixed part
    T type;
    int count = 0;         // lists of a fixed length
    int64_t fallback = 0;  // the value when the field is not given
};

// How a kind's variable part is written.
enum class Tail {
    kNone,
    kText,  // "text" after the fixed part; "n" (offset 3) defaults to its length
    kShop,  // "codes" then "stocks"; "n" (offset 1) defaults to the number of codes
    kRaw,   // "bytes" is the whole record
};

struct KindDef {
    const char* name;
    uint8_t kind;
    int length;  // the fixed part
    std::vector<FieldDef> fields;
    Tail tail = Tail::kNone;
    int sub = -1;  // guild events: the sub-code at offset 1
};

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

bool ParseNumber(std::string_view text, int64_t* out) {
    std::string s(text);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end != 0) return false;
    *out = v;
    return true;
}

bool ParseList(std::string_view text, std::vector<int64_t>* out) {
    out->clear();
    if (text.empty()) return true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        int64_t v;
        if (!ParseNumber(text.substr(start, comma - start), &v)) return false;
        out->push_back(v);
        start = comma + 1;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text value: its bytes, or "hex:" and hex bytes.
bool ParseText(std::string_view text, Bytes* out) {
    out->clear();
    if (text.substr(0, 4) != "hex:") {
        out->assign(text.begin(), text.end());
        return true;
    }
    int high = -1;
    for (char c : text.substr(4)) {
        if (c == ' ') continue;
        const int d = HexDigit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            out->push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    return high < 0;
}

bool Fits(T type, int64_t v) {
    switch (type) {
        case T::kU8:
        case T::kListU8:
            return v >= 0 && v <= 0xFF;
        case T::kI8:
            return v >= -128 && v <= 127;
        case T::kU16:
        case T::kListU16:
            return v >= 0 && v <= 0xFFFF;
        case T::kI16:
            return v >= -32768 && v <= 32767;
        case T::kU32:
            return v >= 0 && v <= 0xFFFFFFFFll;
        case T::kI32:
        case T::kListI32:
            return v >= std::numeric_limits<int32_t>::min() &&
                   v <= std::numeric_limits<int32_t>::max();
        default:
            return true;
    }
}

int Width(T type) {
    switch (type) {
        case T::kU16:
        case T::kI16:
        case T::kListU16:
            return 2;
        case T::kU32:
        case T::kI32:
        case T::kListI32:
            return 4;
        default:
            return 1;
    }
}

void Put(Bytes& out, size_t at, int width, int64_t v) {
    if (out.size() < at + width) out.resize(at + width, 0);
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

const FieldDef* FindField(const KindDef& k, std::string_view name) {
    for (const FieldDef& f : k.fields) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

Bytes Build(const KindDef& k, const Fields& fields, std::string* error) {
    for (const auto& [name, value] : fields) {
        if (!FindField(k, name)) {
            Fail(error, std::string(k.name) + ": unknown field " + name);
            return {};
        }
    }
    Bytes out(static_cast<size_t>(k.length), 0);
    if (k.tail != Tail::kRaw) out[0] = k.kind;
    if (k.sub >= 0) out[1] = static_cast<uint8_t>(k.sub);

    std::vector<int64_t> shopCodes;
    for (const FieldDef& f : k.fields) {
        auto it = fields.find(f.name);
        const bool given = it != fields.end();
        const std::string where = std::string(k.name) + "." + f.name;
        switch (f.type) {
            case T::kName12:
            case T::kText: {
                Bytes text;
                if (given && !ParseText(it->second, &text)) {
                    Fail(error, where + ": not a text");
                    return {};
                }
                if (f.type == T::kName12) {
                    if (text.size() > 12) {
                        Fail(error, where + ": longer than 12 bytes");
                        return {};
                    }
                    text.resize(12, 0);
                    std::copy(text.begin(), text.end(), out.begin() + f.offset);
                } else if (k.tail == Tail::kRaw) {
                    out = text;
                } else {
                    if (text.size() > 255) {
                        Fail(error, where + ": longer than 255 bytes");
                        return {};
                    }
                    if (fields.find("n") == fields.end())
                        out[3] = static_cast<uint8_t>(text.size());
                    out.insert(out.end(), text.begin(), text.end());
                }
                break;
            }
            case T::kListU8:
            case T::kListU16:
            case T::kListI32: {
                std::vector<int64_t> list;
                if (given && !ParseList(it->second, &list)) {
                    Fail(error, where + ": not a list of numbers");
                    return {};
                }
                if (f.count && static_cast<int>(list.size()) > f.count) {
                    Fail(error, where + ": more than " + std::to_string(f.count) + " values");
                    return {};
                }
                for (int64_t v : list) {
                    if (!Fits(f.type, v)) {
                        Fail(error, where + ": a value does not fit");
                        return {};
                    }
                }
                if (k.tail == Tail::kShop) {
                    if (std::string(f.name) == "codes") {
                        shopCodes = list;
                        if (fields.find("n") == fields.end()) Put(out, 1, 2, list.size());
                        for (size_t i = 0; i < list.size(); ++i) Put(out, 3 + 2 * i, 2, list[i]);
                    } else {
                        const size_t at = 3 + 2 * shopCodes.size();
                        for (size_t i = 0; i < list.size(); ++i) Put(out, at + i, 1, list[i]);
                    }
                } else {
                    for (size_t i = 0; i < list.size(); ++i)
                        Put(out, f.offset + i * Width(f.type), Width(f.type), list[i]);
                }
                break;
            }
            default: {
                int64_t v = f.fallback;
                if (given && !ParseNumber(it->second, &v)) {
                    Fail(error, where + ": not a number");
                    return {};
                }
                if (!Fits(f.type, v)) {
                    Fail(error, where + ": the value does not fit");
                    return {};
                }
                Put(out, f.offset, Width(f.type), v);
                break;
            }
        }
    }
    return out;
}

using F = FieldDef;

std::vector<FieldDef> LookFields(int index, int classAt, int weaponAt) {
    return {{"index", index, T::kU16}, {"class", classAt, T::kU8}, {"weapon", weaponAt, T::kU8}};
}

std::vector<FieldDef> With(std::vector<FieldDef> a, std::initializer_list<FieldDef> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<FieldDef> StepFields(int marker) {
    return With(LookFields(1, 12, 13), {{"x1", 3, T::kU16},
                                        {"y1", 5, T::kU16},
                                        {"x2", 7, T::kU16},
                                        {"y2", 9, T::kU16},
                                        {"marker", 11, T::kU8, 0, marker}});
}

std::vector<FieldDef> ChatFields() {
    return With(LookFields(1, 4, 5), {{"n", 3, T::kU8}, {"text", -1, T::kText}});
}

std::vector<FieldDef> GroundFields() {
    return {{"x", 1, T::kU16},
            {"y", 3, T::kU16},
            {"code", 5, T::kU16},
            {"amount", 7, T::kU16},
            {"item", 11, T::kU16}};
}

const std::vector<KindDef>& Defs() {
    static const std::vector<KindDef> defs = {
        {"character_stands", 1, 9,
         With(LookFields(1, 7, 8), {{"x", 3, T::kU16}, {"y", 5, T::kU16}})},
        {"character_walks", 2, 14, StepFields(0xFE)},
        {"character_attacks", 3, 12,
         With(LookFields(1, 9, 10), {{"dx", 3, T::kI8},
                                     {"dy", 4, T::kI8},
                                     {"x", 5, T::kU16},
                                     {"y", 7, T::kU16},
                                     {"interval", 11, T::kU8}})},
        {"character_dies", 4, 9, With(LookFields(1, 7, 8), {{"x", 3, T::kU16}, {"y", 5, T::kU16}})},
        {"character_hit", 5, 11,
         With(LookFields(1, 7, 8), {{"x", 3, T::kU16}, {"y", 5, T::kU16}, {"damage", 9, T::kU16}})},
        {"monster_appears",
         11,
         10,
         {{"index", 1, T::kU16},
          {"marker1", 3, T::kU8, 0, 0xFE},
          {"x", 4, T::kU16},
          {"y", 6, T::kU16},
          {"type", 8, T::kI8},
          {"marker2", 9, T::kU8, 0, 0xFE}}},
        {"monster_walks",
         12,
         14,
         {{"index", 1, T::kU16},
          {"x1", 3, T::kU16},
          {"y1", 5, T::kU16},
          {"x2", 7, T::kU16},
          {"y2", 9, T::kU16},
          {"marker", 11, T::kU8, 0, 0xFE},
          {"type", 12, T::kI8},
          {"status", 13, T::kU8}}},
        {"monster_attacks",
         13,
         13,
         {{"index", 1, T::kU16},
          {"x1", 3, T::kU16},
          {"y1", 5, T::kU16},
          {"x2", 7, T::kU16},
          {"y2", 9, T::kU16},
          {"type", 11, T::kI8},
          {"status", 12, T::kU8}}},
        {"monster_dies",
         14,
         11,
         {{"index", 1, T::kU16},
          {"x", 3, T::kU16},
          {"y", 5, T::kU16},
          {"type", 7, T::kI8},
          {"status", 8, T::kU8},
          {"damage", 9, T::kU16}}},
        {"monster_hit",
         15,
         11,
         {{"index", 1, T::kU16},
          {"x", 3, T::kU16},
          {"y", 5, T::kU16},
          {"type", 7, T::kI8},
          {"damage", 9, T::kU16}}},
        {"character_look", 19, 5, LookFields(1, 3, 4)},
        {"character_runs", 22, 14, StepFields(0xFE)},
        {"monster_casts",
         23,
         14,
         {{"index", 1, T::kU16},
          {"x1", 3, T::kU16},
          {"y1", 5, T::kU16},
          {"x2", 7, T::kU16},
          {"y2", 9, T::kU16},
          {"type", 11, T::kI8},
          {"status", 12, T::kU8},
          {"spell", 13, T::kU8}}},
        {"npc_service", 31, 5, {{"npc", 3, T::kU16}}},
        {"own_vitals", 33, 9, {{"hp", 3, T::kI16}, {"mp", 5, T::kI16}, {"stamina", 7, T::kU16}}},
        {"shop_list",
         35,
         3,
         {{"n", 1, T::kU16}, {"codes", -1, T::kListU16}, {"stocks", -1, T::kListU8}},
         Tail::kShop},
        {"exchange",
         37,
         84,
         {{"own", 1, T::kU16},
          {"partner", 3, T::kU16},
          {"open", 5, T::kU8},
          {"own_codes", 6, T::kListU16, 6},
          {"own_gold", 18, T::kListI32, 6},
          {"partner_codes", 42, T::kListU16, 6},
          {"partner_gold", 54, T::kListI32, 6},
          {"own_slots", 78, T::kListU8, 6}}},
        {"keep_alive", 44, 1, {}},
        {"character_casts", 51, 12,
         With(LookFields(1, 10, 11), {{"dx", 3, T::kI8},
                                      {"dy", 4, T::kI8},
                                      {"x", 5, T::kU16},
                                      {"y", 7, T::kU16},
                                      {"spell", 9, T::kU8}})},
        {"own_equip", 55, 3, {{"place", 1, T::kU8}, {"slot", 2, T::kU8}}},
        {"own_figures",
         66,
         27,
         {{"gold", 3, T::kU32},
          {"level", 7, T::kU16},
          {"exp", 9, T::kU32},
          {"magic_power", 13, T::kU16},
          {"stat_points", 17, T::kU16},
          {"strength", 19, T::kU16},
          {"dexterity", 21, T::kU16},
          {"constitution", 23, T::kU16},
          {"intelligence", 25, T::kU16}}},
        {"guild_joined", 69, 6, {{"index", 2, T::kU16}, {"guild", 4, T::kU16}}, Tail::kNone, 1},
        {"guild_expelled", 69, 6, {{"index", 2, T::kU16}, {"guild", 4, T::kU16}}, Tail::kNone, 2},
        {"guild_name_notice", 69, 4, {{"index", 2, T::kU16}}, Tail::kNone, 3},
        {"guild_member_leaves",
         69,
         6,
         {{"index", 2, T::kU16}, {"master", 4, T::kU16}},
         Tail::kNone,
         4},
        {"guild_event", 69, 6, {{"sub", 1, T::kU8}, {"index", 2, T::kU16}, {"value", 4, T::kU16}}},
        {"picks_up", 77, 18,
         With(LookFields(1, 16, 17), {{"slot", 3, T::kU8},
                                      {"code", 4, T::kU16},
                                      {"value", 6, T::kU16},
                                      {"x1", 8, T::kU16},
                                      {"y1", 10, T::kU16},
                                      {"x2", 12, T::kU16},
                                      {"y2", 14, T::kU16}})},
        {"bag_set", 78, 6, {{"slot", 1, T::kU8}, {"code", 2, T::kU16}, {"value", 4, T::kU16}}},
        {"bag_emptied", 79, 4, {{"slot", 3, T::kU8}}},
        {"bag_charges", 81, 5, {{"zero", 1, T::kU8}, {"charges", 2, T::kU8}, {"slot", 4, T::kU8}}},
        {"spell_level", 82, 4, {{"spell", 1, T::kU8}, {"level", 2, T::kU8}}},
        {"system_notice", 88, 4, {{"value", 1, T::kU16}, {"code", 3, T::kU8}}},
        {"player_enters",
         99,
         26,
         {{"marker", 1, T::kU8, 0, 0xFE},
          {"index", 2, T::kU16},
          {"x", 4, T::kU16},
          {"y", 6, T::kU16},
          {"look", 8, T::kU16},
          {"guild", 10, T::kU16},
          {"rank", 12, T::kU16},
          {"name", 14, T::kName12}}},
        {"player_leaves", 100, 10, {{"index", 1, T::kU16}, {"marker", 9, T::kU8, 0, 0xFE}}},
        {"monster_respawns",
         101,
         8,
         {{"type", 1, T::kI8}, {"index", 2, T::kU16}, {"x", 4, T::kU16}, {"y", 6, T::kU16}}},
        {"chat", 111, 6, ChatFields(), Tail::kText},
        {"whisper", 112, 6, ChatFields(), Tail::kText},
        {"announcement", 115, 6, {{"n", 3, T::kU8}, {"text", -1, T::kText}}, Tail::kText},
        {"light_mode", 116, 2, {{"flag", 1, T::kU8}}},
        {"character_warps", 119, 10,
         With(LookFields(2, 8, 9), {{"marker", 1, T::kU8}, {"x", 4, T::kU16}, {"y", 6, T::kU16}})},
        {"npc_speech",
         121,
         4,
         {{"npc", 1, T::kU16}, {"n", 3, T::kU8}, {"text", -1, T::kText}},
         Tail::kText},
        {"character_casts_area", 151, 10,
         With(LookFields(1, 3, 4), {{"spell", 5, T::kU8}, {"x", 6, T::kU16}, {"y", 8, T::kU16}})},
        {"advancement",
         166,
         6,
         {{"index", 1, T::kU16}, {"code", 3, T::kU8}, {"value", 4, T::kU16}}},
        {"ground_item_falls", 222, 13, GroundFields()},
        {"ground_item_lies", 223, 13, GroundFields()},
        {"ground_item_removed", 233, 5, {{"x", 1, T::kU16}, {"y", 3, T::kU16}}},
        {"raw", 0, 0, {{"bytes", -1, T::kText}}, Tail::kRaw},
    };
    return defs;
}

}  // namespace

const std::vector<RecordKind>& RecordKinds() {
    static const std::vector<RecordKind> kinds = [] {
        std::vector<RecordKind> out;
        for (const KindDef& d : Defs()) {
            std::vector<std::string> names;
            for (const FieldDef& f : d.fields) names.push_back(f.name);
            out.push_back(RecordKind{
                d.name, d.kind, names,
                [&d](const Fields& f, std::string* error) { return Build(d, f, error); }});
        }
        return out;
    }();
    return kinds;
}

const RecordKind* FindRecordKind(std::string_view name) {
    const auto& kinds = RecordKinds();
    auto it = std::find_if(kinds.begin(), kinds.end(),
                           [&](const RecordKind& k) { return k.name == name; });
    return it == kinds.end() ? nullptr : &*it;
}

}  // namespace peers
