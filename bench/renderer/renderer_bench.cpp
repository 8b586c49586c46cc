// The sprite blits and fills next to SDL2 drawing the same pixels (a
// colour-keyed RGB565 surface with RLE acceleration; the 50 % forms as an
// alpha-modulated blit at 128) and next to memcpy/memset of the same bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "display/renderer.h"
#include "display/sprite.h"

namespace {

constexpr u16 kKey = 0xF81F;
constexpr i32 kPitch = 640;

struct Shape {
    i32 w = 0, h = 0;
    std::vector<u16> px;  // kKey where transparent
    std::vector<u16> tokens;
    i64 opaque = 0;
    i64 opaqueRuns = 0;
};

// Encodes a keyed image; opaque runs whose length equals the key are split.
void Encode(Shape& s) {
    s.tokens.clear();
    s.opaque = 0;
    s.opaqueRuns = 0;
    for (i32 y = 0; y < s.h; ++y) {
        i32 x = 0;
        while (x < s.w) {
            const bool op = s.px[y * s.w + x] != kKey;
            i32 e = x;
            while (e < s.w && (s.px[y * s.w + e] != kKey) == op) ++e;
            if (!op) {
                s.tokens.push_back(kKey);
                s.tokens.push_back(static_cast<u16>(e - x));
            } else {
                s.tokens.push_back(static_cast<u16>(e - x));
                for (i32 i = x; i < e; ++i) s.tokens.push_back(s.px[y * s.w + i]);
                s.opaque += e - x;
                ++s.opaqueRuns;
            }
            x = e;
        }
    }
}

u16 Colour(std::mt19937& rng) {
    u16 c = static_cast<u16>(rng());
    return c == kKey ? 0x1234 : c;
}

// Character-sized shapes, about 40 % transparent.
Shape MakeCharacter(int kind, std::mt19937& rng) {
    Shape s;
    s.w = 64;
    s.h = 96;
    s.px.assign(s.w * s.h, kKey);
    std::vector<double> rag(s.h);
    for (double& r : rag) r = 0.04 * (static_cast<int>(rng() % 5) - 2);
    for (i32 y = 0; y < s.h; ++y) {
        for (i32 x = 0; x < s.w; ++x) {
            const double fx = (x - 31.5) / 32.0, fy = (y - 47.5) / 48.0;
            bool in = false;
            switch (kind) {
                case 0:  // a figure: head, body and legs
                    in = (fx * fx + (fy + 0.75) * (fy + 0.75) * 4 < 0.12) ||
                         (std::fabs(fx) < 0.55 && fy > -0.55 && fy < 0.3) ||
                         (fy >= 0.3 && std::fabs(std::fabs(fx) - 0.28) < 0.2);
                    break;
                case 1:  // an egg
                    in = fx * fx * 1.35 + fy * fy < 0.84;
                    break;
                case 2:  // an octagon with a ragged border
                    in = std::fabs(fx) + std::fabs(fy) < 1.15 + rag[y];
                    break;
                default:  // a cape: widening rows with a few holes
                    in = std::fabs(fx) < 0.7 + 0.25 * fy && ((x / 8 + y / 12) % 7 != 0);
                    break;
            }
            if (in) s.px[y * s.w + x] = Colour(rng);
        }
    }
    Encode(s);
    return s;
}

// A full-screen frame: rows of runs of 1 to 80 pixels, about 40 % transparent.
Shape MakeScreen(std::mt19937& rng) {
    Shape s;
    s.w = 640;
    s.h = 480;
    s.px.assign(s.w * s.h, kKey);
    for (i32 y = 0; y < s.h; ++y) {
        i32 x = 0;
        while (x < s.w) {
            const i32 n = 1 + static_cast<i32>(rng() % 80);
            const bool op = rng() % 10 < 6;
            for (i32 i = 0; i < n && x < s.w; ++i, ++x)
                if (op) s.px[y * s.w + x] = Colour(rng);
        }
    }
    Encode(s);
    return s;
}

struct Frame {
    Shape shape;
    std::unique_ptr<CSprite> sprite;
    SDL_Surface* surface = nullptr;
    i32 x = 0, y = 0;
};

struct Scene {
    std::vector<Frame> frames;
    i64 opaque = 0;
    std::vector<u16> opaqueBytes;  // every frame's opaque pixels, for the memcpy ceiling
    struct Run {
        i32 dst, src, n;
    };
    std::vector<Run> runs;  // every opaque run: destination and source offsets
};

void AddFrame(Scene& sc, Shape shape, i32 x, i32 y) {
    Frame f;
    f.sprite = std::make_unique<CSprite>();
    f.sprite->Create(static_cast<i32>(shape.tokens.size()), 1);
    std::memcpy(f.sprite->pixels, shape.tokens.data(), shape.tokens.size() * 2);
    f.sprite->width = shape.w;
    f.sprite->height = shape.h;
    f.sprite->SetColorKey(kKey);
    f.sprite->ValidateStream(static_cast<i32>(shape.tokens.size()));
    f.surface = SDL_CreateRGBSurfaceWithFormatFrom(shape.px.data(), shape.w, shape.h, 16,
                                                   shape.w * 2, SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(f.surface, SDL_TRUE, kKey);
    SDL_SetSurfaceRLE(f.surface, 1);
    f.x = x;
    f.y = y;
    sc.opaque += shape.opaque;
    for (i32 yy = 0; yy < shape.h; ++yy) {
        for (i32 xx = 0; xx < shape.w;) {
            i32 e = xx;
            while (e < shape.w && shape.px[yy * shape.w + e] != kKey) ++e;
            if (e > xx) {
                sc.runs.push_back(
                    {(y + yy) * kPitch + x + xx, static_cast<i32>(sc.opaqueBytes.size()), e - xx});
                for (i32 i = xx; i < e; ++i) sc.opaqueBytes.push_back(shape.px[yy * shape.w + i]);
            }
            xx = e + 1;
        }
    }
    f.shape = std::move(shape);
    sc.frames.push_back(std::move(f));
}

// Eight character frames (four shapes, two of each) spread over the screen.
Scene& Characters() {
    static Scene* sc = [] {
        auto* s = new Scene;
        std::mt19937 rng(7);
        for (int i = 0; i < 8; ++i)
            AddFrame(*s, MakeCharacter(i % 4, rng), 20 + i * 75, 60 + (i % 3) * 110);
        return s;
    }();
    return *sc;
}

Scene& Screen() {
    static Scene* sc = [] {
        auto* s = new Scene;
        std::mt19937 rng(11);
        AddFrame(*s, MakeScreen(rng), 0, 0);
        return s;
    }();
    return *sc;
}

struct Target {
    std::vector<u16> pixels = std::vector<u16>(kPitch * 480, 0x4208);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 640, 480, 16,
                                                              kPitch * 2, SDL_PIXELFORMAT_RGB565);
};
Target& Dst() {
    static Target* t = new Target;
    return *t;
}

CRenderer& Renderer() {
    static CRenderer* r = [] {
        auto* x = new CRenderer;
        x->SetPixelFormat(16);
        x->SetClipRect(0, 0, 640, 480);
        return x;
    }();
    return *r;
}

Scene& Pick(int which) {
    return which == 0 ? Characters() : Screen();
}

void Report(benchmark::State& state, const Scene& sc) {
    state.SetBytesProcessed(state.iterations() * sc.opaque * 2);
    i64 all = 0, runs = 0;
    for (const Frame& f : sc.frames) {
        all += static_cast<i64>(f.shape.w) * f.shape.h;
        runs += f.shape.opaqueRuns;
    }
    state.counters["clear_pct"] = 100.0 * static_cast<double>(all - sc.opaque) / all;
    state.counters["px_per_run"] = static_cast<double>(sc.opaque) / runs;
}

enum class Op { kCopy, kHalf, kTint, kTable };

template <Op op>
void BM_Ours(benchmark::State& state) {
    Scene& sc = Pick(static_cast<int>(state.range(0)));
    CRenderer& r = Renderer();
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        for (const Frame& f : sc.frames) {
            const i32 L = f.sprite->streamTokens;
            switch (op) {
                case Op::kCopy:
                    r.BlitRle(d, *f.sprite, f.x, f.y, L, kPitch);
                    break;
                case Op::kHalf:
                    r.BlitRleHalf(d, *f.sprite, f.x, f.y, L, kPitch);
                    break;
                case Op::kTint:
                    r.BlitRleTint(d, *f.sprite, f.x, f.y, 0x39E7, L, kPitch);
                    break;
                case Op::kTable:
                    r.BlitRleTable(d, *f.sprite, f.x, f.y, L, kPitch);
                    break;
            }
        }
        benchmark::ClobberMemory();
    }
    Report(state, sc);
}

// The same frames, clipped: half of each beyond the left edge (x - 32 or -320).
void BM_OursClipped(benchmark::State& state) {
    Scene& sc = Pick(static_cast<int>(state.range(0)));
    CRenderer& r = Renderer();
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        for (const Frame& f : sc.frames)
            r.BlitRle(d, *f.sprite, -f.shape.w / 2, f.y, f.sprite->streamTokens, kPitch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sc.opaque);  // about half the pixels
}

void BM_Sdl(benchmark::State& state, bool half) {
    Scene& sc = Pick(static_cast<int>(state.range(0)));
    Target& t = Dst();
    for (Frame& f : sc.frames) {
        SDL_SetSurfaceAlphaMod(f.surface, half ? 128 : 255);
        SDL_SetSurfaceBlendMode(f.surface, half ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_Rect at{f.x, f.y, f.shape.w, f.shape.h};
        SDL_BlitSurface(f.surface, nullptr, t.surface, &at);  // encodes the RLE form
    }
    for (auto _ : state) {
        for (Frame& f : sc.frames) {
            SDL_Rect at{f.x, f.y, f.shape.w, f.shape.h};
            SDL_BlitSurface(f.surface, nullptr, t.surface, &at);
        }
        benchmark::ClobberMemory();
    }
    Report(state, sc);
}
void BM_SdlRle(benchmark::State& state) {
    BM_Sdl(state, false);
}
void BM_SdlRleAlpha128(benchmark::State& state) {
    BM_Sdl(state, true);
}

// The ceiling: each frame's opaque pixels as one memcpy.
void BM_MemcpyOpaque(benchmark::State& state) {
    Scene& sc = Pick(static_cast<int>(state.range(0)));
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        const u16* s = sc.opaqueBytes.data();
        for (const Frame& f : sc.frames) {
            const i64 n = f.shape.opaque;
            std::memcpy(d + f.y * kPitch + f.x, s, n * 2);
            s += n;
        }
        benchmark::ClobberMemory();
    }
    Report(state, sc);
}

// The same runs as one memcpy each: the cost of the copies alone, without
// reading a stream.
void BM_MemcpyRuns(benchmark::State& state) {
    Scene& sc = Pick(static_cast<int>(state.range(0)));
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        const u16* s = sc.opaqueBytes.data();
        for (const Scene::Run& r : sc.runs) std::memcpy(d + r.dst, s + r.src, r.n * 2);
        benchmark::ClobberMemory();
    }
    Report(state, sc);
}

// Fills: a full screen and a 200 x 100 panel.
void FillArea(benchmark::State& state, i32& w, i32& h) {
    w = state.range(0) == 0 ? 640 : 200;
    h = state.range(0) == 0 ? 480 : 100;
    state.SetBytesProcessed(state.iterations() * w * h * 2);
}
void BM_FillRect(benchmark::State& state) {
    i32 w, h;
    u16* d = Dst().pixels.data();
    CRenderer& r = Renderer();
    for (auto _ : state) {
        // Rows y1..y2 inclusive, columns x1..x2 - 1.
        r.FillRect(d, 0, 0, w = state.range(0) == 0 ? 640 : 200,
                   (state.range(0) == 0 ? 480 : 100) - 1, 0x1234, kPitch);
        benchmark::ClobberMemory();
    }
    FillArea(state, w, h);
}
void BM_SdlFillRect(benchmark::State& state) {
    i32 w, h;
    FillArea(state, w, h);
    SDL_Rect rc{0, 0, w, h};
    for (auto _ : state) {
        SDL_FillRect(Dst().surface, &rc, 0x1234);
        benchmark::ClobberMemory();
    }
    FillArea(state, w, h);
}
void BM_Memset(benchmark::State& state) {
    i32 w, h;
    FillArea(state, w, h);
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        for (i32 y = 0; y < h; ++y) std::memset(d + y * kPitch, 0x12, w * 2);
        benchmark::ClobberMemory();
    }
    FillArea(state, w, h);
}

// 0: eight 64 x 96 character frames; 1: one full-screen frame.
void Frames(benchmark::internal::Benchmark* b) {
    b->ArgName("fullscreen")->Arg(0)->Arg(1);
}
// 0: the whole screen; 1: a 200 x 100 panel.
void Areas(benchmark::internal::Benchmark* b) {
    b->ArgName("panel")->Arg(0)->Arg(1);
}

}  // namespace

BENCHMARK(BM_Ours<Op::kCopy>)->Name("BlitRle/ours")->Apply(Frames);
BENCHMARK(BM_SdlRle)->Name("BlitRle/sdl")->Apply(Frames);
BENCHMARK(BM_MemcpyOpaque)->Name("BlitRle/memcpy")->Apply(Frames);
BENCHMARK(BM_MemcpyRuns)->Name("BlitRle/memcpy_per_run")->Apply(Frames);
BENCHMARK(BM_OursClipped)->Name("BlitRle/ours_clipped")->Apply(Frames);
BENCHMARK(BM_Ours<Op::kHalf>)->Name("BlitRleHalf/ours")->Apply(Frames);
BENCHMARK(BM_SdlRleAlpha128)->Name("BlitRleHalf/sdl_alpha128")->Apply(Frames);
BENCHMARK(BM_Ours<Op::kTint>)->Name("BlitRleTint/ours")->Apply(Frames);
BENCHMARK(BM_SdlRleAlpha128)->Name("BlitRleTint/sdl_alpha128")->Apply(Frames);
BENCHMARK(BM_Ours<Op::kTable>)->Name("BlitRleTable/ours")->Apply(Frames);
BENCHMARK(BM_FillRect)->Name("FillRect/ours")->Apply(Areas);
BENCHMARK(BM_SdlFillRect)->Name("FillRect/sdl")->Apply(Areas);
BENCHMARK(BM_Memset)->Name("FillRect/memset")->Apply(Areas);

BENCHMARK_MAIN();
