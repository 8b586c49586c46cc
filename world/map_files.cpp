#include "world/map_files.h"

#include "core/game_state.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "core/install_settings.h"
#include "core/tables.h"
#include "display/sprite.h"
#include "platform/files.h"
#include "world/map.h"

// definition stands in where the loaders are linked without it (tests, tools).
__attribute__((weak)) std::atomic<float> g_loadProgress{0.0f};

namespace {

u16 U16At(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}
u32 U32At(const u8* p) {
    return U16At(p) | static_cast<u32>(U16At(p + 2)) << 16;
}

constexpr u16 ToRgb555(u16 v) {
    return static_cast<u16>(((v & 0xFFC0) >> 1) | (v & 0x1F));
}

// A forward-only view of the bytes of a file.
struct Cursor {
    const u8* data;
    size_t size;
    size_t at = 0;

    size_t Left() const { return at < size ? size - at : 0; }
    // The next n bytes, or nullptr (and the cursor at the end) when fewer remain.
    const u8* Take(size_t n) {
        if (Left() < n) {
            at = size;
            return nullptr;
        }
        const u8* p = data + at;
        at += n;
        return p;
    }
    void Skip(u64 n) { at = n < Left() ? at + static_cast<size_t>(n) : size; }
};

struct FrameSlot {
    CAnimation* animation;  // nullptr: the streams are passed over
    i32 frameCount;         // frames whose streams follow in the file
    u32 tokens[kMaxFrames];
    u16 fileKey;
};

// Converts a stream's pixels and markers from RGB565 to RGB555 in place.
void ConvertStream(u16* s, i32 tokens, u16 key565, u16 key555) {
    i32 at = 0;
    while (at < tokens) {
        const u16 t = s[at];
        if (t == key565) {
            s[at] = key555;
            at += 2;  // the run length is not a colour
        } else {
            ++at;
            for (i32 i = 0; i < t && at < tokens; ++i, ++at) s[at] = ToRgb555(s[at]);
        }
    }
}

std::string ReadFileOrEmpty(std::string_view path, bool* opened) {
    std::string bytes;
    *opened = plat::ReadWholeFile(path, &bytes);
    return bytes;
}

}  // namespace

void LoadSpriteSetBytes(CSpriteSet& set, const u8* data, size_t size, bool rgb555) {
    Cursor in{data, size};
    const u8* h = in.Take(kSpriteSetHeaderSize);
    if (!h) return;
    char name[20];
    std::memcpy(name, h, sizeof name - 1);
    name[sizeof name - 1] = 0;
    set.SetName(name);
    set.lightSize = U16At(h + 280);
    const i32 animations = U16At(h + 284);

    // The headers come first, the streams after all of them: remember where
    // each stored animation's frames go. Once the set is full no later
    // animation is stored, and their streams follow those of the stored ones.
    std::vector<FrameSlot> slots;
    bool streamsKnown = true;
    bool full = false;
    for (i32 a = 0; a < animations; ++a) {
        const u8* ah = in.Take(kAnimationHeaderSize);
        if (!ah) break;
        if (full || !streamsKnown) continue;
        const i32 frames = U16At(ah + 258);
        const i32 directions = U16At(ah + 1304);
        CAnimation* anim = set.AddAnimation(frames, directions);
        if (!anim) {
            full = true;
            continue;
        }
        FrameSlot& slot = slots.emplace_back();
        slot.animation = nullptr;
        slot.frameCount = frames <= kMaxFrames ? frames : 0;
        // A header giving more frames than it has token counts for leaves
        // the streams of this and every later animation unknown.
        if (frames > kMaxFrames) streamsKnown = false;
        for (i32 i = 0; i < kMaxFrames; ++i) slot.tokens[i] = U32At(ah + 264 + 4 * i);
        slot.fileKey = U16At(ah + 1302);
        anim->offsetX = static_cast<i16>(U16At(ah + 1292));
        anim->offsetY = static_cast<i16>(U16At(ah + 1294));
        anim->drawMode = static_cast<i8>(ah[1300]);
        std::memcpy(anim->partLinks, ah + 1306, sizeof anim->partLinks);
        anim->key = rgb555 ? ToRgb555(slot.fileKey) : slot.fileKey;
        if (anim->frameCount != frames || !streamsKnown) continue;  // refused: no frames
        const i32 w = U16At(ah + 1288);
        const i32 hgt = U16At(ah + 1290);
        for (i32 i = 0; i < frames; ++i) {
            CSprite& fr = anim->frames[i];
            const u32 t = slot.tokens[i];
            // A stream longer than the whole file cannot be there: no buffer.
            if (static_cast<u64>(t) * 2 <= size) fr.Create(static_cast<i32>(t), 1);
            fr.width = w;
            fr.height = hgt;
            fr.SetColorKey(anim->key);
        }
        slot.animation = anim;
    }

    for (size_t k = 0; k < slots.size(); ++k) {
        FrameSlot& slot = slots[k];
        for (i32 i = 0; i < slot.frameCount; ++i) {
            const u64 bytes = static_cast<u64>(slot.tokens[i]) * 2;
            CSprite* fr = slot.animation ? &slot.animation->frames[i] : nullptr;
            if (!fr || !fr->pixels || fr->capacity != static_cast<i64>(slot.tokens[i])) {
                in.Skip(bytes);
                if (fr) slot.animation->frameTokens[i] = 0;
                continue;
            }
            const i32 tokens = static_cast<i32>(slot.tokens[i]);
            const u8* p = in.Take(static_cast<size_t>(bytes));
            if (!p) {  // the file ends inside this stream: the frame stays empty
                slot.animation->frameTokens[i] = 0;
                continue;
            }
            for (i32 j = 0; j < tokens; ++j) fr->pixels[j] = U16At(p + 2 * j);
            if (rgb555) ConvertStream(fr->pixels, tokens, slot.fileKey, slot.animation->key);
            fr->SetColorKey(slot.animation->key);
            slot.animation->frameTokens[i] = fr->ValidateStream(tokens) ? tokens : 0;
        }
    }
}

bool LoadSpriteSetFile(int group, int number, std::string_view path) {
    CSpriteSet* set =
        (group >= 0 && number >= 0) ? FindSpriteSet(i64{group} * 256 + number) : nullptr;
    bool opened = false;
    const std::string bytes = ReadFileOrEmpty(path, &opened);
    if (!opened) {
        ReportFileFault(path, "cannot be opened (an object file)");
        return false;
    }
    if (!set) return false;
    LoadSpriteSetBytes(*set, reinterpret_cast<const u8*>(bytes.data()), bytes.size(),
                       IsRgb555(g_colorDepth));
    return true;
}

namespace {

// The decimal value of up to three ASCII digits (stopping at a non-digit).
int ThreeDigits(const char* p) {
    int v = 0;
    for (int i = 0; i < 3 && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

}  // namespace

int LoadSpriteSetList(std::string_view folder) {
    std::string listPath(folder);
    listPath += "\\objlist.txt";
    bool opened = false;
    const std::string list = ReadFileOrEmpty(listPath, &opened);
    if (!opened) {
        ReportFileFault(listPath, "cannot be opened; no object is loaded");
        return 0;
    }
    size_t at = 0;
    int records = 0;
    // A list that lacks its end record ends with the file.
    while (list.size() - at >= 6) {
        const int group = ThreeDigits(list.data() + at);
        const int number = ThreeDigits(list.data() + at + 3);
        if (group == 999 && number == 999) break;
        at += 7;  // the two numbers and the separator
        std::string name;
        while (at < list.size() && list[at] != '\r') {
            if (name.size() < kObjectNameMax) name.push_back(list[at]);
            ++at;
        }
        at += 2;  // CR and LF
        if (at > list.size()) at = list.size();
        g_loadProgress.store(g_loadProgress.load() + 0.3f);
        ++records;
        std::string path(folder);
        path += "\\obj\\";
        path += name;
        LoadSpriteSetFile(group, number, path);
    }
    return records;
}

void LoadObjectList() {
    LoadSpriteSetList(InstallFile(""));
}

bool LoadWorldMapBytes(const u8* data, size_t size) {
    Cursor in{data, size};
    const u8* h = in.Take(kMapHeaderSize);
    if (!h) return false;
    const i32 version = static_cast<i32>(U32At(h));
    const i32 n = static_cast<i32>(U32At(h + 4));
    if (n < 1 || n > kMaxMapSide || !g_map.Resize(n)) return false;
    g_map.ClearLayers();
    const i64 cells = i64{n} * n;

    // A layer is read cell by cell as far as the bytes go; the rest stays 0.
    auto layer = [&](auto store) {
        for (i64 c = 0; c < cells; ++c) {
            const u8* p = in.Take(4);
            if (!p) return;
            store(c, U32At(p));
        }
    };
    layer([](i64 c, u32 v) { g_map.groundTiles[c] = static_cast<u16>(v); });
    layer([](i64 c, u32 v) { g_map.objectLayer[c] = v; });
    in.Skip(static_cast<u64>(cells) * 4);

    // Placements become NPC records 1..29 in cell order; the actor grid gets
    // each NPC's actor code, never the raw placement value.
    for (i32 k = 1; k < kNpcCapacity; ++k) g_npcs[k].active = 0;
    i32 k = 1;
    layer([&](i64 c, u32 v) {
        if (v == 0 || k >= kNpcCapacity) return;
        NpcInfo& npc = g_npcs[k];
        const u32 setIndex = (v >> 8) & 0xFFFF;
        npc.spriteSet = static_cast<i32>(setIndex);
        npc.npcType = static_cast<i8>((v >> 8) & 0xFF);
        std::memset(npc.name, 0, sizeof npc.name);
        if (const CSpriteSet* set = FindSpriteSet(setIndex)) std::memcpy(npc.name, set->name, 12);
        npc.tileX = static_cast<u16>(c % n);
        npc.tileY = static_cast<u16>(c / n);
        npc.animation = 0;
        npc.direction = 4;
        npc.frame = 0;
        npc.variant = 0;
        npc.active = 1;
        g_map.actorGrid[c] = kNpcCodeBase + static_cast<u32>(k);
        ++k;
    });
    in.Skip(static_cast<u64>(cells) * 12);
    if (version != kMapVersionNoRegions)
        layer([](i64 c, u32 v) { g_map.regionSource[c] = static_cast<u8>(v); });
    return true;
}

bool LoadWorldMap(std::string_view path) {
    bool opened = false;
    const std::string bytes = ReadFileOrEmpty(path, &opened);
    if (!opened) {
        ReportFileFault(path, "cannot be opened (the map file)");
        g_map.ClearLayers();
        return false;
    }
    if (!LoadWorldMapBytes(reinterpret_cast<const u8*>(bytes.data()), bytes.size())) {
        ReportFileFault(path, "is a map file without a usable size");
        g_map.ClearLayers();
        return false;
    }
    return true;
}

void LoadWorldMap() {
    LoadWorldMap(InstallFile("\\Map\\벨모라.lmf"));
}
