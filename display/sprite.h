// Images, animations and sprite sets. A CSprite is either a plain image of
// 16-bit pixels or one animation frame held as a run-length token stream.
#pragma once
#include "platform/types.h"

class CSprite {
  public:
    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Sets the size and allocates width x height zeroed pixels.
    void Create(i32 w, i32 h);
    // Frees the buffer it holds, then as Create.
    void Recreate(i32 w, i32 h);
    void SetColorKey(u16 k) { key = k; }
    // Checks the run-length stream held in `pixels` once, after loading, and
    // records the token count it is valid for (-1 when it is not). The blits
    // draw only frames whose stream was found valid.
    bool ValidateStream(i32 tokenCount);

    i32 width = 0;
    i32 height = 0;
    u16* pixels = nullptr;
    u16 key = 0;

    // Bookkeeping kept beside the fields above: the buffer's size in u16
    // units, and the token count its stream was validated for.
    i32 capacity = 0;
    i32 streamTokens = -1;
};

constexpr int kMaxFrames = 256;
constexpr int kMaxAnimations = 166;
constexpr int kSpriteSetCount = 4096;

class CAnimation {
  public:
    CAnimation();
    virtual ~CAnimation() = default;

    i8 drawMode = 5;
    i32 frameCount = 0;
    i32 frame = 0;
    i32 framesPerDirection = 0;
    i32 stamp = 0;
    i16 offsetX = 0;
    i16 offsetY = 0;
    u8 partLinks[10];
    u16 key = 0;
    i32 frameTokens[kMaxFrames] = {};
    CSprite frames[kMaxFrames];
};

class CSpriteSet {
  public:
    CSpriteSet();
    virtual ~CSpriteSet() = default;

    // Adds an animation of `frameCount` frames facing `directions` ways;
    // nullptr when the set already holds kMaxAnimations.
    CAnimation* AddAnimation(i32 frameCount, i32 directions);
    // Sets no more animations than the set holds and frees nothing.
    void Reset();

    u16 lightSize = 0;
    char name[20];
    i32 animationCount = 0;
    CAnimation* animations[kMaxAnimations] = {};
};

extern CSpriteSet g_spriteSets[kSpriteSetCount];
