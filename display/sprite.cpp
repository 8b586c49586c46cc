#include "display/sprite.h"

#include <cstring>
#include <new>
#include <utility>

#include "display/rle.h"

CSpriteSet g_spriteSets[kSpriteSetCount];

namespace {

// The column marks of a validated stream (see CSprite::columnMarks). Every
// row's runs add up to the width, so each mark column lies inside a run.
std::vector<u16> MakeColumnMarks(const u16* tokens, const std::vector<i32>& starts, i32 width,
                                 i32 height, u16 key, i32 tokenCount) {
    const i32 step = CSprite::kColumnMarkStep;
    const i64 per = (width - 1) / step;
    if (per <= 0 || width > 0xFFFF || i64{height} * per * 2 > tokenCount) return {};
    for (i32 r = 0; r < height; ++r)
        if (starts[r + 1] - starts[r] > 0xFFFF) return {};
    std::vector<u16> marks(static_cast<size_t>(height * per * 2));
    size_t m = 0;
    for (i32 r = 0; r < height; ++r) {
        i32 at = starts[r], c = 0;
        for (i32 b = step; b < width; b += step) {
            for (;;) {
                const bool gap = tokens[at] == key;
                const i32 n = gap ? tokens[at + 1] : tokens[at];
                if (c + n > b) break;
                c += n;
                at += gap ? 2 : n + 1;
            }
            marks[m++] = static_cast<u16>(at - starts[r]);
            marks[m++] = static_cast<u16>(c);
        }
    }
    return marks;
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
    columnMarks.clear();
    i64 n = (w > 0 && h > 0) ? static_cast<i64>(w) * h : 0;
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
    streamTokens = -1;
    rowStarts.clear();
    columnMarks.clear();
    if (!pixels || tokenCount < 0 || tokenCount > capacity || height <= 0) return false;
    std::vector<i32> starts(static_cast<size_t>(height) + 1);
    if (!rle::ValidateStream(pixels, tokenCount, width, height, key, starts.data())) return false;
    columnMarks = MakeColumnMarks(pixels, starts, width, height, key, tokenCount);
    rowStarts = std::move(starts);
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
        a->framesPerDirection = frameCount / directions;
    }
    animations[animationCount++] = a;
    return a;
}

void CSpriteSet::SetName(const char* text) {
    std::strncpy(name, text, sizeof name - 1);
    name[sizeof name - 1] = 0;
}

void CSpriteSet::Reset() {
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
    if (!set || index < 0 || index >= set->animationCount || index >= kMaxAnimations)
        return nullptr;
    return set->animations[index];
}

void ResetSpriteSets() {
    for (CSpriteSet& s : g_spriteSets) s.Reset();
}
