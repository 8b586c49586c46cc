// The record reader, the table of record kinds and the walk over a body.
#include "net/records.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "net/record_handlers.h"
#include "platform/clock.h"

using namespace records;

// Set to 0 when a walk starts and moved on only after a handler returns, so while a handler runs
// it holds the offset of that record's kind byte.
i32 g_parsePos = 0;

// The offset is 64 bits wide so that callers adding 1 to 3 to a u32 offset near its maximum land
// past the end instead of wrapping round to the start of the record.
u8 RecordReader::At(u64 offset) const {
    if (offset >= length_) {
        // Nothing clears this mark again, so one check after several reads covers them all. It is
        // mutable because the reads are const.
        short_ = true;
        return 0;
    }
    return data_[offset];
}

u8 RecordReader::U8(u32 offset) const {
    return At(offset);
}

u16 RecordReader::U16(u32 offset) const {
    // A field that straddles the end keeps its low byte: with only 0x34 left the result is 0x0034
    // and the reader is marked short.
    return static_cast<u16>(At(offset) | At(u64{offset} + 1) << 8);
}

u32 RecordReader::U32(u32 offset) const {
    const u64 o = offset;
    // Each byte is widened to u32 before its shift, since a top byte of 0x80 or more shifted by 24
    // as an int would reach the sign bit.
    return static_cast<u32>(At(o)) | static_cast<u32>(At(o + 1)) << 8 |
           static_cast<u32>(At(o + 2)) << 16 | static_cast<u32>(At(o + 3)) << 24;
}

// dst must have room for the full count, because the tail is zeroed even when nothing lies inside.
// With length 10, offset 8 and count 5, 2 bytes are copied, 3 are zeroed and 2 is returned.
u32 RecordReader::Copy(u32 offset, u32 count, void* dst) const {
    u8* out = static_cast<u8*>(dst);
    u32 inside = 0;
    // The subtraction is made only once offset is known to be below the length, otherwise it would
    // wrap to a huge count.
    if (offset < length_) inside = length_ - offset < count ? length_ - offset : count;
    if (inside) std::memcpy(out, data_ + offset, inside);
    if (inside < count) {
        std::memset(out + inside, 0, count - inside);
        short_ = true;
    }
    return inside;
}

namespace {

using RS = RecordSize;

// Every record kind the server sends, in kind order.
constexpr RecordKindInfo kRecordKinds[] = {
    {1, "character stands", RS::kFixed, 9, OnCharacterStands},
    {2, "character walks", RS::kFixed, 14, OnCharacterWalks},
    {3, "character attacks", RS::kFixed, 12, OnCharacterAttacks},
    {4, "character dies", RS::kFixed, 9, OnCharacterDies},
    {5, "character is hit", RS::kFixed, 11, OnCharacterHit},
    {11, "monster comes into view", RS::kFixed, 10, OnMonsterAppears},
    {12, "monster walks", RS::kFixed, 14, OnMonsterWalks},
    {13, "monster attacks", RS::kFixed, 13, OnMonsterAttacks},
    {14, "monster dies", RS::kFixed, 11, OnMonsterDies},
    {15, "monster is hit", RS::kFixed, 11, OnMonsterHit},
    {19, "character's class and weapon type", RS::kFixed, 5, OnCharacterLook},
    {22, "character runs", RS::kFixed, 14, OnCharacterRuns},
    {23, "monster casts", RS::kFixed, 14, OnMonsterCasts},
    {31, "NPC service window opens", RS::kFixed, 5, OnNpcServiceOpens},
    {33, "own HP, MP and stamina", RS::kFixed, 9, OnOwnVitals},
    {35, "shop list", RS::kShopCount, 3, OnShopList},
    {37, "exchange window contents", RS::kFixed, 84, OnExchangeContents},
    {44, "keep-alive", RS::kFixed, 1, OnKeepAlive},
    {51, "character casts at a target", RS::kFixed, 12, OnCharacterCasts},
    {55, "own equipment slot", RS::kFixed, 3, OnOwnEquipSlot},
    {66, "own figures", RS::kFixed, 27, OnOwnFigures},
    {69, "guild event", RS::kGuildSubCode, 0, OnGuildEvent},
    {77, "character picks up", RS::kFixed, 18, OnCharacterPicksUp},
    {78, "own bag slot set", RS::kFixed, 6, OnOwnBagSlotSet},
    {79, "own bag slot emptied", RS::kFixed, 4, OnOwnBagSlotEmptied},
    {81, "own bag slot charges", RS::kFixed, 5, OnOwnBagCharges},
    {82, "own spell level", RS::kFixed, 4, OnOwnSpellLevel},
    {88, "system notice", RS::kFixed, 4, OnSystemNotice},
    {99, "player comes into the world", RS::kFixed, 26, OnPlayerEnters},
    {100, "player leaves", RS::kFixed, 10, OnPlayerLeaves},
    {101, "monster respawns", RS::kFixed, 8, OnMonsterRespawns},
    {111, "public chat", RS::kTextAt3, 6, OnPublicChat},
    {112, "whisper", RS::kTextAt3, 6, OnWhisper},
    {115, "announcement", RS::kTextAt3, 6, OnAnnouncement},
    {116, "light mode", RS::kFixed, 2, OnLightMode},
    {119, "character warps", RS::kFixed, 10, OnCharacterWarps},
    {121, "NPC speech", RS::kTextAt3, 4, OnNpcSpeech},
    {151, "character casts over an area", RS::kFixed, 10, OnCharacterCastsArea},
    {166, "own advancement", RS::kFixed, 6, OnOwnAdvancement},
    {222, "ground item falls", RS::kFixed, 13, OnGroundItemFalls},
    {223, "ground item lies", RS::kFixed, 13, OnGroundItemLies},
    {233, "ground item removed", RS::kFixed, 5, OnGroundItemRemoved},
};
constexpr int kRecordKindCount = sizeof kRecordKinds / sizeof kRecordKinds[0];

// Kind byte to table entry.
const std::array<const RecordKindInfo*, 256>& KindIndex() {
    // Built once, on the first lookup. Kinds without an entry stay nullptr, and the pointers
    // remain valid because the table is static.
    static const std::array<const RecordKindInfo*, 256> index = [] {
        std::array<const RecordKindInfo*, 256> a{};
        for (const RecordKindInfo& k : kRecordKinds) a[k.kind] = &k;
        return a;
    }();
    return index;
}

// Guild events: sub-codes 1, 2 and 4 are 6 bytes long, 3 is 4.
u32 GuildEventLength(u8 sub) {
    // A result of 0 is what makes the walk stop, so a new sub-code needs its length here before
    // its events can be applied.
    switch (sub) {
        case 1:
        case 2:
        case 4:
            return 6;
        case 3:
            return 4;
        default:
            return 0;
    }
}

// Relaxed order is enough, as the flag guards no other data.
std::atomic<bool> g_logWalkStops{true};

// The walk's complaints about malformed messages. A hostile or broken server
// may send thousands a minute: the first of each kind of fault is said in
// full, later ones are counted and summed up in one line at most once a
// minute.
enum WalkFault { kUnknownKind, kUnknownSubCode, kCutShort, kWalkFaultKinds };
constexpr const char* kWalkFaultNames[kWalkFaultKinds] = {
    "unknown record kind", "unknown guild sub-code", "record cut short"};
constexpr u32 kSummaryPeriodMs = 60000;

struct WalkFaultReport {
    std::mutex mutex;
    bool said[kWalkFaultKinds] = {};
    u64 counted[kWalkFaultKinds] = {};
    u32 lastLine = 0;  // clock of the last line said
    std::atomic<bool> pending{false};
};
WalkFaultReport g_walkFaults;

std::string Grouped(u64 n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// With the report's lock held: the summary of what was counted, when a
// minute has passed since the last line (or at once at the end).
void SummariseLocked(u32 now, bool atEnd) {
    WalkFaultReport& r = g_walkFaults;
    u64 total = 0;
    for (u64 n : r.counted) total += n;
    if (total == 0 || (!atEnd && now - r.lastLine < kSummaryPeriodMs)) return;
    std::string parts;
    for (int k = 0; k < kWalkFaultKinds; ++k) {
        if (r.counted[k] == 0) continue;
        if (!parts.empty()) parts += ", ";
        parts += std::string(kWalkFaultNames[k]) + " " + Grouped(r.counted[k]);
        r.counted[k] = 0;
    }
    std::fprintf(stderr,
                 "velmora: server messages: %s more malformed in the last %u s (%s); the rest "
                 "of each was dropped\n",
                 Grouped(total).c_str(), (now - r.lastLine + 500) / 1000, parts.c_str());
    r.lastLine = now;
    r.pending.store(false, std::memory_order_relaxed);
}

void LogStop(WalkFault fault, u8 kind, u32 offset, u32 need, u32 left) {
    if (!g_logWalkStops.load(std::memory_order_relaxed)) return;
    WalkFaultReport& r = g_walkFaults;
    std::lock_guard<std::mutex> lock(r.mutex);
    const u32 now = plat::TimeGetTime();
    if (!r.said[fault]) {
        r.said[fault] = true;
        std::fprintf(stderr,
                     "velmora: server message: %s (record kind %u at offset %u, %u bytes "
                     "needed, %u left); the rest of the message is dropped; further messages "
                     "with faults are counted\n",
                     kWalkFaultNames[fault], kind, offset, need, left);
        r.lastLine = now;
        return;
    }
    ++r.counted[fault];
    r.pending.store(true, std::memory_order_relaxed);
    SummariseLocked(now, false);
}

}  // namespace

const RecordKindInfo* FindRecordKindInfo(u8 kind) {
    return KindIndex()[kind];
}

const RecordKindInfo* RecordKindTable(int* count) {
    if (count) *count = kRecordKindCount;
    return kRecordKinds;
}

// Length fields are read before the record is known to be complete. A missing one reads as 0, yet
// the minimum still exceeds what is left: a shop list cut after its kind byte gives 3 with 1 byte
// left, so the walk rejects it.
u32 RecordLengthAt(const RecordReader& rest) {
    const RecordKindInfo* info = FindRecordKindInfo(rest.Kind());
    if (!info) return 0;
    switch (info->size) {
        case RS::kFixed:
            return info->length;
        case RS::kTextAt3:
            return info->length + static_cast<u32>(rest.U8(3));
        case RS::kShopCount:
            // Two code bytes and one stock byte per entry. The largest count, 65535, gives 196608,
            // which would not fit in 16 bits.
            return 3u + 3u * static_cast<u32>(rest.U16(1));
        case RS::kGuildSubCode:
            return GuildEventLength(rest.U8(1));
    }
    return 0;
}

void SetRecordWalkLogging(bool on) {
    g_logWalkStops.store(on, std::memory_order_relaxed);
}

void ReportRecordWalkFaults(bool atEnd) {
    WalkFaultReport& r = g_walkFaults;
    if (!r.pending.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(r.mutex);
    SummariseLocked(plat::TimeGetTime(), atEnd);
}

void ResetRecordWalkFaults() {
    WalkFaultReport& r = g_walkFaults;
    std::lock_guard<std::mutex> lock(r.mutex);
    for (int k = 0; k < kWalkFaultKinds; ++k) r.said[k] = false, r.counted[k] = 0;
    r.lastLine = 0;
    r.pending.store(false, std::memory_order_relaxed);
}

WalkResult WalkServerRecords(const u8* body, u32 length) {
    // Faults counted a minute ago are summed up even when none follow.
    ReportRecordWalkFaults(false);
    WalkResult result;
    g_parsePos = 0;
    u32 p = 0;
    while (p < length) {
        const u32 left = length - p;
        const RecordReader rest(body + p, left);
        const u8 kind = rest.Kind();
        const RecordKindInfo* info = FindRecordKindInfo(kind);
        const u32 need = info ? RecordLengthAt(rest) : 0;
        if (!info || need == 0) {
            LogStop(info ? kUnknownSubCode : kUnknownKind, kind, p, need, left);
            result.ended = true;
            break;
        }
        if (need > left) {
            LogStop(kCutShort, kind, p, need, left);
            result.ended = true;
            break;
        }
        info->apply(RecordReader(body + p, need));
        ++result.applied;
        p += need;
        g_parsePos = static_cast<i32>(p);
    }
    result.endOffset = p;
    // A stopped walk drops the rest of the body.
    g_parsePos = static_cast<i32>(length);
    return result;
}
