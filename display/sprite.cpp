/*
 * Owns image buffers and the animations of the sprite sets. A sprite is created, filled with
 * tokens and then validated, which records either a run list or a row table for the blits.
 * Creating it again discards those records. Sprite sets own their animations until Reset deletes
 * them.
 */
#include "display/sprite.h"

#include <cstring>
#include <new>
#include <utility>

#include "display/rle.h"

CSpriteSet g_spriteSets[kSpriteSetCount];

namespace {

// The run list of a validated stream (see CSprite::runs); false when it is
// left out. Every row's runs add up to the width. The runs are gathered in
// one pass into a buffer kept for the next frame and stop as soon as they
// would outgrow the stream, so a stream of many tiny runs cannot make the
// list larger than itself.
bool MakeRunList(const u16* tokens, const std::vector<i32>& starts, i32 width, i32 height, u16 key,
                 i32 tokenCount, std::vector<CSprite::Run>& runs) {
    if (width > 0x10000 || height > 0x10000) return false;
    // Reusing one buffer per thread avoids growing a new one for every frame; the sprite gets an
    // exact copy at the end.
    thread_local std::vector<CSprite::Run> gathered;
    gathered.clear();
    // The most runs that fit in the stream's own bytes: with 8-byte runs, 40 tokens allow 10.
    const size_t most = static_cast<size_t>(tokenCount) * 2 / sizeof(CSprite::Run);
    for (i32 r = 0; r < height; ++r) {
        i32 c = 0;
        for (i32 at = starts[r]; at < starts[r + 1];) {
            const u16 t = tokens[at];
            if (t == key) {
                c += tokens[at + 1];
                at += 2;
                continue;
            }
            if (t > 0) {
                if (gathered.size() == most) return false;
                // The pixels start one token after the count, so a blit finds the length at first
                // - 1.
                gathered.push_back(
                    {static_cast<u32>(at + 1), static_cast<u16>(r), static_cast<u16>(c)});
            }
            c += t;
            at += t + 1;
        }
    }
    runs.assign(gathered.begin(), gathered.end());
    return true;
}

}  // namespace

CSprite::~CSprite() {
    delete[] pixels;
}

void CSprite::Create(i32 w, i32 h) {
    delete[] pixels;
    pixels = nullptr;
    capacity = 0;
    width = w;
    height = h;
    streamTokens = -1;
    rowStarts.clear();
    runs.clear();
    hasRunList = false;
    i64 n = (w > 0 && h > 0) ? static_cast<i64>(w) * h : 0;
    // The product is taken in 64 bits, and the cap of 2^28 pixels keeps capacity within i32.
    if (n <= 0 || n > (i64{1} << 28)) {
        // Nothing sensible to hold: keep an empty image.
        width = height = 0;
        return;
    }
    pixels = new (std::nothrow) u16[n]();
    capacity = pixels ? static_cast<i32>(n) : 0;
    if (!pixels) width = height = 0;
}

void CSprite::Recreate(i32 w, i32 h) {
    Create(w, h);
}

bool CSprite::ValidateStream(i32 tokenCount) {
    // Old results are dropped first, so a failed check leaves the frame marked invalid.
    streamTokens = -1;
    rowStarts.clear();
    runs.clear();
    hasRunList = false;
    if (!pixels || tokenCount < 0 || tokenCount > capacity || height <= 0) return false;
    std::vector<i32> starts(static_cast<size_t>(height) + 1);
    if (!rle::ValidateStream(pixels, tokenCount, width, height, key, starts.data())) return false;
    hasRunList = MakeRunList(pixels, starts, width, height, key, tokenCount, runs);
    // The row table is kept only when there is no run list.
    if (!hasRunList) rowStarts = std::move(starts);
    validWidth = width;
    validHeight = height;
    validKey = key;
    streamTokens = tokenCount;
    return true;
}

CAnimation::CAnimation() {
    std::memset(partLinks, 0xFF, sizeof partLinks);
}

CSpriteSet::CSpriteSet() {
    std::strcpy(name, "Noname");
}

bool CSpriteSet::AcceptsAnimation(i32 frameCount, i32 directions) {
    return frameCount >= 0 && frameCount <= kMaxFrames && directions > 0;
}

CAnimation* CSpriteSet::AddAnimation(i32 frameCount, i32 directions) {
    if (animationCount < 0 || animationCount >= kMaxAnimations) return nullptr;
    CAnimation* a = new CAnimation;
    if (AcceptsAnimation(frameCount, directions)) {
        a->frameCount = frameCount;
        // 40 frames in 8 directions give 5 each; a remainder is dropped.
        a->framesPerDirection = frameCount / directions;
    }
    animations[animationCount++] = a;
    return a;
}

void CSpriteSet::SetName(const char* text) {
    std::strncpy(name, text, sizeof name - 1);
    // strncpy adds no terminator when the text fills the space.
    name[sizeof name - 1] = 0;
}

void CSpriteSet::Reset() {
    // Visits every slot, as deleting nullptr does nothing. Pointers obtained earlier from
    // AddAnimation or FindAnimation dangle afterwards.
    for (CAnimation*& a : animations) {
        delete a;
        a = nullptr;
    }
    lightSize = 0;
    std::strcpy(name, "Noname");
    animationCount = 0;
}

CSpriteSet* FindSpriteSet(i64 index) {
    return index >= 0 && index < kSpriteSetCount ? &g_spriteSets[index] : nullptr;
}

CAnimation* FindAnimation(CSpriteSet* set, i64 index) {
    // animationCount is public, so the array bound is checked as well.
    if (!set || index < 0 || index >= set->animationCount || index >= kMaxAnimations)
        return nullptr;
    return set->animations[index];
}

void ResetSpriteSets() {
    for (CSpriteSet& s : g_spriteSets) s.Reset();
}
