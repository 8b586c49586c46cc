/*
 * Builds server records from named fields, walks them through the client's record handling and
 * captures the state they change. Rec and RecSome make single records, Body joins them into one
 * message, Cut shortens it and Apply hands it to the walk. The text helpers give the Korean byte
 * forms that tests compare with. RecordTest loads the tables once for the suite and puts the
 * shared globals back before each test, so a walk starts from known values. StateSnapshot then
 * copies those globals into one run of bytes.
 */
#include "tests/net/record_scene.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/game_socket.h"
#include "tests/support/support.h"
#include "world/map.h"

namespace scene {

// Looks up the kind by name and lets it build the record from the field texts. An unknown name or
// a failed build is reported as a non-fatal failure and yields an empty record, so the calling
// test runs on.
Bytes Rec(const std::string& name, FieldList fields) {
    const peers::RecordKind* kind = peers::FindRecordKind(name);
    if (!kind) {
        ADD_FAILURE() << "no record kind " << name;
        return {};
    }
    peers::Fields f;
    for (const auto& [k, v] : fields) f[k] = v.text;
    std::string error;
    Bytes b = kind->build(f, &error);
    if (b.empty()) ADD_FAILURE() << name << ": " << error;
    return b;
}

// Works like Rec but drops the fields that the kind doesn't list, so one broad field list can
// serve many kinds. With Rec such a field goes to the builder as it is.
Bytes RecSome(const std::string& name, FieldList fields) {
    const peers::RecordKind* kind = peers::FindRecordKind(name);
    if (!kind) {
        ADD_FAILURE() << "no record kind " << name;
        return {};
    }
    peers::Fields f;
    for (const auto& [k, v] : fields) {
        if (std::find(kind->fields.begin(), kind->fields.end(), k) != kind->fields.end())
            f[k] = v.text;
    }
    std::string error;
    Bytes b = kind->build(f, &error);
    if (b.empty()) ADD_FAILURE() << name << ": " << error;
    return b;
}

Bytes Body(std::initializer_list<Bytes> records) {
    Bytes out;
    // Records follow each other without a separator, in the order given. An empty one adds
    // nothing.
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Keeps the first n bytes, for a message that breaks off inside a record. An n beyond the end
// gives the whole message.
Bytes Cut(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(n < b.size() ? n : b.size()));
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "hex:";
    // The bytes are taken as unsigned, because a negative char would index outside the digits. The
    // two bytes B0 A1 give hex:B0A1.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

namespace {

// The code points of a UTF-8 text.
std::vector<unsigned> CodePoints(std::u8string_view utf8) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow. The text is taken to be well-formed UTF-8.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask narrows with the length: 1F, 0F and 07 for one, two and three following bytes.
        // EA B0 80 keeps A from its lead byte, and six bits from each of the others make it AC00.
        unsigned u = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            u = u << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(u);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

// Turns text into two-byte Johab codes, high byte first, and passes ASCII through. Anything else
// must be a Hangul syllable from U+AC00 on, since a lower code point would wrap in the
// subtraction.
std::string TypedJohab(std::u8string_view utf8) {
    // Johab's vowel codes have gaps, so the vowel's position in Unicode order has to go through a
    // table.
    static const unsigned vowel[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                       18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    std::string out;
    for (unsigned u : CodePoints(utf8)) {
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        // Unicode orders the syllables by 21 vowels and 28 finals for each initial, and 21 * 28 is
        // 588. U+D55C is syllable 10588, which gives l = 18, v = 0 and t = 4.
        const unsigned s = u - 0xAC00, l = s / 588, v = s % 588 / 28, t = s % 28;
        // The final codes leave out 18, so finals from 17 on move up by two instead of one.
        const unsigned f = t == 0 ? 0 : (t <= 16 ? t + 1 : t + 2);
        // The top bit is set, then come five bits each for initial, vowel and final. The example
        // above gives 8000 | 20 << 10 | 3 << 5 | 5, which is D065.
        const unsigned code = 0x8000 | (l + 2) << 10 | vowel[v] << 5 | f;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>((code & 0xFF) == 0 ? 0x20 : code & 0xFF);
    }
    return out;
}

std::string Wansung(std::u8string_view utf8) {
    iconv_t cd = iconv_open("CP949", "UTF-8");
    std::string in(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    // A Hangul syllable shrinks from three bytes to two, so twice the input is ample room.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // dstLeft is the room iconv left unused. Cutting it off removes the zero bytes behind the
    // converted text.
    out.resize(out.size() - dstLeft);
    return out;
}

WalkResult Apply(const Bytes& body) {
    return WalkServerRecords(body.data(), static_cast<u32>(body.size()));
}

// The samples share one cast: character 7 near (10, 11), monster 9 of type 3 near (20, 21), npc 2,
// and index 1, which SetUp makes the own character. A test can set these up once and apply any
// sample. Each name is written twice, as label and as kind, and the two must agree.
std::vector<Sample> SampleOfEveryKind() {
    return {
        {"character_stands", Rec("character_stands", {{"index", 7}, {"x", 10}, {"y", 11}})},
        {"character_walks",
         Rec("character_walks", {{"index", 7}, {"x1", 10}, {"y1", 11}, {"x2", 11}, {"y2", 11}})},
        {"character_attacks",
         Rec("character_attacks", {{"index", 7}, {"dx", -1}, {"x", 11}, {"y", 11}})},
        {"character_dies", Rec("character_dies", {{"index", 7}, {"x", 10}, {"y", 11}})},
        {"character_hit",
         Rec("character_hit", {{"index", 7}, {"x", 10}, {"y", 11}, {"damage", 12}})},
        {"monster_appears",
         Rec("monster_appears", {{"index", 9}, {"x", 20}, {"y", 21}, {"type", 3}})},
        {"monster_walks",
         Rec("monster_walks",
             {{"index", 9}, {"x1", 20}, {"y1", 21}, {"x2", 21}, {"y2", 21}, {"type", 3}})},
        {"monster_attacks",
         Rec("monster_attacks",
             {{"index", 9}, {"x1", 20}, {"y1", 21}, {"x2", 21}, {"y2", 21}, {"type", 3}})},
        {"monster_dies", Rec("monster_dies", {{"index", 9}, {"x", 20}, {"y", 21}, {"type", 3}})},
        {"monster_hit", Rec("monster_hit", {{"index", 9}, {"x", 20}, {"y", 21}, {"type", 3}})},
        {"character_look", Rec("character_look", {{"index", 7}, {"class", 2}, {"weapon", 1}})},
        {"character_runs",
         Rec("character_runs", {{"index", 7}, {"x1", 10}, {"y1", 11}, {"x2", 11}, {"y2", 11}})},
        {"monster_casts", Rec("monster_casts", {{"index", 9},
                                                {"x1", 20},
                                                {"y1", 21},
                                                {"x2", 22},
                                                {"y2", 21},
                                                {"type", 3},
                                                {"spell", 51}})},
        {"npc_service", Rec("npc_service", {{"npc", 2}})},
        {"own_vitals", Rec("own_vitals", {{"hp", 40}, {"mp", 30}, {"stamina", 20}})},
        {"shop_list", Rec("shop_list", {{"codes", "0x0101,0x0203"}, {"stocks", "5,255"}})},
        {"exchange",
         Rec("exchange", {{"own", 1}, {"partner", 7}, {"open", 1}, {"own_codes", "0x0101"}})},
        {"keep_alive", Rec("keep_alive")},
        {"character_casts",
         Rec("character_casts", {{"index", 7}, {"dx", 1}, {"x", 10}, {"y", 11}, {"spell", 2}})},
        {"own_equip", Rec("own_equip", {{"place", 3}, {"slot", 4}})},
        {"own_figures", Rec("own_figures", {{"gold", 900}, {"level", 5}, {"exp", 1234}})},
        {"guild_joined", Rec("guild_joined", {{"index", 7}, {"guild", 2}})},
        {"guild_expelled", Rec("guild_expelled", {{"index", 7}, {"guild", 2}})},
        {"guild_name_notice", Rec("guild_name_notice", {{"index", 7}})},
        {"guild_member_leaves", Rec("guild_member_leaves", {{"index", 7}, {"master", 1}})},
        {"picks_up", Rec("picks_up", {{"index", 1},
                                      {"slot", 5},
                                      {"code", "0x0101"},
                                      {"value", 3},
                                      {"x1", 10},
                                      {"y1", 10},
                                      {"x2", 11},
                                      {"y2", 10}})},
        {"bag_set", Rec("bag_set", {{"slot", 6}, {"code", "0x0102"}, {"value", 4}})},
        {"bag_emptied", Rec("bag_emptied", {{"slot", 6}})},
        {"bag_charges", Rec("bag_charges", {{"charges", 9}, {"slot", 6}})},
        {"spell_level", Rec("spell_level", {{"spell", 3}, {"level", 2}})},
        {"system_notice", Rec("system_notice", {{"code", 1}})},
        {"player_enters",
         Rec("player_enters", {{"index", 7}, {"x", 10}, {"y", 11}, {"look", 6}, {"name", "Arin"}})},
        {"player_leaves", Rec("player_leaves", {{"index", 7}})},
        {"monster_respawns",
         Rec("monster_respawns", {{"type", 3}, {"index", 9}, {"x", 20}, {"y", 21}})},
        {"chat", Rec("chat", {{"index", 7}, {"text", "hello"}})},
        {"whisper", Rec("whisper", {{"index", 7}, {"text", "psst"}})},
        {"announcement", Rec("announcement", {{"text", "news"}})},
        {"light_mode", Rec("light_mode", {{"flag", 1}})},
        {"character_warps", Rec("character_warps", {{"index", 7}, {"x", 30}, {"y", 31}})},
        {"npc_speech", Rec("npc_speech", {{"npc", 2}, {"text", "welcome"}})},
        {"character_casts_area",
         Rec("character_casts_area", {{"index", 7}, {"spell", 4}, {"x", 10}, {"y", 11}})},
        {"advancement", Rec("advancement", {{"index", 1}, {"code", 2}, {"value", 40}})},
        {"ground_item_falls",
         Rec("ground_item_falls",
             {{"x", 5}, {"y", 6}, {"code", "0x0101"}, {"amount", 1}, {"item", 33}})},
        {"ground_item_lies",
         Rec("ground_item_lies",
             {{"x", 5}, {"y", 6}, {"code", "0x0101"}, {"amount", 1}, {"item", 33}})},
        {"ground_item_removed", Rec("ground_item_removed", {{"x", 5}, {"y", 6}})},
    };
}

namespace {
// Swallows what the client sends while it handles a record, so no socket is needed.
void NoSend(const u8*, int) {}
}  // namespace

void RecordTest::SetUpTestSuite() {
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    // The inverse is built from the loaded table, so a failed load ends the setup here.
    ASSERT_TRUE(LoadCodeTable());
    BuildCodeTableInverse();
    BuildLevelTable();
}

void RecordTest::SetUp() {
    ResetRecordTables();
    ClearPlayerBlock();
    for (int i = 0; i < 4; ++i) g_spellQuickSlots[i] = 255;
    // Records with index 1 then concern the own character, and those with index 7 somebody else.
    g_myCharIndex = 1;
    g_panelLayout = 0;
    g_leftPanel = g_rightPanel = 0;
    g_chatOffsetX = 0;
    g_runMode = g_repairArmed = g_lightMode = 0;
    g_chatTime = 0;
    g_systemMessage = {};
    g_highestCharIndex = 0;
    g_inWorld = 1;
    g_playPhase = 1;
    // The map is sized only when its width differs, so most tests reuse the memory. The layers are
    // cleared either way, as the last test may have left items on the ground.
    if (g_map.width != 64) {
        ASSERT_TRUE(g_map.Resize(64));
    }
    g_map.ClearLayers();
    g_map.lightsOn = 0;
    // A fixed clock keeps results that depend on time repeatable. The stamps lie 50, 100 and 200
    // behind now.
    g_clock.now = 100000;
    g_clock.stamp50 = 99950;
    g_clock.stamp100 = 99900;
    g_clock.stamp200 = 99800;
    net::SetSendHook(NoSend);
    SetRecordWalkLogging(false);
}

// Only the hook and the logging are put back, for tests outside this fixture. The game state is
// left for the next SetUp.
void RecordTest::TearDown() {
    net::SetSendHook(nullptr);
    SetRecordWalkLogging(true);
}

namespace {
// Copies the object as it lies in memory, padding included. A pointer inside would be kept as an
// address and not as what it points to.
template <typename T>
void AppendBytes(std::vector<unsigned char>& out, const T& object) {
    const auto* p = reinterpret_cast<const unsigned char*>(&object);
    out.insert(out.end(), p, p + sizeof object);
}
}  // namespace

// The parts are joined without marks, so two snapshots match byte for byte only because the order
// is fixed. State that a record can change but that isn't added here goes unnoticed.
StateSnapshot::StateSnapshot() {
    AppendBytes(bytes_, g_player);
    AppendBytes(bytes_, g_characters);
    AppendBytes(bytes_, g_monsters);
    AppendBytes(bytes_, g_npcs);
    AppendBytes(bytes_, g_groundItems);
    AppendBytes(bytes_, g_monsterHighWater);
    AppendBytes(bytes_, g_systemMessage);
    AppendBytes(bytes_, g_panelLayout);
    AppendBytes(bytes_, g_leftPanel);
    AppendBytes(bytes_, g_rightPanel);
    AppendBytes(bytes_, g_chatOffsetX);
    AppendBytes(bytes_, g_runMode);
    AppendBytes(bytes_, g_repairArmed);
    AppendBytes(bytes_, g_lightMode);
    AppendBytes(bytes_, g_chatTime);
    AppendBytes(bytes_, g_highestCharIndex);
    // g_inWorld is atomic, so its value is loaded into a plain byte first.
    const u8 inWorld = g_inWorld.load();
    AppendBytes(bytes_, inWorld);
    const size_t cells = static_cast<size_t>(g_map.width) * g_map.height;
    // The grid lies behind a pointer, so its cells are copied, two bytes each. Without a grid
    // nothing is added and the snapshot is shorter.
    if (g_map.groundItemGrid) {
        const auto* p = reinterpret_cast<const unsigned char*>(g_map.groundItemGrid);
        bytes_.insert(bytes_.end(), p, p + cells * sizeof(u16));
    }
}

}  // namespace scene
