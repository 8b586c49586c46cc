// Every blit against the plain reference walk: random keyed images, encoded,
// drawn at random positions (above, left of, right of and below the surface,
// clipped at several sides at once), in both pixel formats, with the clip
// bottom at 420 and 480, and with fewer tokens than the stream holds; once
// with the SSE2 loops and once with the AVX2 ones (skipped, and said so, on a
// processor without AVX2).
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "display/simd.h"
#include "renderer_test_util.h"

namespace {

using rtest::Image;

// Compares each blit with a slow reference drawn from the same token stream, and requires the two
// buffers to be equal. In the random test an image from RandomImage is encoded, made into a frame
// and drawn at several positions, and ReferenceWalk calls back for each visible pixel so that a
// lambda can apply the variant's rule. Both buffers start from the same uneven pattern, so wrong
// blending, missed pixels and stray writes all show. The fixture selects the instruction set
// before each test and sets it back afterwards. The second test swaps the random images for
// hand-built rows, drawn with and without a run list.
Image RandomImage(std::mt19937& rng, i32 w, i32 h) {
    Image im;
    im.w = w;
    im.h = h;
    im.px.resize(static_cast<size_t>(w) * h);
    im.opaque.resize(im.px.size());
    // Runs of random lengths, about 40 % transparent; shapes of several kinds.
    const int kind = rng() % 3;
    for (i32 y = 0; y < h; ++y) {
        i32 x = 0;
        while (x < w) {
            i32 n = 1 + static_cast<i32>(rng() % (kind == 0 ? 4 : kind == 1 ? 24 : 200));
            const bool op = rng() % 10 < 6;
            for (i32 i = 0; i < n && x < w; ++i, ++x) {
                im.opaque[y * w + x] = op;
                im.px[y * w + x] = static_cast<u16>(rng());
            }
        }
    }
    return im;
}

// kVariants is the count that the variant loop runs to, so it must stay last. A new variant needs
// a case in both switches below; with neither, both buffers would stay untouched and the
// comparison would pass without testing anything.
enum Variant { kPlain, kFrom, kHalf, kTint, kTable, kVariants };

struct Case {
    u8 depth;
    i32 clipMaxY;
    simd::Level level;
};
// GoogleTest finds this overload by argument type and uses it to show the parameter in its
// messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "RGB" << (c.depth == 15 ? "555" : "565") << " clipMaxY " << c.clipMaxY
        << (c.level == simd::Level::kAvx2 ? " AVX2" : " SSE2");
}

class BlitDifferential : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        if (GetParam().level == simd::Level::kAvx2 && !simd::CpuHasAvx2())
            GTEST_SKIP() << "this processor has no AVX2: only the SSE2 loops are checked here";
        // SetLevel returns the level now in force. Without this check a refused request would
        // leave the test running the other loops under the wrong name.
        ASSERT_EQ(simd::SetLevel(GetParam().level), GetParam().level);
    }
    // The level outlives the fixture object, so it is put back for the tests that follow. TearDown
    // also runs after a skipped SetUp.
    void TearDown() override { simd::SetLevel(simd::Level::kAvx2); }
};

TEST_P(BlitDifferential, EveryVariantMatchesTheReferenceWalk) {
    const Case param = GetParam();
    CRenderer r;
    r.SetPixelFormat(param.depth);
    r.SetClipRect(0, 0, 640, param.clipMaxY);
    // The level is left out of the seed, so the SSE2 and AVX2 cases of one format and clip draw
    // the same frames at the same positions.
    std::mt19937 rng(1234 + param.depth * 7 + param.clipMaxY);
    const u16 fill = 0x5A5A;

    for (int iter = 0; iter < 200; ++iter) {
        // Eight of the 200 frames may be up to 700 x 520, larger than the surface and so cut on
        // opposite sides at once; the others stay within 90 x 110 to keep the test quick.
        const bool big = iter % 25 == 0;
        const i32 w = 1 + static_cast<i32>(rng() % (big ? 700 : 90));
        const i32 h = 1 + static_cast<i32>(rng() % (big ? 520 : 110));
        const Image im = RandomImage(rng, w, h);
        // An opaque run is stored as its length and then its pixels, so a small key such as 5 can
        // collide with a length and force the run to be split. Keys below 2 are raised to 2
        // further down: with key 1, a single opaque pixel would have no length token different
        // from the key.
        const u16 keys[] = {0xF81F, 0x0000, 0xFFFF, 5, static_cast<u16>(rng() | 2)};
        const u16 K = keys[rng() % 5];
        const std::vector<u16> S = rtest::Encode(im, K < 2 ? 2 : K, iter % 3 == 0);
        const u16 key = K < 2 ? 2 : K;
        CSprite f;
        rtest::MakeFrame(f, S, w, h, key);
        ASSERT_GE(f.streamTokens, 0);

        for (int pos = 0; pos < 6; ++pos) {
            // x runs from -w - 20 to 679 and y from -h - 20 to 519, so some frames miss the
            // surface completely on each side.
            const i32 x = static_cast<i32>(rng() % (w + 700)) - w - 20;
            const i32 y = static_cast<i32>(rng() % (h + 540)) - h - 20;
            // A quarter of the draws start at row 0; the rest go up to h + 1, which is past the
            // last row and must draw nothing.
            const i32 first = rng() % 4 == 0 ? 0 : static_cast<i32>(rng() % (h + 2));
            i32 L = static_cast<i32>(S.size());
            // The last position passes a random token count from 0 to the full length, which may
            // end in the middle of a run.
            if (pos == 5) L = static_cast<i32>(rng() % (S.size() + 1));
            const u16 tint = static_cast<u16>(rng());
            for (int v = 0; v < kVariants; ++v) {
                rtest::Surface got(fill), want(fill);
                for (size_t i = 0; i < got.buf.size(); ++i)
                    got.buf[i] = want.buf[i] = static_cast<u16>(i * 2654435761u >> 13);
                u16* g = got.Pixels();
                switch (v) {
                    case kPlain:
                        r.BlitRle(g, f, x, y, L, 640);
                        break;
                    case kFrom:
                        r.BlitRleFrom(g, f, x, y, first, L, 640);
                        break;
                    case kHalf:
                        r.BlitRleHalf(g, f, x, y, L, 640);
                        break;
                    case kTint:
                        r.BlitRleTint(g, f, x, y, tint, L, 640);
                        break;
                    case kTable:
                        r.BlitRleTable(g, f, x, y, L, 640);
                        break;
                }
                u16* w2 = want.Pixels();
                const u16 m = r.halfMask16;
                // Stores one reference pixel. d still holds the background when it is read, which
                // the half and table rules need; the tint rule uses the fixed colour in its place.
                // Halving 0xFFFF with 0x0000 in RGB565 gives 0x7BEF.
                auto pixel = [&](i32 px, i32 py, u16 s) {
                    u16& d = w2[py * 640 + px];
                    switch (v) {
                        case kPlain:
                        case kFrom:
                            d = s;
                            break;
                        case kHalf:
                            d = static_cast<u16>(((d & m) >> 1) + ((s & m) >> 1));
                            break;
                        case kTint:
                            d = static_cast<u16>(((tint & m) >> 1) + ((s & m) >> 1));
                            break;
                        case kTable:
                            d = rtest::ReferenceBlend(param.depth, d, s);
                            break;
                    }
                };
                // The start row is passed for kFrom alone, as the other blits begin at frame row
                // 0. The two empty callbacks, for a gap and for the end of a row, matter to the
                // stamp further down.
                rtest::ReferenceWalk(
                    r, S, L, w, h, key, x, y, v == kFrom ? first : 0, 640, pixel, [] {},
                    [](i32) {});
                ASSERT_TRUE(got.buf == want.buf)
                    << "variant " << v << " frame " << w << "x" << h << " key " << key << " at ("
                    << x << ", " << y << ") first " << first << " L " << L << " of " << S.size();
            }

            // The pick-grid stamp, on a 640-pixel-wide grid of 40 x 120 cells.
            std::vector<u32> gotGrid(40 * 120 + 8, 7), wantGrid(gotGrid);
            // Eight spare cells follow the 40 x 120 grid. Both copies start at 7, so a stamp past
            // the end shows up in the comparison.
            r.StampPickGrid(gotGrid.data(), f, x, y, L, 0xABCD0000u + iter, 640);
            int phase = 0, rowPhase = 0;
            rtest::ReferenceWalk(
                r, S, L, w, h, key, x, y, 0, 640,
                [&](i32 px, i32 py, u16) {
                    // A cell covers 16 x 4 pixels: pixel (37, 10) belongs to cell 2 * 40 + 2 = 82.
                    // The test comes before the phase is advanced, so the first visible pixel
                    // after a gap or a row start is marked.
                    if (rowPhase == 0 && phase == 0)
                        wantGrid[(py >> 2) * 40 + (px >> 4)] = 0xABCD0000u + iter;
                    phase = (phase + 1) & 3;
                },
                [&] { phase = 0; },
                [&](i32 drawn) {
                    // The phase follows the number of rows drawn so far, not the screen row, so a
                    // frame cut at the top still marks its first visible row.
                    rowPhase = drawn & 3;
                    phase = 0;
                });
            ASSERT_TRUE(gotGrid == wantGrid)
                << "stamp " << w << "x" << h << " at (" << x << ", " << y << ") L " << L;
        }
    }
}

// A wide frame of awkward rows (runs ending or starting anywhere, one run
// holding the whole row, zero-length runs and gaps, one-pixel runs) drawn cut
// at the left and at the right edge at every column, copied and halved, from
// its run list and again from a stream of the same pixels that has none, some
// of them cut at the top as well.
TEST_P(BlitDifferential, CutsAtEveryColumnOfAWideFrameMatchTheReferenceWalk) {
    constexpr u16 K = 0xF81F;
    constexpr i32 W = 200;
    struct Run {
        bool opaque;
        i32 n;
    };
    // The runs of each row must add up to W. Their lengths fall on and beside 64 and 128, and the
    // empty runs and gaps check that a length of 0 moves nothing along.
    const std::vector<std::vector<Run>> rows = {
        {{true, 64}, {false, 64}, {true, 72}},
        {{false, 60}, {true, 70}, {false, 70}},
        {{true, 200}},
        {{false, 200}},
        {{true, 63}, {false, 1}, {true, 0}, {false, 0}, {true, 1}, {false, 63}, {true, 72}},
        {{false, 128}, {false, 0}, {true, 0}, {true, 72}},
        {{true, 130}, {false, 65}, {true, 5}},
    };
    std::vector<u16> S;
    std::vector<Run> ones;
    for (i32 i = 0; i < W; ++i) ones.push_back({i % 2 == 0, 1});
    std::vector<std::vector<Run>> all = rows;
    all.push_back(ones);
    all.push_back(std::vector<Run>(W, {true, 1}));  // one-pixel runs side by side
    u16 colour = 1;
    for (const auto& row : all) {
        for (const Run& run : row) {
            if (!run.opaque) {
                // A gap is the key followed by its length. No run here is longer than 200, so a
                // length token cannot be mistaken for K.
                S.insert(S.end(), {K, static_cast<u16>(run.n)});
                continue;
            }
            S.push_back(static_cast<u16>(run.n));
            // The 1049 opaque pixels get the colours 8, 15, 22 and so on up to 7344, with no
            // repeats, so a shift by even one column is noticed.
            for (i32 i = 0; i < run.n; ++i) S.push_back(colour += 7);
        }
    }
    const i32 H = static_cast<i32>(all.size());
    CSprite f;
    rtest::MakeFrame(f, S, W, H, K);
    ASSERT_GE(f.streamTokens, 0);
    CRenderer r;
    r.SetPixelFormat(GetParam().depth);
    r.SetClipRect(0, 0, 640, GetParam().clipMaxY);
    const u16 m = r.halfMask16;
    // The same rows followed by rows of one-pixel runs side by side, as many
    // as it takes for the run list to outgrow the stream: a frame without one.
    std::vector<u16> T = S;
    i32 bareH = H;
    CSprite bare;
    // Each added row costs 400 tokens for its 200 one-pixel runs. The loop ends as soon as the
    // frame has no run list; if that has not happened by 4 * H rows, the assertion on bare fails.
    while (bareH < 4 * H) {
        for (i32 i = 0; i < W; ++i) T.insert(T.end(), {1, static_cast<u16>(i * 5)});
        rtest::MakeFrame(bare, T, W, ++bareH, K);
        if (!bare.hasRunList) break;
    }
    ASSERT_TRUE(f.hasRunList);
    ASSERT_FALSE(bare.hasRunList);
    std::vector<i32> xs;
    // From -201, fully hidden, to 1, uncut: this passes through each possible cut at the left
    // edge. The next loop does the same on the right, from 439, where the frame ends at column
    // 638, to 641.
    for (i32 x = -W - 1; x <= 1; ++x) xs.push_back(x);
    for (i32 x = 640 - W - 1; x <= 641; ++x) xs.push_back(x);
    struct Drawn {
        const CSprite* frame;
        const std::vector<u16>* tokens;
        i32 h;
    };
    rtest::Surface start, got, want;
    // 40503 is odd, so the 16-bit values repeat only after 65536 pixels and neighbouring
    // background pixels differ.
    for (size_t i = 0; i < start.buf.size(); ++i) start.buf[i] = static_cast<u16>(i * 40503u);
    for (const Drawn& drawn : {Drawn{&f, &S, H}, Drawn{&bare, &T, bareH}}) {
        const CSprite* frame = drawn.frame;
        const std::vector<u16>& tokens = *drawn.tokens;
        for (int half = 0; half < 2; ++half) {
            for (const i32 x : xs) {
                // At x positions divisible by 7 the frame also loses its first two rows, so the
                // side cuts are combined with rows skipped at the top.
                const i32 y = x % 7 == 0 ? -2 : 3;
                // Surfaces kept allocated: a new one per draw costs more than the draw.
                got.buf = start.buf;
                want.buf = start.buf;
                if (half)
                    r.BlitRleHalf(got.Pixels(), *frame, x, y, static_cast<i32>(tokens.size()), 640);
                else
                    r.BlitRle(got.Pixels(), *frame, x, y, static_cast<i32>(tokens.size()), 640);
                u16* w = want.Pixels();
                rtest::ReferenceWalk(
                    r, tokens, static_cast<i32>(tokens.size()), W, drawn.h, K, x, y, 0, 640,
                    [&](i32 px, i32 py, u16 v) {
                        u16& d = w[py * 640 + px];
                        d = half ? static_cast<u16>(((d & m) >> 1) + ((v & m) >> 1)) : v;
                    },
                    [] {}, [](i32) {});
                ASSERT_TRUE(got.buf == want.buf)
                    << (half ? "halved" : "copied")
                    << (frame == &f ? " from the list" : " from the stream") << " at (" << x << ", "
                    << y << ")";
            }
        }
    }
}

constexpr simd::Level kSse2 = simd::Level::kSse2, kAvx2 = simd::Level::kAvx2;
INSTANTIATE_TEST_SUITE_P(Formats, BlitDifferential,
                         ::testing::Values(Case{16, 480, kSse2}, Case{15, 480, kSse2},
                                           Case{16, 420, kSse2}, Case{15, 420, kSse2},
                                           Case{16, 480, kAvx2}, Case{15, 480, kAvx2},
                                           Case{16, 420, kAvx2}, Case{15, 420, kAvx2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores, so all three fields go in: RGB565 with bottom 420 and
                             // AVX2 becomes Rgb565Bottom420Avx2.
                             return std::string(info.param.depth == 15 ? "Rgb555" : "Rgb565") +
                                    "Bottom" + std::to_string(info.param.clipMaxY) +
                                    (info.param.level == kAvx2 ? "Avx2" : "Sse2");
                         });

}  // namespace
