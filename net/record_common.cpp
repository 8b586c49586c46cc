// Helpers shared by the record handlers.
#include <cstdio>
#include <cstring>

#include "core/game_clock.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/textconv.h"
#include "net/record_handlers.h"
#include "world/actors.h"
#include "world/map.h"

namespace records {

CharInfo* CharacterAt(u32 index) {
    return FindCharacter(index);
}

MonsterInfo* MonsterAt(u32 index) {
    return FindMonster(index);
}

bool IsOwn(u32 index) {
    return IsOwnCharacter(index);
}

// Both values are unsigned, so an upper bound is enough. ApplyLook stores what it gets unchecked,
// so a handler tests the look here first.
bool LookValid(u8 classId, u8 weaponType) {
    return classId < 4 && weaponType < 6;
}

void ApplyLook(CharInfo& c, u8 classId, u8 weaponType) {
    c.classId = classId;
    c.weaponType = weaponType;
    // Sprite sets of the classes start at 1: class 0 takes set 1 and class 3 takes set 4.
    c.spriteSet = static_cast<i8>(classId) + 1;
    c.active = 1;
}

bool MonsterTypeValid(i8 type) {
    return type >= 1 && type <= 50;
}

void RaiseMonsterHighWater(u32 index) {
    // The count only grows here: with a count of 5, index 7 makes it 8 and index 3 leaves it at 5.
    if (index >= g_monsterHighWater) g_monsterHighWater = index + 1;
}

bool CellInMap(i64 x, i64 y) {
    return g_map.InMap(x, y);
}

i32 Now() {
    return g_clock.now;
}

size_t BoundedLength(const char* text, size_t max) {
    // The search stops at max, so a field filled to its last byte without a zero is not read past
    // its end.
    const void* zero = std::memchr(text, 0, max);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : max;
}

void CopyRecordName(char (&dst)[20], const RecordReader& r, u32 offset) {
    // The 12 copied bytes leave the last 8 of the 20 at zero, which terminates even a name of full
    // length.
    std::memset(dst, 0, sizeof dst);
    r.Copy(offset, 12, dst);
}

void CopyWansungBounded(char* dst, size_t size, std::string_view src) {
    if (size == 0) return;
    std::memset(dst, 0, size);
    // The return on size 0 must come first, since size - 1 would wrap to a huge unsigned value.
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    // Cut only between characters.
    if (n < src.size()) n = Cp949CutLength(src.data(), src.size(), n);
    if (n) std::memcpy(dst, src.data(), n);
}

std::string_view GuildNameOf(u32 number) {
    if (number >= g_guildNameCount || number >= static_cast<u32>(kGuildNameCount)) return {};
    const char* line = g_guildNames[number];
    return std::string_view(line, BoundedLength(line, sizeof g_guildNames[number]));
}

std::string_view CharacterNameOf(u32 index) {
    const CharInfo* c = CharacterAt(index);
    if (!c) return {};
    return std::string_view(c->name, BoundedLength(c->name, sizeof c->name));
}

std::string ToJohab(std::string_view wansung) {
    std::string s(wansung.substr(0, BoundedLength(wansung.data(), wansung.size())));
    // The conversion writes over its own input, so the string is then cut at the first zero of the
    // result.
    WansungToJohab(s.c_str(), s.data());
    s.resize(std::strlen(s.c_str()));
    return s;
}

std::string ToWansung(std::string_view johab) {
    std::string s(johab.substr(0, BoundedLength(johab.data(), johab.size())));
    JohabToWansung(s.c_str(), s.data());
    s.resize(std::strlen(s.c_str()));
    return s;
}

TextBuilder::TextBuilder(char* buffer, size_t size) : buffer_(buffer), capacity_(size) {
    if (capacity_) std::memset(buffer_, 0, capacity_);
}

TextBuilder& TextBuilder::Add(std::string_view text) {
    if (capacity_ == 0) return *this;
    // Add keeps size_ at or below capacity_ - 1, so this cannot wrap. With capacity 8 and size 5,
    // room is 2 and the last byte stays zero.
    const size_t room = capacity_ - 1 - size_;
    const size_t n = text.size() < room ? text.size() : room;
    if (n) std::memcpy(buffer_ + size_, text.data(), n);
    size_ += n;
    return *this;
}

TextBuilder& TextBuilder::AddNumber(i64 value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    return Add(std::string_view(digits, n > 0 ? static_cast<size_t>(n) : 0));
}

TextBuilder& TextBuilder::Bracketed(std::string_view inner) {
    return Add('[').Add(inner).Add("] ");
}

void CloseTradePages() {
    // With another page on the left, the layout and the sell list stay as they are.
    if (!IsTradePage(g_leftPanel)) return;
    g_panelLayout = WithPage(g_panelLayout, kLeftPageOpen, false);
    g_leftPanel = kCharacterPage;
    std::memset(&g_sellList, 0, sizeof g_sellList);
}

// Both sides are zeroed, so a caller that still needs the partner's index copies it first, as
// OnSystemNotice does for code 51.
void CloseExchange() {
    g_exchangeState = 0;
    g_panelLayout = kNoPageOpen;
    g_leftPanel = kCharacterPage;
    std::memset(g_exchangeSides, 0, sizeof g_exchangeSides);
    RecalcPlayerStats();
    g_chatOffsetX = 0;
}

}  // namespace records
