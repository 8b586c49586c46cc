// Images, animations and sprite sets. A CSprite is either a plain image of
// 16-bit pixels or one animation frame held as a run-length token stream.
#pragma once
#include <vector>

#include "platform/types.h"

class CSprite {
  public:
    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Sets the size and allocates width x height zeroed pixels. A buffer
    // the sprite already holds is freed first. A size with no pixels, or an
    // allocation that fails, leaves an empty 0 x 0 sprite without a buffer.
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

    // True when the stream was validated for the frame's present width,
    // height and key: the blits then take the fast loops and the row table.
    bool StreamMatches() const {
        return streamTokens >= 0 && width == validWidth && height == validHeight && key == validKey;
    }

    // Bookkeeping kept beside the fields above: the buffer's size in u16
    // units, and the token count its stream was validated for.
    i32 capacity = 0;
    i32 streamTokens = -1;
    // What the stream was validated with, and, for a frame without a run
    // list (below), the token at which each of its rows starts (height + 1
    // entries, the last one where the last row ends).
    i32 validWidth = 0;
    i32 validHeight = 0;
    u16 validKey = 0;
    std::vector<i32> rowStarts;

    // Every opaque run of the validated stream that holds pixels, in stream
    // order (so by row, then column): the token of its first pixel (its
    // length is the token before) and the frame row and column it starts at.
    // The fast blits walk this list instead of the stream: no gaps to step
    // over and no row ends to find. Absent (hasRunList false) where a row or
    // column would not fit 16 bits or the list would take more room than the
    // stream itself.
    struct Run {
        u32 first;
        u16 row;
        u16 column;
    };
    std::vector<Run> runs;
    bool hasRunList = false;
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

    // True for a frame count of 0..256 and at least one direction.
    static bool AcceptsAnimation(i32 frameCount, i32 directions);
    // Adds an animation of `frameCount` frames facing `directions` ways at
    // index animationCount and sets its frameCount and framesPerDirection.
    // An animation that AcceptsAnimation refuses is still added, so the
    // later ones keep their indexes, but holds no frames (frameCount 0).
    // nullptr when the set already holds kMaxAnimations.
    CAnimation* AddAnimation(i32 frameCount, i32 directions);
    // Copies at most 19 bytes of `text` as the name.
    void SetName(const char* text);
    // Back to the constructed state: frees the animations, names it "Noname".
    void Reset();

    u16 lightSize = 0;
    char name[20];
    i32 animationCount = 0;
    CAnimation* animations[kMaxAnimations] = {};
};

extern CSpriteSet g_spriteSets[kSpriteSetCount];

// The set at `index`, nullptr outside 0..4,095.
CSpriteSet* FindSpriteSet(i64 index);
// Animation `index` of `set`, nullptr when the set holds no such animation.
CAnimation* FindAnimation(CSpriteSet* set, i64 index);
// Resets every sprite set (for tests and tools).
void ResetSpriteSets();
