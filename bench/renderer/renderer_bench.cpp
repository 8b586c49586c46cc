// The sprite blits and fills next to SDL2 drawing the same pixels (a
// colour-keyed RGB565 surface with RLE acceleration; the 50 % forms as an
// alpha-modulated blit at 128) and next to memcpy/memset of the same bytes.
// Every blit case is drawn whole and cut at each of the four screen edges
// (half of each frame beyond it); beside each, the ceiling: one memcpy per
// visible opaque run. "ours" uses the instruction set the processor has
// (AVX2 where present), "ours_sse2" the baseline loops.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "display/renderer.h"
#include "display/simd.h"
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
        i32 dst, src, n;  // destination and source offsets, length
    };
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
            for (i32 i = xx; i < e; ++i) sc.opaqueBytes.push_back(shape.px[yy * shape.w + i]);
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

// Where a frame is drawn in each case: 0 where the scene puts it; 1 to 4
// half of it beyond the left, right, top or bottom edge.
enum Edge { kWhole, kLeft, kRight, kTop, kBottom };

void Place(const Frame& f, int edge, i32& x, i32& y) {
    x = f.x;
    y = f.y;
    switch (edge) {
        case kLeft:
            x = -f.shape.w / 2;
            break;
        case kRight:
            x = 640 - f.shape.w / 2;
            break;
        case kTop:
            y = -f.shape.h / 2;
            break;
        case kBottom:
            y = 480 - f.shape.h / 2;
            break;
        default:
            break;
    }
}

// The visible opaque runs of a scene in one case: destination and source
// offsets, for the memcpy ceiling.
struct VisibleRuns {
    std::vector<Scene::Run> runs;
    i64 pixels = 0;
};

const VisibleRuns& Visible(int scene, int edge) {
    static std::vector<VisibleRuns>* all = new std::vector<VisibleRuns>(10);
    VisibleRuns& v = (*all)[scene * 5 + edge];
    if (!v.runs.empty()) return v;
    Scene& sc = Pick(scene);
    i32 src = 0;
    for (const Frame& f : sc.frames) {
        i32 x, y;
        Place(f, edge, x, y);
        const Shape& sh = f.shape;
        for (i32 yy = 0; yy < sh.h; ++yy) {
            for (i32 xx = 0; xx < sh.w;) {
                i32 e = xx;
                while (e < sh.w && sh.px[yy * sh.w + e] != kKey) ++e;
                const i32 a = std::max(xx, -x), b = std::min(e, 640 - x);
                const i32 row = y + yy;
                if (a < b && row >= 0 && row < 480) {
                    v.runs.push_back({row * kPitch + x + a, src + (a - xx), b - a});
                    v.pixels += b - a;
                }
                src += e - xx;
                xx = e + 1;
            }
        }
    }
    return v;
}

void Report(benchmark::State& state, int scene, int edge) {
    const VisibleRuns& v = Visible(scene, edge);
    state.SetBytesProcessed(state.iterations() * v.pixels * 2);
    state.counters["px_per_run"] = static_cast<double>(v.pixels) / v.runs.size();
}

enum class Op { kCopy, kHalf, kTint, kTable };

// Forces the baseline loops for the length of one benchmark.
struct LevelScope {
    explicit LevelScope(bool sse2) : was(simd::Active()) {
        if (sse2) simd::SetLevel(simd::Level::kSse2);
    }
    ~LevelScope() { simd::SetLevel(was); }
    simd::Level was;
};

template <Op op, bool kSse2 = false>
void BM_Ours(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0)), edge = static_cast<int>(state.range(1));
    Scene& sc = Pick(scene);
    CRenderer& r = Renderer();
    u16* d = Dst().pixels.data();
    LevelScope level(kSse2);
    std::vector<std::pair<i32, i32>> at;
    for (const Frame& f : sc.frames) {
        i32 x, y;
        Place(f, edge, x, y);
        at.emplace_back(x, y);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < sc.frames.size(); ++i) {
            const Frame& f = sc.frames[i];
            const i32 L = f.sprite->streamTokens, x = at[i].first, y = at[i].second;
            switch (op) {
                case Op::kCopy:
                    r.BlitRle(d, *f.sprite, x, y, L, kPitch);
                    break;
                case Op::kHalf:
                    r.BlitRleHalf(d, *f.sprite, x, y, L, kPitch);
                    break;
                case Op::kTint:
                    r.BlitRleTint(d, *f.sprite, x, y, 0x39E7, L, kPitch);
                    break;
                case Op::kTable:
                    r.BlitRleTable(d, *f.sprite, x, y, L, kPitch);
                    break;
            }
        }
        benchmark::ClobberMemory();
    }
    Report(state, scene, edge);
}

void BM_Sdl(benchmark::State& state, bool half) {
    const int scene = static_cast<int>(state.range(0)), edge = static_cast<int>(state.range(1));
    Scene& sc = Pick(scene);
    Target& t = Dst();
    std::vector<SDL_Rect> at;
    for (Frame& f : sc.frames) {
        SDL_SetSurfaceAlphaMod(f.surface, half ? 128 : 255);
        SDL_SetSurfaceBlendMode(f.surface, half ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        i32 x, y;
        Place(f, edge, x, y);
        at.push_back({x, y, f.shape.w, f.shape.h});
        SDL_Rect r = at.back();
        SDL_BlitSurface(f.surface, nullptr, t.surface, &r);  // encodes the RLE form
    }
    for (auto _ : state) {
        for (size_t i = 0; i < sc.frames.size(); ++i) {
            SDL_Rect r = at[i];  // SDL writes the clipped rectangle back
            SDL_BlitSurface(sc.frames[i].surface, nullptr, t.surface, &r);
        }
        benchmark::ClobberMemory();
    }
    Report(state, scene, edge);
}
void BM_SdlRle(benchmark::State& state) {
    BM_Sdl(state, false);
}
void BM_SdlRleAlpha128(benchmark::State& state) {
    BM_Sdl(state, true);
}

// The ceiling: the visible opaque runs as one memcpy each, without reading a
// stream.
void BM_MemcpyRuns(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0)), edge = static_cast<int>(state.range(1));
    const Scene& sc = Pick(scene);
    const VisibleRuns& v = Visible(scene, edge);
    u16* d = Dst().pixels.data();
    for (auto _ : state) {
        const u16* s = sc.opaqueBytes.data();
        for (const Scene::Run& r : v.runs) std::memcpy(d + r.dst, s + r.src, r.n * 2);
        benchmark::ClobberMemory();
    }
    Report(state, scene, edge);
}

// Each whole frame's opaque pixels as one memcpy: no rows and no runs.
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
    Report(state, static_cast<int>(state.range(0)), kWhole);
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

// scene 0: eight 64 x 96 character frames; 1: one full-screen frame.
// edge: 0 whole, 1 left, 2 right, 3 top, 4 bottom (half beyond that edge).
void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "edge"});
    for (int scene = 0; scene < 2; ++scene)
        for (int edge = 0; edge < 5; ++edge) b->Args({scene, edge});
}
void Scenes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene"})->Arg(0)->Arg(1);
}
// 0: the whole screen; 1: a 200 x 100 panel.
void Areas(benchmark::internal::Benchmark* b) {
    b->ArgName("panel")->Arg(0)->Arg(1);
}

}  // namespace

BENCHMARK(BM_Ours<Op::kCopy>)->Name("BlitRle/ours")->Apply(Cases);
BENCHMARK(BM_Ours<Op::kCopy, true>)->Name("BlitRle/ours_sse2")->Apply(Cases);
BENCHMARK(BM_SdlRle)->Name("BlitRle/sdl")->Apply(Cases);
BENCHMARK(BM_MemcpyRuns)->Name("BlitRle/memcpy_per_run")->Apply(Cases);
BENCHMARK(BM_MemcpyOpaque)->Name("BlitRle/memcpy_once")->Apply(Scenes);
BENCHMARK(BM_Ours<Op::kHalf>)->Name("BlitRleHalf/ours")->Apply(Cases);
BENCHMARK(BM_Ours<Op::kHalf, true>)->Name("BlitRleHalf/ours_sse2")->Apply(Cases);
BENCHMARK(BM_SdlRleAlpha128)->Name("BlitRleHalf/sdl_alpha128")->Apply(Cases);
BENCHMARK(BM_Ours<Op::kTint>)->Name("BlitRleTint/ours")->Apply(Cases);
BENCHMARK(BM_Ours<Op::kTint, true>)->Name("BlitRleTint/ours_sse2")->Apply(Cases);
BENCHMARK(BM_Ours<Op::kTable>)->Name("BlitRleTable/ours")->Apply(Cases);
BENCHMARK(BM_FillRect)->Name("FillRect/ours")->Apply(Areas);
BENCHMARK(BM_SdlFillRect)->Name("FillRect/sdl")->Apply(Areas);
BENCHMARK(BM_Memset)->Name("FillRect/memset")->Apply(Areas);

BENCHMARK_MAIN();
