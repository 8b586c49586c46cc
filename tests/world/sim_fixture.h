// What the state-machine and effect tests share: fresh tables and a small
// map, the virtual clock driven one millisecond at a time, sprite sets with
// animations of chosen lengths, and a sound manager whose plays are read
// back as (id, volume) pairs.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/game_clock.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "display/fade.h"
#include "display/sprite.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "sound/sound_table.h"
#include "world/actors.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/visible.h"

class SimFixture : public ::testing::Test {
  protected:
    using Play = std::pair<int, int>;  // sound id, volume 0..100

    void SetUp() override {
        ResetRecordTables();
        ResetSpriteSets();
        ClearPlayerBlock();
        g_visibleCharCount = 0;
        g_visibleMonsterCount = 0;
        g_map.Resize(64);
        g_map.ClearLayers();
        g_map.originY = 1024;
        SeedRandom(1);
        SetFade(0, kFadeNone);
        plat::UseVirtualClock(true);
        // The stamps a case before left ahead of 100,000 would hold back
        // every step of this one.
        g_clock = CClock();
        SetNow(100000);
        ASSERT_EQ(sound_.Init(), 1);
        for (int id = 0; id < kSoundSlotCount; ++id) {
            static const short kSample[64] = {};
            sound_.slots[id].buffer = plat::SoundCreate(plat::PcmFormat{1, 16, 22050}, kSample,
                                                        sizeof kSample, std::to_string(id).c_str());
        }
        g_sound = &sound_;
        plat::SoundClearLog();
    }
    void TearDown() override {
        g_sound = nullptr;
        for (auto& s : sound_.slots) {
            plat::SoundDestroy(s.buffer);
            s.buffer = 0;
        }
        plat::UseVirtualClock(false);
        ResetSpriteSets();
        ResetRecordTables();
        g_visibleCharCount = 0;
        g_visibleMonsterCount = 0;
    }

    // The clock at `now`, its stamps moved on as the game clock moves them.
    static void SetNow(i32 now) {
        plat::SetVirtualClock(static_cast<u32>(now));
        g_clock.Update();
    }
    static i32 Now() { return g_clock.now; }
    // One millisecond later, then `step`.
    template <typename Fn>
    static void Tick(Fn step) {
        SetNow(Now() + 1);
        step();
    }

    // Animations 0..count-1 in sprite set `set`, each of `frames` frames per
    // direction in `directions` directions; the frames hold no pixels.
    static void Animations(i32 set, i32 count, i32 frames, i32 directions = 8) {
        CSpriteSet& s = g_spriteSets[set];
        while (s.animationCount < count) s.AddAnimation(frames * directions, directions);
    }
    // Animation `index` of `set` replaced by one of `frames` per direction.
    static void Reshape(i32 set, i32 index, i32 frames, i32 directions = 8) {
        CAnimation* a = g_spriteSets[set].animations[index];
        a->frameCount = frames * directions;
        a->framesPerDirection = frames;
    }

    // The plays since the last call, as (id, volume).
    static std::vector<Play> Plays() {
        std::vector<Play> out;
        for (const std::string& line : plat::SoundLog()) {
            int id = 0, hundredths = 0;
            if (std::sscanf(line.c_str(), "sound play %d %d", &id, &hundredths) == 2)
                out.push_back({id, (hundredths + 10000) / 100});
        }
        plat::SoundClearLog();
        return out;
    }

    // A character in view: set 1 (class 0's body), weapon w, at (x, y).
    static CharInfo& Character(i32 index, i32 x, i32 y, u8 w = 0) {
        CharInfo& c = g_characters[index];
        c.active = 1;
        c.spriteSet = 1;
        c.weaponType = w;
        c.tileX = static_cast<u16>(x);
        c.tileY = static_cast<u16>(y);
        c.cmdX = static_cast<i16>(x);
        c.cmdY = static_cast<i16>(y);
        c.state = static_cast<u8>(CharState::kTake);
        c.pending = static_cast<u8>(CharCommand::kNone);
        g_visibleChars[g_visibleCharCount++] = static_cast<u16>(index);
        return c;
    }
    // The own character (index 1) at (x, y).
    static CharInfo& Own(i32 x, i32 y) {
        g_myCharIndex = 1;
        return Character(1, x, y);
    }
    static MonsterInfo& Monster(i32 index, i32 type, i32 x, i32 y) {
        MonsterInfo& m = g_monsters[index];
        m.active = 1;
        m.type = static_cast<i8>(type);
        m.spriteSet = 512 + 1;
        m.tileX = static_cast<u16>(x);
        m.tileY = static_cast<u16>(y);
        m.state = static_cast<u8>(MonsterState::kTake);
        m.pending = static_cast<u8>(MonsterCommand::kNone);
        g_visibleMonsters[g_visibleMonsterCount++] = static_cast<u16>(index);
        return m;
    }

    // The slots of kind `kind` in use.
    static std::vector<const EffectInfo*> EffectsOf(EffectKind kind) {
        std::vector<const EffectInfo*> out;
        for (u32 i = 0; i < g_effectCount; ++i)
            if (g_effects[i].inUse == 1 && g_effects[i].kind == static_cast<u16>(kind))
                out.push_back(&g_effects[i]);
        return out;
    }

    CSoundManager sound_;
};
