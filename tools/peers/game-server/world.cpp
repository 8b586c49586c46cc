/*
 * Keeps one shared world of players, monsters and ground items, and turns client requests and
 * timed ticks into records for the connected clients. Enter adds a session and its player, Request
 * acts for it, and Leave removes both and hands back the character. Walks spread over ticks:
 * StartMove sets the goal, StepPlayer takes the steps, and Arrived or Blocked carries out the
 * attack or pick-up that the walk was for. The entry points used by clients and the ticker take
 * mutex_, and the helpers rely on it being held. Records are sent under that mutex, so a send
 * function must not call back into the world.
 */
#include "tools/peers/game-server/world.h"

#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tools/datakit/items/sample_items.h"

namespace gameserver {
namespace {

constexpr int kMapSide = 64;
constexpr int kSpawnX = 30, kSpawnY = 32;

// The monotonic clock is used so that setting the system time neither stalls the ticks nor bunches
// them up.
int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    // An interrupted sleep goes on with the time that nanosleep left in t, so a signal does not
    // shorten it.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// A diagonal step counts as one, so the eight neighbouring cells are at distance 1: (30, 32) to
// (33, 31) is 3.
int Distance(int x1, int y1, int x2, int y2) {
    return std::max(std::abs(x1 - x2), std::abs(y1 - y2));
}

int U16(const Bytes& r, size_t at) {
    return r[at] | r[at + 1] << 8;
}

uint32_t U32(const Bytes& r, size_t at) {
    return uint32_t(U16(r, at)) | uint32_t(U16(r, at + 2)) << 16;
}

// Carries raw text bytes through the string-valued record fields: the bytes C1 41 become
// "hex:C141".
std::string HexText(const Bytes& b) {
    std::string s = "hex:";
    char h[4];
    for (uint8_t c : b) {
        std::snprintf(h, sizeof h, "%02X", c);
        s += h;
    }
    return s;
}

// One field of a record: a number or a text.
struct Field {
    // Integers are passed on as decimal text and byte strings as hex text, because the record
    // builders take their fields as strings.
    const char* name;
    std::string value;
    Field(const char* n, int64_t v) : name(n), value(std::to_string(v)) {}
    Field(const char* n, const Bytes& text) : name(n), value(HexText(text)) {}
};

// A record by its name; the names and fields are those of tools/peers/records.
Bytes Rec(const char* kind, std::initializer_list<Field> fields) {
    peers::Fields f;
    for (const Field& x : fields) f[x.name] = x.value;
    // An unknown kind yields an empty body without a message, a failed build one with a message on
    // stderr. ToAll and ToOne skip empty bodies, so a bad record is left out rather than sent
    // broken.
    const peers::RecordKind* k = peers::FindRecordKind(kind);
    std::string error;
    Bytes b = k ? k->build(f, &error) : Bytes{};
    if (!error.empty()) {
        std::fprintf(stderr, "game-server: world record %s: %s\n", kind, error.c_str());
        return {};
    }
    return b;
}

Bytes& operator+=(Bytes& a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Wansung(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// The sample's items (tools/datakit/items): charges, recovery and where
// they are worn, as the client's Item.Iif has them.
int ChargesOf(int code) {
    const sample::Item* item = sample::FindItem(code);
    return item ? item->maxCharges : 0;
}

// The type goes into the records and also decides what the monster drops when it dies.
struct MonsterKind {
    int type, hp, exp;
};
constexpr MonsterKind kSlime{1, 14, 35}, kWolf{2, 26, 70}, kBones{3, 36, 110};

// Scripted texts (Wansung here; chat and whispers go out as Johab).
const char* const kChatLines[] = {
    "안녕하세요, 벨모라 마을입니다",
    "남쪽 들판에 슬라임이 많아요",
    "상인에게 물약을 사 두세요",
    "대장장이가 무기를 고쳐 줍니다",
};
const char kShout[] = "!해골이 나타났어요, 조심하세요";
const char kWhisper[] = "잘 지내시죠? 물약 챙기세요";
const char kWhisperBack[] = "네, 잘 들려요";
const char kAnnouncement[] = "오늘도 벨모라는 평화롭습니다";

// Where the map's three NPCs stand (tools/datakit/map_world.cpp): nobody
// is walked onto them.
constexpr int kNpcCells[3][2] = {{30, 29}, {34, 29}, {29, 34}};

// The client's faction figures: growth of strength, dexterity,
// constitution and intelligence per level, then the MP, stamina and HP
// factors of the maxima.
struct Faction {
    // In the order of Character::stats, so one index serves both: 0 strength, 1 dexterity, 2
    // constitution, 3 intelligence.
    double perLevel[4];
    double mp, stamina, hp;
};
// Indexed by the character's class, 0 to 3; MaximaOf checks that range before it reads from here.
constexpr Faction kFactions[4] = {
    {{1.2, 1.0, 1.0, 0.8}, 224, 1.6, 2.6},
    {{0.7, 0.7, 0.8, 1.8}, 320, 1.2, 2.2},
    {{0.7, 1.8, 0.8, 0.7}, 276, 1.6, 2.4},
    {{1.8, 0.6, 1.2, 0.4}, 160, 1.4, 2.8},
};

// The wanderer's round of the square, the runner's two ends.
constexpr int kRound[4][2] = {{26, 29}, {26, 38}, {38, 38}, {38, 29}};
constexpr int kRunEnds[2][2] = {{31, 14}, {31, 50}};

}  // namespace

// Converts text read as CP949 pair by pair, so that a pair without a Johab form is dropped alone
// and the rest survives. ASCII bytes and a lone last byte pass unchanged. Without the converter
// the whole text is returned as it came.
Bytes ToJohab(const std::string& wansung) {
    Bytes out;
    iconv_t cd = iconv_open("JOHAB", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return Bytes(wansung.begin(), wansung.end());
    for (size_t i = 0; i < wansung.size();) {
        const uint8_t c = uint8_t(wansung[i]);
        if (c < 0x80 || i + 1 >= wansung.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        char in[2] = {wansung[i], wansung[i + 1]};
        char res[4];
        char* src = in;
        char* dst = res;
        size_t srcLeft = 2, dstLeft = sizeof res;
        // Puts the converter back into its initial state, so a pair that failed cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        i += 2;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || dst - res != 2) continue;
        // Within the Hangul lead bytes the code is a set top bit and three five-bit parts:
        // initial, vowel and final.
        unsigned code = uint8_t(res[0]) << 8 | uint8_t(res[1]);
        if (uint8_t(res[0]) >= 0x84 && uint8_t(res[0]) <= 0xD3) {
            // The typed line's form: absent parts 0, a zero second byte 0x20.
            unsigned ini = (code >> 10) & 0x1F, vow = (code >> 5) & 0x1F, fin = code & 0x1F;
            // The converter writes an absent part as 1, 2 and 1 in turn. 0x8861 has initial 2,
            // vowel 3 and final 1, so it becomes 0x8860. For 0x8841 both vowel and final are
            // absent, which gives 0x8800 and, after the zero-byte rule, 0x8820.
            if (ini == 1) ini = 0;
            if (vow == 2) vow = 0;
            if (fin == 1) fin = 0;
            code = 0x8000 | ini << 10 | vow << 5 | fin;
            if ((code & 0xFF) == 0) code |= 0x20;
        }
        out.push_back(uint8_t(code >> 8));
        out.push_back(uint8_t(code));
    }
    iconv_close(cd);
    return out;
}

void StarterKit(Character* c) {
    c->bag[1] = {0x0003, ChargesOf(0x0003)};
    c->bag[2] = {0x0001, ChargesOf(0x0001)};
    c->bag[3] = {0x0001, ChargesOf(0x0001)};
    c->gold = 300;
}

// With class 0, level 10, constitution 20, intelligence 10 and nothing worn, constitution becomes
// 20 + 10 * 1.0 = 30 and intelligence 10 + 10 * 0.8 = 18. That gives int(30 * 2.6) = 78 HP,
// int(0.18 * 224) = 40 MP and int(30 * 1.6 + 30) = 78 stamina.
Maxima MaximaOf(const Character& c) {
    // As the client reckons them: single-precision attributes, each sum and
    // product taken in double precision, the results truncated.
    float attr[4];
    for (int i = 0; i < 4; ++i) attr[i] = float(c.stats[i]);
    // A class outside the table keeps its stored maxima. Its present stamina is returned as the
    // maximum, so settling changes nothing and resting adds no stamina.
    if (c.charClass < 0 || c.charClass > 3) return {c.maxHp, c.maxMp, c.stamina};
    const Faction& f = kFactions[c.charClass];
    for (int i = 0; i < 4; ++i) attr[i] = float(attr[i] + c.level * f.perLevel[i]);
    for (int slot : c.equip) {
        // Equip places hold bag slots, so the item is found through the bag; an empty place or an
        // unknown code adds nothing.
        auto it = c.bag.find(slot);
        const sample::Item* item = it == c.bag.end() ? nullptr : sample::FindItem(it->second.first);
        if (!item) continue;
        attr[0] = float(attr[0] + item->strength);
        attr[1] = float(attr[1] + item->dexterity);
        attr[2] = float(attr[2] + item->constitution);
        attr[3] = float(attr[3] + item->intelligence);
    }
    const double C = attr[2], I = attr[3];
    return {int(C * f.hp), int(I / 100 * f.mp), int(C * f.stamina + 30)};
}

// Current values are only ever lowered here. A rise in the maxima does not heal; callers that want
// that set the HP themselves.
void SettleFigures(Character* c) {
    const Maxima m = MaximaOf(*c);
    c->maxHp = m.hp;
    c->maxMp = m.mp;
    c->hp = std::min(c->hp, m.hp);
    c->mp = std::min(c->mp, m.mp);
    c->stamina = std::min(c->stamina, m.stamina);
}

LivingWorld::LivingWorld(const LivingOptions& options,
                         const std::vector<NearbyCharacter>& residents)
    : opt_(options), rng_(options.seed) {
    for (const NearbyCharacter& n : residents) {
        Player p;
        p.index = n.index;
        p.cls = n.charClass;
        p.weapon = n.weapon;
        p.x = n.x;
        p.y = n.y;
        p.guild = n.guild;
        p.rank = n.rank;
        p.name = n.name;
        // Players are keyed by index, so a later entry with the same index replaces the earlier
        // one; the scripted figures below win over residents.
        players_[p.index] = p;
    }
    auto scripted = [&](int index, const char* name, int cls, int weapon, int x, int y) {
        Player p;
        p.index = index;
        p.name = name;
        p.cls = cls;
        p.weapon = weapon;
        p.x = x;
        p.y = y;
        players_[index] = p;
    };
    scripted(kWandererIndex, "떠돌이", 3, 0, kRound[0][0], kRound[0][1]);
    scripted(kRunnerIndex, "바람돌이", 1, 1, 31, 20);
    scripted(kChatterIndex, "수다쟁이", 2, 2, 33, 31);
    auto monster = [&](int index, MonsterKind k, int x, int y) {
        // The start cell is given twice, as the current cell and as the home to which the monster
        // respawns, and likewise the HP as the current and the full value.
        monsters_.push_back({index, k.type, x, y, x, y, k.hp, k.hp, k.exp});
    };
    monster(1, kSlime, 33, 38);
    monster(2, kSlime, 29, 40);
    monster(3, kWolf, 37, 41);
    monster(4, kBones, 34, 43);
    ground_.push_back({1, 28, 34, 0x0000, 100});
    ground_.push_back({2, 32, 35, 0x0001, 1});
    // The thread starts last because it may tick as soon as it runs, and by then the players,
    // monsters and items must be in place. In manual mode time moves through Advance alone.
    if (!opt_.manual) ticker_ = std::thread([this] { TickLoop(); });
}

LivingWorld::~LivingWorld() {
    {
        // The lock is released before the join: the ticker needs the mutex to see stop_, so
        // joining while holding it would never end.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    if (ticker_.joinable()) ticker_.join();
}

void LivingWorld::Advance(int ticks) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing happens before the first Enter sets started_, so ticks asked for earlier are not
    // made up later.
    for (int i = 0; i < ticks && started_; ++i) Tick();
}

LivingWorld::View LivingWorld::Look() {
    std::lock_guard<std::mutex> lock(mutex_);
    View v;
    for (const Monster& m : monsters_)
        v.monsters.push_back({m.index, m.x, m.y, m.type, 0, m.status, m.alive});
    for (const auto& [index, p] : players_)
        v.characters.push_back({index, p.x, p.y, p.cls, p.weapon, 0, true});
    for (const auto& [id, s] : sessions_) v.clients.push_back(s.ch);
    return v;
}

// Gives 0 to n - 1, and 0 for n of 1 or less without drawing a number. The generator is seeded
// from the options, so the same calls in the same order repeat the same world.
int LivingWorld::Random(int n) {
    return n <= 1 ? 0 : int(rng_() % uint32_t(n));
}

void LivingWorld::ToAll(const Bytes& body) {
    if (body.empty()) return;
    for (auto& [id, s] : sessions_) s.send(body);
}

void LivingWorld::ToOne(Session& s, const Bytes& body) {
    if (!body.empty()) s.send(body);
}

Bytes LivingWorld::Figures(const Character& c) const {
    return Rec("own_figures", {{"gold", c.gold},
                               {"level", c.level},
                               {"exp", c.exp},
                               {"magic_power", c.magic},
                               {"stat_points", c.statPoints},
                               {"strength", c.stats[0]},
                               {"dexterity", c.stats[1]},
                               {"constitution", c.stats[2]},
                               {"intelligence", c.stats[3]}});
}

Bytes LivingWorld::Vitals(const Character& c) const {
    return Rec("own_vitals", {{"hp", c.hp}, {"mp", c.mp}, {"stamina", c.stamina}});
}

// Returns the vitals only if settling lowered one of them, and otherwise an empty body. Callers
// can append the result without a test.
Bytes LivingWorld::Resettle(Character& c) const {
    const int hp = c.hp, mp = c.mp, stamina = c.stamina;
    SettleFigures(&c);
    return hp != c.hp || mp != c.mp || stamina != c.stamina ? Vitals(c) : Bytes{};
}

Bytes LivingWorld::Notice(int code, int value) const {
    return Rec("system_notice", {{"value", value}, {"code", code}});
}

Bytes LivingWorld::LookOf(const Player& p) const {
    return Rec("character_look", {{"index", p.index}, {"class", p.cls}, {"weapon", p.weapon}});
}

// Returns -1 for a full bag, not 0, because pick-ups use slot 0 for gold.
int LivingWorld::FreeSlot(const Character& c) const {
    for (int slot = 1; slot < 90; ++slot)
        if (!c.bag.count(slot)) return slot;
    return -1;
}

LivingWorld::Player* LivingWorld::PlayerOf(int session) {
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return nullptr;
    auto p = players_.find(it->second.index);
    return p == players_.end() ? nullptr : &p->second;
}

LivingWorld::Session* LivingWorld::SessionOfIndex(int index) {
    for (auto& [id, s] : sessions_)
        if (s.index == index) return &s;
    return nullptr;
}

LivingWorld::Monster* LivingWorld::MonsterAt(int index) {
    for (Monster& m : monsters_)
        if (m.index == index) return &m;
    return nullptr;
}

Bytes LivingWorld::NearbyList(int ownIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    Bytes b;
    for (const auto& [index, p] : players_) {
        if (index == ownIndex) continue;
        // The record starts as zeros, so byte 10 and the rest of a short name stay 0. Numbers are
        // little-endian, and a name longer than 12 bytes is cut.
        Bytes r(kNearbyRecordSize, 0);
        r[0] = 99;
        r[1] = 0xFE;
        r[2] = uint8_t(index);
        r[3] = uint8_t(index >> 8);
        r[4] = uint8_t(p.x);
        r[5] = uint8_t(p.x >> 8);
        r[6] = uint8_t(p.y);
        r[7] = uint8_t(p.y >> 8);
        r[8] = uint8_t(p.cls);
        r[9] = uint8_t(p.weapon);
        r[11] = uint8_t(p.guild);
        r[12] = uint8_t(p.guild >> 8);
        r[13] = uint8_t(p.rank);
        r[14] = uint8_t(p.rank >> 8);
        std::memcpy(r.data() + 15, p.name.data(), std::min<size_t>(p.name.size(), 12));
        b += r;
    }
    return b;
}

int LivingWorld::Enter(const Character& c, Send send) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calm: what died comes back now, while nobody is looking.
    if (!opt_.life)
        for (Monster& m : monsters_)
            if (!m.alive) Respawn(m);
    const int id = nextSession_++;
    Session& s = sessions_[id];
    s.index = c.index;
    s.send = std::move(send);
    s.ch = c;
    SettleFigures(&s.ch);
    Player p;
    p.index = c.index;
    p.name = c.name;
    p.cls = c.charClass;
    p.weapon = c.weapon;
    p.x = c.x;
    p.y = c.y;
    p.guild = c.guild;
    p.rank = c.rank;
    p.session = id;
    // Replaces a player already listed under this index, so a resident with the client's index is
    // not shown twice.
    players_[c.index] = p;

    const Bytes enters = Rec("player_enters", {{"index", p.index},
                                               {"x", p.x},
                                               {"y", p.y},
                                               {"look", 1 + 5 * p.cls + p.weapon},
                                               {"guild", p.guild},
                                               {"rank", p.rank},
                                               {"name", Wansung(p.name.c_str())}});
    for (auto& [other, os] : sessions_)
        if (other != id) os.send(enters);

    // Collected into one message, so the newcomer gets the living monsters, the ground items and
    // the light before later records can come in between.
    Bytes entry;
    for (const Monster& m : monsters_)
        if (m.alive)
            entry += Rec("monster_appears",
                         {{"index", m.index}, {"x", m.x}, {"y", m.y}, {"type", m.type}});
    for (const GroundItem& g : ground_)
        entry += Rec(
            "ground_item_lies",
            {{"x", g.x}, {"y", g.y}, {"code", g.code}, {"amount", g.amount}, {"item", g.index}});
    entry += Rec("light_mode", {{"flag", night_ ? 1 : 0}});
    entry += Rec("keep_alive", {});
    ToOne(s, entry);
    started_ = true;
    return id;
}

// Position and weapon are kept up to date in the player, the other figures in the session, so a
// full character needs both. The session must exist, as at() throws otherwise, and the caller
// holds the mutex.
Character LivingWorld::Current(int session) const {
    const Session& s = sessions_.at(session);
    Character c = s.ch;
    auto p = players_.find(c.index);
    if (p != players_.end() && p->second.session == session) {
        c.x = p->second.x;
        c.y = p->second.y;
        c.weapon = p->second.weapon;
    }
    return c;
}

Character LivingWorld::Leave(int session) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return {};
    const Character c = Current(session);
    auto p = players_.find(c.index);
    // The player is erased only if it still belongs to this session: a later Enter with the same
    // index may have taken the entry over.
    if (p != players_.end() && p->second.session == session) players_.erase(p);
    // The session goes before the farewell is sent, so the leaving client's send function is not
    // called again.
    sessions_.erase(it);
    ToAll(Rec("player_leaves", {{"index", c.index}}));
    return c;
}

std::vector<Character> LivingWorld::Clients() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Character> out;
    for (const auto& [id, s] : sessions_) out.push_back(Current(id));
    return out;
}

void LivingWorld::TickLoop() {
    int64_t next = NowMs();
    for (;;) {
        // The due time grows by a fixed step instead of being counted from now, so delays do not
        // add up and late ticks are caught up.
        next += opt_.tickMs;
        for (int64_t now = NowMs(); now < next; now = NowMs()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
            }
            // Sleeps at most 5 ms at a time and without the mutex, so requests get in between and
            // a stop is noticed soon.
            SleepMs(int(std::min<int64_t>(5, next - now)));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        if (started_) Tick();
    }
}

// Steps come first, so respawning and the monsters' own actions see where the players stand in
// this tick.
void LivingWorld::Tick() {
    ++tick_;
    MovePlayers();
    for (Monster& m : monsters_)
        if (!m.alive && m.respawnTick >= 0 && m.respawnTick <= tick_) Respawn(m);
    if (opt_.life) Ambient();
}

// A step can lead on to an attack or a pick-up, but none of that adds or removes players, which
// the loop over the map relies on.
void LivingWorld::MovePlayers() {
    for (auto& [index, p] : players_)
        if (p.moving && p.nextTick <= tick_) StepPlayer(p);
}

void LivingWorld::StartMove(Player& p, int x, int y, bool run, Then then, int target, int tx,
                            int ty) {
    // A goal outside the map is moved to its edge: x = 70 becomes 63.
    p.destX = std::clamp(x, 0, kMapSide - 1);
    p.destY = std::clamp(y, 0, kMapSide - 1);
    p.run = run;
    p.then = then;
    p.target = target;
    p.targetX = tx;
    p.targetY = ty;
    // A walk under way only gets the new goal and keeps its next step time, so repeated requests
    // do not speed it up. A standing player takes the first step at once.
    if (!p.moving) {
        p.moving = true;
        StepPlayer(p);
    }
}

namespace {

// The step from (x, y) toward (tx, ty): straight at it when that cell is
// free, else the free neighbour nearest to the goal among those that bring
// the walker closer (so a walk goes round what stands in its way and always
// ends). False when every such cell is taken.
bool NextStep(int x, int y, int tx, int ty, const std::function<bool(int, int)>& taken, int* nx,
              int* ny) {
    auto left = [&](int cx, int cy) { return (cx - tx) * (cx - tx) + (cy - ty) * (cy - ty); };
    // One cell along each axis that still differs: from (10, 10) to (15, 12) the first choice is
    // (11, 11).
    const int sx = x + Sign(tx - x), sy = y + Sign(ty - y);
    if ((sx != x || sy != y) && !taken(sx, sy)) {
        *nx = sx;
        *ny = sy;
        return true;
    }
    // Only cells strictly nearer than the present one qualify, which is why a walk cannot circle
    // for ever. If (11, 11) is taken in the case above, where the squared distance is 29, (11, 10)
    // wins with 16 + 4 = 20.
    int best = left(x, y);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = x + dx, cy = y + dy;
            if ((dx == 0 && dy == 0) || cx < 0 || cy < 0 || cx >= kMapSide || cy >= kMapSide ||
                left(cx, cy) >= best || taken(cx, cy))
                continue;
            best = left(cx, cy);
            *nx = cx;
            *ny = cy;
            found = true;
        }
    return found;
}

}  // namespace

// Dead monsters do not block, while players without a session do. Pass the walker's own index as
// self so that it does not block itself, or -1 to count everyone.
bool LivingWorld::Occupied(int x, int y, int self) const {
    for (const Monster& m : monsters_)
        if (m.alive && m.x == x && m.y == y) return true;
    for (const auto& [index, p] : players_)
        if (index != self && p.x == x && p.y == y) return true;
    for (const auto& n : kNpcCells)
        if (n[0] == x && n[1] == y) return true;
    return false;
}

// Picks the free neighbour of (x, y) nearest to the player. For a target at (33, 38) and a player
// at (30, 38) that is (32, 38), at squared distance 4. If all are taken, the target cell itself is
// returned and the walk gets as near as it can.
void LivingWorld::CellBeside(const Player& p, int x, int y, int* ox, int* oy) const {
    *ox = x;
    *oy = y;
    int best = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = x + dx, cy = y + dy;
            if ((dx == 0 && dy == 0) || cx < 0 || cy < 0 || cx >= kMapSide || cy >= kMapSide)
                continue;
            const int d = (cx - p.x) * (cx - p.x) + (cy - p.y) * (cy - p.y);
            // The player's own cell, with d of 0, needs no test for being free.
            if ((d != 0 && Occupied(cx, cy, p.index)) || (best >= 0 && d >= best)) continue;
            best = d;
            *ox = cx;
            *oy = cy;
        }
}

void LivingWorld::StepPlayer(Player& p) {
    // Arrival is noticed one step time after the last step, so the attack or pick-up waits until
    // that step has been walked.
    if (p.x == p.destX && p.y == p.destY) {
        p.moving = false;
        p.idleSince = tick_;
        Arrived(p);
        return;
    }
    auto taken = [&](int x, int y) { return Occupied(x, y, p.index); };
    int nx, ny;
    if (!NextStep(p.x, p.y, p.destX, p.destY, taken, &nx, &ny)) {
        Blocked(p);
        return;
    }
    // Scripted figures have session 0 and so no stamina: they run without tiring.
    Session* s = p.session ? &sessions_[p.session] : nullptr;
    if (p.run && s && s->ch.stamina <= 0) {
        ToOne(*s, Notice(3));
        // The rest of this walk goes on at walking pace, so the notice is sent once and not at
        // every step.
        p.run = false;
    }
    // The last step: at the goal, or where the way on is taken now.
    int ax, ay;
    // Looks one step ahead from the new cell, so that the record can carry the end marker 0x9A
    // also when the walk is about to be blocked.
    const bool last =
        (nx == p.destX && ny == p.destY) || !NextStep(nx, ny, p.destX, p.destY, taken, &ax, &ay);
    ToAll(Rec(p.run ? "character_runs" : "character_walks", {{"index", p.index},
                                                             {"x1", p.x},
                                                             {"y1", p.y},
                                                             {"x2", nx},
                                                             {"y2", ny},
                                                             {"marker", last ? 0x9A : 0xFE},
                                                             {"class", p.cls},
                                                             {"weapon", p.weapon}}));
    p.x = nx;
    p.y = ny;
    if (p.run && s) s->ch.stamina -= 1;
    p.nextTick = tick_ + (p.run ? kRunStepTicks : kWalkStepTicks);
}

void LivingWorld::Arrived(Player& p) {
    const Then then = p.then;
    // Cleared before acting, because Attack and PickUp may start a new walk that sets it again.
    p.then = Then::None;
    if (then == Then::Attack) Attack(p, p.target);
    if (then == Then::PickUp) PickUp(p, p.targetX, p.targetY);
}

// The way on is taken: the walk ends where it is; what it was for happens
// when it is within reach from there.
void LivingWorld::Blocked(Player& p) {
    const Then then = p.then;
    p.then = Then::None;
    p.moving = false;
    p.idleSince = tick_;
    if (then == Then::Attack) {
        const Monster* m = MonsterAt(p.target);
        // Out of reach the attack is dropped, not retried: Attack would start another walk toward
        // the same blocked way.
        if (m && m->alive && Distance(p.x, p.y, m->x, m->y) <= 1) Attack(p, p.target);
    }
    if (then == Then::PickUp && Distance(p.x, p.y, p.targetX, p.targetY) <= 1)
        PickUp(p, p.targetX, p.targetY);
}

void LivingWorld::Respawn(Monster& m) {
    // Not onto anyone standing at its home: it comes back a little later.
    if (Occupied(m.homeX, m.homeY, -1)) {
        // Tries again ten ticks later. In calm mode the monster stays dead until the next Enter.
        if (opt_.life) m.respawnTick = tick_ + 10;
        return;
    }
    m.alive = true;
    m.hp = m.maxHp;
    m.x = m.homeX;
    m.y = m.homeY;
    m.respawnTick = -1;
    Bytes b =
        Rec("monster_respawns", {{"type", m.type}, {"index", m.index}, {"x", m.x}, {"y", m.y}});
    b += Rec("monster_appears", {{"index", m.index}, {"x", m.x}, {"y", m.y}, {"type", m.type}});
    ToAll(b);
}

void LivingWorld::Ambient() {
    // The remainders spread the events out: the client count goes out at ticks 300, 900 and 1500,
    // for example, not together with the announcement at 450 and 1350.
    if (tick_ % 150 == 0) ToAll(Rec("keep_alive", {}));
    if (tick_ % 600 == 300) ToAll(Notice(99, int(sessions_.size())));
    if (tick_ % 900 == 450) ToAll(Rec("announcement", {{"text", ToJohab(kAnnouncement)}}));
    // A cycle has 1800 ticks, of which the last 600 are night; the record is sent only when the
    // light changes.
    const bool night = tick_ % 1800 >= 1200;
    if (night != night_) {
        night_ = night;
        ToAll(Rec("light_mode", {{"flag", night ? 1 : 0}}));
    }
    if (tick_ % 50 == 25)
        for (auto& [id, s] : sessions_) {
            Character& c = s.ch;
            const int most = MaximaOf(c).stamina;
            if (c.hp >= c.maxHp && c.stamina >= most) continue;
            // Adds 3 HP and 5 stamina without passing the maximum. The outer max keeps a value
            // that is already above the maximum from being lowered.
            c.hp = std::max(c.hp, std::min(c.maxHp, c.hp + 3));
            c.stamina = std::max(c.stamina, std::min(most, c.stamina + 5));
            ToOne(s, Vitals(c));
        }

    for (Monster& m : monsters_) {
        // Each monster acts on one tick in 40, shifted by its index: monsters 1 to 4 at remainders
        // 7, 14, 21 and 28.
        if (!m.alive || tick_ % 40 != (m.index * 7) % 40) continue;
        Player* near = nullptr;
        for (auto& [index, p] : players_)
            if (p.session && Distance(p.x, p.y, m.x, m.y) <= 1) {
                near = &p;
                break;
            }
        // A client's player within reach is attacked instead of roaming; scripted figures and
        // residents are left alone.
        if (near) {
            CounterAttack(*near, m);
            continue;
        }
        // Roams on about one turn in three, by one cell at most, and never further than 3 cells
        // from its home.
        if (Random(3) != 0) continue;
        const int nx = m.x + Random(3) - 1, ny = m.y + Random(3) - 1;
        if ((nx == m.x && ny == m.y) || Distance(nx, ny, m.homeX, m.homeY) > 3) continue;
        bool taken = false;
        for (const Monster& o : monsters_) taken |= o.alive && o.x == nx && o.y == ny;
        for (const auto& [index, p] : players_) taken |= p.x == nx && p.y == ny;
        if (taken) continue;
        ToAll(Rec("monster_walks", {{"index", m.index},
                                    {"x1", m.x},
                                    {"y1", m.y},
                                    {"x2", nx},
                                    {"y2", ny},
                                    {"marker", 0x9A},
                                    {"type", m.type},
                                    {"status", m.status}}));
        m.x = nx;
        m.y = ny;
    }

    Player& wanderer = players_[kWandererIndex];
    // Rests 30 ticks after a walk ends, then heads for the next corner. A blocked walk counts as
    // ended too, so the round goes on from wherever it stopped.
    if (!wanderer.moving && tick_ - wanderer.idleSince >= 30) {
        wanderer.waypoint = (wanderer.waypoint + 1) % 4;
        StartMove(wanderer, kRound[wanderer.waypoint][0], kRound[wanderer.waypoint][1], false,
                  Then::None, 0, 0, 0);
    }
    Player& runner = players_[kRunnerIndex];
    if (!runner.moving && tick_ - runner.idleSince >= 50) {
        // Flips between 0 and 1, the two ends of the run.
        runner.waypoint ^= 1;
        StartMove(runner, kRunEnds[runner.waypoint][0], kRunEnds[runner.waypoint][1], true,
                  Then::None, 0, 0, 0);
    }
    const Player& chatter = players_[kChatterIndex];
    auto says = [&](const char* kind, const std::string& text) {
        return Rec(kind, {{"index", chatter.index},
                          {"class", chatter.cls},
                          {"weapon", chatter.weapon},
                          {"text", ToJohab(text)}});
    };
    if (tick_ % 200 == 100) {
        ToAll(says("chat", kChatLines[chatLine_]));
        chatLine_ = (chatLine_ + 1) % 4;
    }
    if (tick_ % 450 == 225) ToAll(says("chat", kShout));
    if (tick_ % 500 == 400) ToAll(says("whisper", kWhisper));
}

void LivingWorld::Request(int session, const Bytes& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(session);
    Player* p = PlayerOf(session);
    if (it == sessions_.end() || !p) return;
    Session& s = it->second;
    Character& c = s.ch;
    if (r[0] == 1) {
        Chat(s, *p, Bytes(r.begin() + 2, r.begin() + 2 + std::min<size_t>(r[1], r.size() - 2)));
        return;
    }
    if (r.size() < 10) return;
    const int group = r[0], code = r[2], arg = r[3];
    if (group == 2) {
        switch (code) {
            case 1:
            case 21:
                // Passing None drops what an earlier walk was for: a player who clicks elsewhere
                // no longer attacks on arrival.
                StartMove(*p, U16(r, 5), U16(r, 7), code == 21, Then::None, 0, 0, 0);
                break;
            case 2: {
                const uint32_t t = U32(r, 5);
                // Bits 16 to 23 hold the kind of target and the low 16 bits its index: 0x00020003
                // is monster 3. Other kinds cannot be attacked.
                if (((t >> 16) & 0xFF) == 2) Attack(*p, int(t & 0xFFFF));
                break;
            }
            case 11:
                Cast(s, *p, arg, U32(r, 5));
                break;
            case 33:
                UseItem(s, *p, arg);
                break;
            case 34:
                Drop(s, *p, arg, U16(r, 5));
                break;
            case 99: {
                const int x = U16(r, 5), y = U16(r, 7);
                p->moving = false;
                PickUp(*p, x, y);
                break;
            }
            default:
                break;
        }
    } else if (group == 4) {
        if (code == 0 && arg < 4 && c.statPoints > 0) {
            c.stats[arg] += 1;
            c.statPoints -= 1;
            Bytes body = Figures(c);
            // Raised stats change the maxima; the vitals follow only if a current value had to be
            // cut.
            body += Resettle(c);
            ToOne(s, body);
        } else if (code == 1 && arg < 8 && c.equip[arg] != 0) {
            c.equip[arg] = 0;
            Bytes body = Rec("own_equip", {{"place", arg}, {"slot", 0}});
            body += Resettle(c);
            ToOne(s, body);
            // Place 3 holds the weapon, which others can see, so this change goes to everyone, not
            // just to the owner.
            if (arg == 3) {
                p->weapon = 0;
                ToAll(LookOf(*p));
            }
        }
    } else if (group == 7) {
        if (code == 0) ToOne(s, Notice(99, int(sessions_.size())));
        if (code == 5) {
            const int x = U16(r, 5), y = U16(r, 7);
            // The coordinates are unsigned 16-bit values, so only the upper edge needs a test. A
            // warp outside the map is ignored, not moved to the edge.
            if (x < kMapSide && y < kMapSide) {
                p->moving = false;
                p->x = x;
                p->y = y;
                ToAll(Rec("character_warps", {{"index", p->index},
                                              {"x", x},
                                              {"y", y},
                                              {"class", p->cls},
                                              {"weapon", p->weapon}}));
            }
        }
        if (code == 55) ToOne(s, Notice(88, 1 + Random(9)));
    }
}

void LivingWorld::ShareBelongings(int session, Character* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return;
    *c = it->second.ch;  // the figures the trade reports with its gold too
}

void LivingWorld::TakeBelongings(int session, const Character& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return;
    // Only bag and gold are taken over. HP, experience and stats may have moved on with the ticks
    // since the copy was made, and copying them back would undo that.
    it->second.ch.bag = c.bag;
    it->second.ch.gold = c.gold;
}

void LivingWorld::Chat(Session& s, Player& p, const Bytes& payload) {
    if (payload.empty()) return;
    auto line = [&](const char* kind, const Bytes& text) {
        return Rec(kind,
                   {{"index", p.index}, {"class", p.cls}, {"weapon", p.weapon}, {"text", text}});
    };
    const Bytes text(payload.begin(), payload.end());
    if (payload[0] == '@') {
        if (payload.size() < 3) return;
        // The receiver's index follows the '@' as two little-endian bytes, and the text starts at
        // the fourth byte.
        const int to = payload[1] | payload[2] << 8;
        const Bytes said(payload.begin() + 3, payload.end());
        // The sender gets its own line back below, so a whisper to oneself is left out here and
        // arrives once.
        if (Session* other = SessionOfIndex(to); other && other != &s)
            ToOne(*other, line("whisper", said));
        ToOne(s, line("whisper", said));
        if (to == kChatterIndex) {
            const Player& chatter = players_[kChatterIndex];
            ToOne(s, Rec("whisper", {{"index", chatter.index},
                                     {"class", chatter.cls},
                                     {"weapon", chatter.weapon},
                                     {"text", ToJohab(kWhisperBack)}}));
        }
        return;
    }
    if (payload[0] == '~') {
        // Guild 0 means no guild; without this test the line would reach every client that has
        // none.
        if (s.ch.guild == 0) {
            ToOne(s, Notice(80));
            return;
        }
        for (auto& [id, other] : sessions_)
            if (other.ch.guild == s.ch.guild) ToOne(other, line("whisper", text));
        return;
    }
    static const char kNotice[] = "/MC SA ";
    // Seven is the length of the command without its closing zero.
    if (payload.size() >= 7 && std::memcmp(payload.data(), kNotice, 7) == 0) {
        Bytes said(payload.begin() + 7, payload.end());
        while (!said.empty() && said.back() == 0) said.pop_back();
        ToAll(Rec("announcement", {{"text", said}}));
        return;
    }
    if (payload[0] == '!' && s.ch.level < 20) {
        ToOne(s, Notice(82));
        return;
    }
    ToAll(line("chat", text));
}

void LivingWorld::Attack(Player& p, int index) {
    Monster* m = MonsterAt(index);
    if (!m || !m->alive) return;
    if (Distance(p.x, p.y, m->x, m->y) > 1) {
        // Too far away: walk to a cell beside the monster first. Arrived then calls Attack again,
        // which checks everything anew, so a monster that died is let go and one that moved is
        // followed.
        int x, y;
        CellBeside(p, m->x, m->y, &x, &y);
        StartMove(p, x, y, false, Then::Attack, index, 0, 0);
        return;
    }
    p.moving = false;
    Bytes body = Rec("character_attacks", {{"index", p.index},
                                           {"dx", p.x - m->x},
                                           {"dy", p.y - m->y},
                                           {"x", m->x},
                                           {"y", m->y},
                                           {"class", p.cls},
                                           {"weapon", p.weapon},
                                           {"interval", 100}});
    // One attack in six misses on average. Otherwise the damage is 5 to 10, so a slime with 14 HP
    // takes at least two hits.
    if (Random(6) == 0) {  // a miss
        ToAll(body);
        CounterAttack(p, *m);
        return;
    }
    Damage(p, *m, 5 + Random(6), body);
}

// The body comes in with the attack or spell record, and the hit or death is added to it, so
// clients get cause and effect in one message and in order.
void LivingWorld::Damage(Player& p, Monster& m, int damage, Bytes body) {
    m.hp -= damage;
    if (m.hp > 0) {
        body +=
            Rec("monster_hit",
                {{"index", m.index}, {"x", m.x}, {"y", m.y}, {"type", m.type}, {"damage", damage}});
        ToAll(body);
        CounterAttack(p, m);
        return;
    }
    body += Rec("monster_dies", {{"index", m.index},
                                 {"x", m.x},
                                 {"y", m.y},
                                 {"type", m.type},
                                 {"status", m.status},
                                 {"damage", damage}});
    ToAll(body);
    m.alive = false;
    if (opt_.life) m.respawnTick = tick_ + 300;
    // The drop: a potion from a slime, gold from a wolf, arrows or a dagger
    // from bones.
    GroundItem g{nextGround_++, m.x, m.y, 0x0001, 1};
    // Code 0x0000 stands for gold, with the sum as the amount: 20 to 59 here.
    if (m.type == kWolf.type) g = {g.index, m.x, m.y, 0x0000, 20 + Random(40)};
    if (m.type == kBones.type)
        g = Random(3) == 0 ? GroundItem{g.index, m.x, m.y, 0x0003, ChargesOf(0x0003)}
                           : GroundItem{g.index, m.x, m.y, 0x000D, ChargesOf(0x000D)};
    for (const GroundItem& o : ground_)
        if (o.x == g.x && o.y == g.y) g.code = -1;  // one item a cell
    // A code of -1 marks a drop cancelled because the cell already holds an item; PickUp finds
    // items by cell alone and relies on there being one.
    if (g.code >= 0) {
        ground_.push_back(g);
        ToAll(Rec(
            "ground_item_falls",
            {{"x", g.x}, {"y", g.y}, {"code", g.code}, {"amount", g.amount}, {"item", g.index}}));
    }
    if (p.session) GainExp(sessions_[p.session], p, m.exp);
}

void LivingWorld::GainExp(Session& s, Player& p, int exp) {
    Character& c = s.ch;
    c.exp += exp;
    bool up = false;
    // One gain can bring several levels. With 160 experience and the next level at 100, the limit
    // goes to 150 and then to 225: two levels and 6 stat points. A nextExp of 0 switches levelling
    // off.
    while (c.nextExp > 0 && c.exp >= c.nextExp) {
        c.level += 1;
        c.statPoints += 3;
        c.nextExp += c.nextExp / 2;
        up = true;
    }
    ToOne(s, Figures(c));
    if (!up) return;
    SettleFigures(&c);
    // A new level restores the HP but leaves MP and stamina as they are. It has to follow the
    // settling, which sets the new maximum.
    c.hp = c.maxHp;
    ToAll(Rec("advancement", {{"index", p.index}, {"code", 0}, {"value", c.level}}));
    ToOne(s, Vitals(c));
}

void LivingWorld::CounterAttack(Player& p, Monster& m) {
    if (!m.alive || !p.session || Distance(p.x, p.y, m.x, m.y) > 1) return;
    Session& s = sessions_[p.session];
    const int damage = 1 + Random(4);
    // A monster here never brings a player below three tenths of the HP.
    const bool hits = s.ch.hp - damage >= s.ch.maxHp * 3 / 10;
    Bytes body = Rec("monster_attacks", {{"index", m.index},
                                         {"x1", m.x},
                                         {"y1", m.y},
                                         {"x2", p.x},
                                         {"y2", p.y},
                                         {"type", m.type},
                                         {"status", m.status}});
    if (hits) {
        s.ch.hp -= damage;
        body += Rec("character_hit", {{"index", p.index},
                                      {"x", p.x},
                                      {"y", p.y},
                                      {"class", p.cls},
                                      {"weapon", p.weapon},
                                      {"damage", damage}});
    }
    ToAll(body);
    if (hits) ToOne(s, Vitals(s.ch));
}

void LivingWorld::PickUp(Player& p, int x, int y) {
    auto g = std::find_if(ground_.begin(), ground_.end(),
                          [&](const GroundItem& o) { return o.x == x && o.y == y; });
    // The item is looked up again after the walk, so if someone else took it meanwhile, the
    // pick-up simply ends here.
    if (g == ground_.end() || !p.session) return;
    if (Distance(p.x, p.y, x, y) > 1) {
        int bx, by;
        CellBeside(p, x, y, &bx, &by);
        StartMove(p, bx, by, false, Then::PickUp, 0, x, y);
        return;
    }
    Session& s = sessions_[p.session];
    int slot = 0;
    if (g->code == 0) {
        s.ch.gold += g->amount;
    } else {
        slot = FreeSlot(s.ch);
        if (slot < 0) {
            // With a full bag the item stays on the ground, and nobody else is told of the
            // attempt.
            ToOne(s, Notice(9));
            return;
        }
        s.ch.bag[slot] = {g->code, g->amount};
    }
    ToAll(Rec("picks_up", {{"index", p.index},
                           {"slot", slot},
                           {"code", g->code},
                           {"value", g->amount},
                           {"x1", p.x},
                           {"y1", p.y},
                           {"x2", x},
                           {"y2", y},
                           {"class", p.cls},
                           {"weapon", p.weapon}}));
    ToAll(Rec("ground_item_removed", {{"x", x}, {"y", y}}));
    // Erased last, as the records above still read the item through the iterator.
    ground_.erase(g);
}

void LivingWorld::UseItem(Session& s, Player& p, int slot) {
    auto item = s.ch.bag.find(slot);
    if (item == s.ch.bag.end()) return;
    // The low byte of a code is the kind: 0x0101 and 0x0001 are both kind 1. The code is copied
    // because consume may erase the entry it came from.
    const int code = item->second.first, kind = code & 0xFF;
    static const sample::Item kNone{};
    const sample::Item* found = sample::FindItem(code);
    const sample::Item& def = found ? *found : kNone;
    Character& c = s.ch;
    const bool worn = std::find(c.equip.begin(), c.equip.end(), slot) != c.equip.end();
    auto consume = [&]() {
        // The last charge removes the item and its iterator with it, so consume may run only once
        // per use.
        if (--item->second.second <= 0) {
            c.bag.erase(item);
            return Rec("bag_emptied", {{"slot", slot}});
        }
        return Rec("bag_charges", {{"charges", item->second.second}, {"slot", slot}});
    };
    if (kind == 1 || kind == 2) {
        c.hp = std::min(c.maxHp, c.hp + def.hpRecovery);
        c.mp = std::min(c.maxMp, c.mp + def.mpRecovery);
        Bytes body = Vitals(c);
        body += consume();
        ToOne(s, body);
        return;
    }
    const int place = sample::PlaceOf(kind, 0);
    if (place >= 0) {
        if (worn) return;
        // The item stays in the bag and the place just refers to its slot, replacing whatever was
        // worn there before.
        c.equip[place] = slot;
        Bytes body = Rec("own_equip", {{"place", place}, {"slot", slot}});
        body += Resettle(c);
        ToOne(s, body);
        // Others see only the weapon type, so changing to another weapon of the same type sends
        // them nothing.
        if (place == sample::kWeaponPlace && p.weapon != sample::WeaponTypeOf(kind)) {
            p.weapon = sample::WeaponTypeOf(kind);
            ToAll(LookOf(p));
        }
        return;
    }
    if (kind == 14) {
        // The high byte names the spell: code 0x030E is kind 14 and teaches spell 3.
        const int spell = code >> 8;
        c.spells[spell] = 1;
        Bytes body = Rec("spell_level", {{"spell", spell}, {"level", 1}});
        body += consume();
        ToOne(s, body);
        return;
    }
    if (kind == 15) {
        p.moving = false;
        p.x = kSpawnX;
        p.y = kSpawnY;
        ToAll(Rec(
            "character_warps",
            {{"index", p.index}, {"x", p.x}, {"y", p.y}, {"class", p.cls}, {"weapon", p.weapon}}));
        ToOne(s, consume());
    }
}

void LivingWorld::Drop(Session& s, Player& p, int slot, int amount) {
    GroundItem g{nextGround_++, p.x, p.y, 0, 0};
    // The item falls on the first of the player's cell and its neighbours
    // that holds none.
    bool placed = false;
    for (int k = 0; k < 9 && !placed; ++k) {
        const int x = p.x + (k == 0 ? 0 : (k - 1) % 3 - 1),
                  y = p.y + (k == 0 ? 0 : (k - 1) / 3 - 1);
        if (x < 0 || y < 0 || x >= kMapSide || y >= kMapSide) continue;
        if (std::none_of(ground_.begin(), ground_.end(),
                         [&](const GroundItem& o) { return o.x == x && o.y == y; })) {
            g.x = x;
            g.y = y;
            placed = true;
        }
    }
    // The cell is settled before bag or gold are touched, so a drop without room costs the player
    // nothing.
    if (!placed) return;
    if (slot == 0) {
        // Slot 0 means gold, and only then does the requested amount count; an item falls with all
        // its remaining charges.
        if (amount <= 0 || amount > s.ch.gold) return;
        s.ch.gold -= amount;
        g.amount = amount;
        ToOne(s, Figures(s.ch));
    } else {
        auto item = s.ch.bag.find(slot);
        if (item == s.ch.bag.end()) return;
        if (std::find(s.ch.equip.begin(), s.ch.equip.end(), slot) != s.ch.equip.end()) return;
        g.code = item->second.first;
        g.amount = item->second.second;
        s.ch.bag.erase(item);
        ToOne(s, Rec("bag_emptied", {{"slot", slot}}));
    }
    ground_.push_back(g);
    ToAll(Rec("ground_item_falls",
              {{"x", g.x}, {"y", g.y}, {"code", g.code}, {"amount", g.amount}, {"item", g.index}}));
}

void LivingWorld::Cast(Session& s, Player& p, int spell, uint32_t target) {
    const int kind = (target >> 16) & 0xFF, index = target & 0xFFFF;
    constexpr int kCost = 5;
    // The MP are checked here but taken only once the target is known to exist, so a spell at a
    // dead monster or an absent player costs nothing.
    if (s.ch.mp < kCost) {
        ToOne(s, Notice(1));
        return;
    }
    int tx = p.x, ty = p.y;
    Monster* m = nullptr;
    if (kind == 2) {
        m = MonsterAt(index);
        if (!m || !m->alive) return;
        tx = m->x;
        ty = m->y;
    } else if (kind == 0) {
        auto other = players_.find(index);
        if (other == players_.end()) return;
        tx = other->second.x;
        ty = other->second.y;
    } else {
        return;
    }
    s.ch.mp -= kCost;
    // Only a spell on oneself heals, by 20 HP up to the maximum; on another player it is shown
    // without an effect.
    if (kind == 0 && index == p.index) s.ch.hp = std::min(s.ch.maxHp, s.ch.hp + 20);
    p.moving = false;
    Bytes body = Rec("character_casts", {{"index", p.index},
                                         {"dx", std::clamp(p.x - tx, -127, 127)},
                                         {"dy", std::clamp(p.y - ty, -127, 127)},
                                         {"x", tx},
                                         {"y", ty},
                                         {"spell", spell},
                                         {"class", p.cls},
                                         {"weapon", p.weapon}});
    // Sent before the damage, since the monster may strike back there and send newer vitals, which
    // have to arrive last.
    ToOne(s, Vitals(s.ch));
    if (m)
        Damage(p, *m, 8 + Random(7), body);
    else
        ToAll(body);
}

}  // namespace gameserver
