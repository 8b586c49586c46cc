#include "net/slash.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/commands.h"
#include "world/actors.h"
#include "world/map.h"

namespace {

enum class Command {
    Admit,
    Expel,
    Join,
    Leave,
    AllUsers,
    Ban,
    Kick,
    ReloadSettings,
    MaxUsers,
    Move,
    Summon,
    Notice,
    Frenzy,
    ServerLoop,
    LightMode,
};

// The command words (Wansung), in the order they are tried.
struct Word {
    const char* wansung;
    Command command;
};
const Word kWords[] = {
    {"문원허가", Command::Admit},    {"문원탈퇴", Command::Expel},
    {"존명", Command::Join},         {"탈퇴", Command::Leave},
    {"전체유저", Command::AllUsers}, {"접속금지", Command::Ban},
    {"접속해제", Command::Kick},     {"설정리로드", Command::ReloadSettings},
    {"최대유저", Command::MaxUsers}, {"이동", Command::Move},
    {"호출", Command::Summon},       {"공지", Command::Notice},
    {"광녀모드", Command::Frenzy},   {"서버루핑", Command::ServerLoop},
    {"두둥**^", Command::LightMode},
};

constexpr int kNameMin = 3;
constexpr int kNameMax = 12;
constexpr int kNumberMax = 4;
constexpr char kNoticePrefix[] = "/MC SA ";

// A Wansung text in Johab, as the typed line holds it.
std::string ToJohab(std::string_view wansung) {
    std::string src(wansung);
    std::string out(src.size(), '\0');
    WansungToJohab(src.c_str(), out.data());
    return out;
}

// The end of the token that starts at `from`: the next blank (or comma,
// when `comma`) or the end of the line. The line is walked code by code, so
// the second byte of a two-byte code is never taken for a separator.
int TokenEnd(std::string_view line, int from, bool comma) {
    const int n = static_cast<int>(line.size());
    int at = from;
    while (at < n) {
        const u8 b = static_cast<u8>(line[at]);
        if (b == ' ' || (comma && b == ',')) break;
        at += b >= 0x80 && at + 1 < n ? 2 : 1;
    }
    return at;
}

// Tokens of the line: the word after '/', then up to two arguments.
struct Tokens {
    std::string_view word;
    bool hasFirst = false, hasSecond = false;
    std::string_view first, second;
    std::string_view rest;  // everything after the blank that ends the word
    bool hasRest = false;
};

Tokens Split(std::string_view line, bool commaEndsFirst) {
    Tokens t;
    const int n = static_cast<int>(line.size());
    const int wordEnd = TokenEnd(line, 1, false);
    t.word = line.substr(1, wordEnd - 1);
    if (wordEnd >= n) return t;
    t.hasRest = true;
    t.rest = line.substr(wordEnd + 1);
    t.hasFirst = true;
    const int firstEnd = TokenEnd(line, wordEnd + 1, commaEndsFirst);
    t.first = line.substr(wordEnd + 1, firstEnd - wordEnd - 1);
    if (firstEnd >= n) return t;
    t.hasSecond = true;
    const int secondEnd = TokenEnd(line, firstEnd + 1, false);
    t.second = line.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    return t;
}

bool NameLengthOk(const Tokens& t) {
    return t.hasFirst && t.first.size() >= kNameMin && t.first.size() <= kNameMax;
}

// The first present character, from index 1 up, whose name is `johab`; 0
// when there is none.
u16 FindCharacter(std::string_view johab) {
    const i32 last =
        g_highestCharIndex < g_characterCapacity ? g_highestCharIndex : g_characterCapacity - 1;
    for (i32 k = 1; k <= last; ++k) {
        const CharInfo& c = g_characters[k];
        if (c.present != 1) continue;
        const std::string_view name(c.name, strnlen(c.name, sizeof c.name));
        if (ToJohab(name) == johab) return static_cast<u16>(k);
    }
    return 0;
}

// The first guild, from 0 up, whose name is `johab`; -1 when there is none.
// mun.txt's line ends are not part of a name.
int FindGuild(std::string_view johab) {
    const int count = g_guildNameCount < kGuildNameCount ? g_guildNameCount : kGuildNameCount;
    for (int g = 0; g < count; ++g) {
        std::string_view name(g_guildNames[g], strnlen(g_guildNames[g], sizeof g_guildNames[g]));
        while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
        if (ToJohab(name) == johab) return g;
    }
    return -1;
}

// A decimal argument of 1..4 characters, taken as u16; false when it is
// missing or too long.
bool Number(bool present, std::string_view text, u16* out) {
    if (!present || text.empty() || text.size() > kNumberMax) return false;
    const std::string digits(text);
    *out = static_cast<u16>(std::atoi(digits.c_str()));
    return true;
}

// "/공지 T" becomes "/MC SA T"; the length counts the terminating 0. A
// notice without a text, or one that would not fit, stays as typed.
void RewriteNotice(const Tokens& t, char* text, i32* length, i32 capacity) {
    if (!t.hasRest || t.rest.empty()) return;
    std::string line = kNoticePrefix;
    line.append(t.rest);
    if (static_cast<i32>(line.size()) + 1 > capacity) return;
    std::memset(text, 0, static_cast<size_t>(capacity));
    std::memcpy(text, line.data(), line.size());
    *length = static_cast<i32>(line.size()) + 1;
}

int Run(Command command, std::string_view line, char* text, i32* length, i32 capacity) {
    const Tokens t = Split(line, command == Command::Move);
    const CharInfo* me = FindOwnCharacter();
    switch (command) {
        case Command::Admit:
        case Command::Expel: {
            if (!NameLengthOk(t) || !me || me->guildRank != 255) return 0;
            const u16 k = FindCharacter(t.first);
            if (k == 0) return 0;
            SendGuildCommand(command == Command::Admit ? 1 : 2, k);
            return 1;
        }
        case Command::Join:
        case Command::Leave: {
            if (!NameLengthOk(t) || !me) return 0;
            if (command == Command::Join && me->guild != 0) return 0;
            if (command == Command::Leave && (me->guild == 0 || me->guildRank == 255)) return 0;
            const int g = FindGuild(t.first);
            if (g < 0) return 0;
            SendGuildCommand(command == Command::Join ? 3 : 4, static_cast<u16>(g));
            return 1;
        }
        case Command::AllUsers:
            SendAdminCommand(0, 0, 0);
            return 1;
        case Command::Ban:
            SendAdminCommand(1, 0, 0);
            return 1;
        case Command::Kick:
            SendAdminCommand(2, 0, 0);
            return 1;
        case Command::ReloadSettings:
            SendAdminCommand(3, 0, 0);
            return 1;
        case Command::MaxUsers: {
            u16 n = 0;
            if (!Number(t.hasFirst, t.first, &n) || n <= 500 || n >= 2000) return 0;
            SendAdminCommand(4, n, 0);
            return 1;
        }
        case Command::Move: {
            u16 x = 0, y = 0;
            if (!Number(t.hasFirst, t.first, &x) || !Number(t.hasSecond, t.second, &y)) return 0;
            if (x >= g_map.width || y >= g_map.width) return 0;
            SendAdminCommand(5, x, y);
            return 1;
        }
        case Command::Summon: {
            if (!NameLengthOk(t)) return 0;
            const u16 k = FindCharacter(t.first);
            if (k == 0) return 0;
            SendAdminCommand(6, k, 0);
            return 1;
        }
        case Command::Notice:
            RewriteNotice(t, text, length, capacity);
            return 0;
        case Command::Frenzy:
            SendAdminCommand(44, 0, 0);
            return 1;
        case Command::ServerLoop:
            SendAdminCommand(55, 0, 0);
            return 1;
        case Command::LightMode:
            g_lightMode ^= 1;
            g_map.lightsOn = g_lightMode;
            return 1;
    }
    return 0;
}

}  // namespace

int ParseSlashCommand(char* text, i32* length, i32 capacity) {
    if (!text || !length || capacity <= 0 || *length <= 0) return 0;
    const i32 n = static_cast<i32>(strnlen(text, static_cast<size_t>(capacity)));
    const std::string_view line(text, static_cast<size_t>(*length < n ? *length : n));
    if (line.empty() || line[0] != '/') return 0;
    const std::string_view word = Split(line, false).word;
    if (word.empty()) return 0;
    for (const Word& w : kWords)
        if (ToJohab(w.wansung) == word) return Run(w.command, line, text, length, capacity);
    return 0;
}
