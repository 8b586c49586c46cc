/*
 * Checks how sprites, animations and sprite sets own their memory and what they do with sizes,
 * counts and indexes out of range. A set holds animations and an animation holds frames, each
 * frame a sprite with its own pixel buffer, so resetting a set has to release all three levels.
 * The fixture gives each of its tests a set of its own, while the lookup test works on the global
 * sets and has to empty them again before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/sprite.h"

namespace {

TEST(Sprite, CreateZeroesAndReplacesTheBuffer) {
    CSprite s;
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.key, 0);
    s.Create(4, 3);
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 3);
    EXPECT_EQ(s.capacity, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s.pixels[i], 0);
    // Index 11 is the last of the 4 x 3 pixels, so a buffer allocated too short shows up here in a
    // sanitizer build.
    s.pixels[11] = 0xFFFF;

    // Create on a sprite that holds pixels frees the old buffer (the
    // sanitizer build reports a leak otherwise).
    s.Create(2, 2);
    EXPECT_EQ(s.capacity, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.pixels[i], 0);

    // Recreate of a 640 x 480 image keeps one buffer of that size.
    s.Create(640, 480);
    s.Recreate(640, 480);
    EXPECT_EQ(s.capacity, 640 * 480);
    EXPECT_EQ(s.pixels[640 * 480 - 1], 0);
}

TEST(Sprite, SizesWithoutPixelsLeaveAnEmptySprite) {
    // The last case overflows: 0x7FFFFFFF squared needs 62 bits and its low 32 bits are 1, so a
    // product wrapped to 32 bits would pass for a one-pixel image.
    const struct {
        i32 w, h;
    } cases[] = {{0, 1}, {1, 0}, {-5, 3}, {3, -5}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        CSprite s;
        // Starts from 64 real pixels, so the refused size must also drop the old buffer and its
        // dimensions.
        s.Create(8, 8);
        s.Create(c.w, c.h);
        EXPECT_EQ(s.pixels, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.height, 0);
        EXPECT_EQ(s.capacity, 0);
    }
}

TEST(Animation, StartValues) {
    auto a = std::make_unique<CAnimation>();
    EXPECT_EQ(a->drawMode, 5);
    EXPECT_EQ(a->frameCount, 0);
    EXPECT_EQ(a->frame, 0);
    EXPECT_EQ(a->stamp, 0);
    for (u8 l : a->partLinks) EXPECT_EQ(l, 0xFF);
    for (const CSprite& f : a->frames) EXPECT_EQ(f.pixels, nullptr);
}

class SpriteSetTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ends a test early, so the animations added so far are still
    // released.
    void TearDown() override { set_.Reset(); }
    CSpriteSet set_;
};

TEST_F(SpriteSetTest, FreshSetIsNonameAndEmpty) {
    EXPECT_STREQ(set_.name, "Noname");
    EXPECT_EQ(set_.animationCount, 0);
    EXPECT_EQ(set_.lightSize, 0);
    for (CAnimation* a : set_.animations) EXPECT_EQ(a, nullptr);
    EXPECT_STREQ(g_spriteSets[0].name, "Noname");
    EXPECT_STREQ(g_spriteSets[kSpriteSetCount - 1].name, "Noname");
}

TEST_F(SpriteSetTest, FramesPerDirectionAndRefusedAnimations) {
    const struct {
        i32 frames, directions;
        // The division rounds down: 10 frames in 4 directions give 2, and 3 in 8 give 0 although
        // the animation is accepted. 256 frames is the largest count taken.
        i32 frameCount, perDirection;  // expected
    } cases[] = {
        {16, 8, 16, 2},    {10, 4, 10, 2}, {1, 1, 1, 1},   {0, 8, 0, 0},
        {256, 8, 256, 32}, {3, 8, 3, 0},   {257, 8, 0, 0},  // too many frames
        {16, 0, 0, 0},                                      // no directions
        {16, -2, 0, 0},    {-1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.directions);
        const int index = set_.animationCount;
        CAnimation* a = set_.AddAnimation(c.frames, c.directions);
        ASSERT_NE(a, nullptr);
        // Refused animations keep their place, so later indexes stay right.
        EXPECT_EQ(set_.animations[index], a);
        EXPECT_EQ(set_.animationCount, index + 1);
        EXPECT_EQ(a->frameCount, c.frameCount);
        EXPECT_EQ(a->framesPerDirection, c.perDirection);
        // A refused animation has frameCount 0, which differs from the count asked for. Zero
        // frames in 8 directions count as accepted, since 0 equals 0.
        EXPECT_EQ(CSpriteSet::AcceptsAnimation(c.frames, c.directions), c.frameCount == c.frames);
    }
}

TEST_F(SpriteSetTest, HoldsAtMost166Animations) {
    for (int i = 0; i < kMaxAnimations; ++i) ASSERT_NE(set_.AddAnimation(1, 1), nullptr);
    // A full set returns null, unlike a refused size, which still yields an animation and uses up
    // an index.
    EXPECT_EQ(set_.AddAnimation(1, 1), nullptr);
    EXPECT_EQ(set_.animationCount, kMaxAnimations);
}

TEST_F(SpriteSetTest, ResetFreesAnimationsAndTheirFrames) {
    set_.SetName("orc");
    set_.lightSize = 3;
    for (int i = 0; i < 3; ++i) {
        CAnimation* a = set_.AddAnimation(2, 1);
        a->frames[0].Create(10, 1);
        a->frames[1].Create(20, 1);
    }
    set_.Reset();
    EXPECT_STREQ(set_.name, "Noname");
    EXPECT_EQ(set_.lightSize, 0);
    EXPECT_EQ(set_.animationCount, 0);
    for (CAnimation* a : set_.animations) EXPECT_EQ(a, nullptr);
    // The set fills again from index 0.
    EXPECT_EQ(set_.AddAnimation(4, 2), set_.animations[0]);
}

TEST_F(SpriteSetTest, NameKeepsAtMost19Bytes) {
    set_.SetName("abcdefghijklmnopqrstuvwxyz");
    // The 19 letters a to s remain, followed by the terminator.
    EXPECT_STREQ(set_.name, "abcdefghijklmnopqrs");
    set_.SetName("");
    EXPECT_STREQ(set_.name, "");
}

TEST(SpriteSetLookup, IndexesAreChecked) {
    EXPECT_EQ(FindSpriteSet(-1), nullptr);
    EXPECT_EQ(FindSpriteSet(kSpriteSetCount), nullptr);
    EXPECT_EQ(FindSpriteSet(2306), &g_spriteSets[2306]);

    CSpriteSet* s = FindSpriteSet(4095);
    CAnimation* a = s->AddAnimation(8, 8);
    EXPECT_EQ(FindAnimation(s, 0), a);
    EXPECT_EQ(FindAnimation(s, 1), nullptr);
    EXPECT_EQ(FindAnimation(s, -1), nullptr);
    EXPECT_EQ(FindAnimation(nullptr, 0), nullptr);
    // The slot outlives its contents: s stays valid after this call, but a must not be used any
    // more.
    ResetSpriteSets();
    EXPECT_EQ(FindAnimation(s, 0), nullptr);
    EXPECT_EQ(s->animationCount, 0);
}

}  // namespace
