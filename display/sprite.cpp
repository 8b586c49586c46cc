#include "display/sprite.h"

#include <cstring>
#include <new>

#include "display/rle.h"

CSpriteSet g_spriteSets[kSpriteSetCount];

CSprite::~CSprite() {
    delete[] pixels;
}

void CSprite::Create(i32 w, i32 h) {
    width = w;
    height = h;
    streamTokens = -1;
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
    delete[] pixels;
    pixels = nullptr;
    capacity = 0;
    Create(w, h);
}

bool CSprite::ValidateStream(i32 tokenCount) {
    streamTokens = -1;
    if (!pixels || tokenCount < 0 || tokenCount > capacity) return false;
    if (!rle::ValidateStream(pixels, tokenCount, width, height, key)) return false;
    streamTokens = tokenCount;
    return true;
}

CAnimation::CAnimation() {
    std::memset(partLinks, 0xFF, sizeof partLinks);
}

CSpriteSet::CSpriteSet() {
    std::strcpy(name, "Noname");
}

CAnimation* CSpriteSet::AddAnimation(i32 frameCount, i32 directions) {
    if (animationCount >= kMaxAnimations) return nullptr;
    CAnimation* a = new CAnimation;
    a->framesPerDirection = directions > 0 ? frameCount / directions : 0;
    animations[animationCount++] = a;
    return a;
}

void CSpriteSet::Reset() {
    lightSize = 0;
    std::strcpy(name, "Noname");
    animationCount = 0;
}
