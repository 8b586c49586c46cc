// The run-length frame walk behind every sprite blit. A frame is drawn only
// when its stream was validated after loading, so the fast loops trust the
// stream: every row's runs add up to the width and no run reads past it.
// They walk the frame's run list (where each opaque run starts, made when the
// stream was validated), so gaps and rows off the screen cost nothing; a
// frame without one is walked over its stream, rows found in its row table.
// When a caller passes fewer tokens than were validated, or the frame's size
// or key changed since, a checked loop ends the walk at the token count
// instead. The clip case and the pixel operation are decided once per frame;
// the walks exist once for SSE2 and once for AVX2, chosen at run time.
#include <algorithm>
#include <cstddef>

#include "display/blit_ops.h"
#include "display/renderer.h"
#include "display/simd.h"
#include "display/sprite.h"

namespace {

// Where a frame lands once clipped: its stream rows from `skip` on, `rows` of
// them, the first at destination row `y0`; frame columns [lo, hi) show.
struct Placement {
    i32 skip, rows, y0, lo, hi;
    i32 tokens;    // tokens the walk may read
    bool checked;  // check every read (see above)
};

bool Place(const CRenderer& r, const CSprite& f, i32 x, i32 y, i64 firstRow, i32 L, i32 pitch,
           Placement& p) {
    if (!f.pixels || f.streamTokens < 0 || L < 0 || pitch <= 0) return false;
    const i64 W = f.width, H = f.height;
    if (W <= 0 || H <= 0) return false;
    if (x >= r.clipMaxX || y >= r.clipMaxY || x + W < r.clipMinX || y + H < r.clipMinY)
        return false;
    const i64 skip = std::max<i64>(firstRow, 0) + (y < 0 ? -static_cast<i64>(y) : 0);
    const i64 y0 = std::max(y, 0);
    const i64 rows = std::min<i64>(H - skip, r.clipMaxY - y0);
    const i64 lo = x < 0 ? -static_cast<i64>(x) : 0;
    const i64 hi = std::min<i64>(W, static_cast<i64>(pitch) - x);
    if (rows <= 0 || lo >= hi) return false;
    p.skip = static_cast<i32>(skip);
    p.rows = static_cast<i32>(rows);
    p.y0 = static_cast<i32>(y0);
    p.lo = static_cast<i32>(lo);
    p.hi = static_cast<i32>(hi);
    p.checked = L < f.streamTokens || !f.StreamMatches() ||
                (!f.hasRunList && f.rowStarts.size() != static_cast<size_t>(H) + 1);
    p.tokens = std::min(L, f.streamTokens);
    return true;
}

}  // namespace

#define BLIT_WALK_NS walk_sse2
#include "display/blit_walk.inc"
#undef BLIT_WALK_NS

#if defined(__x86_64__)
VELMORA_AVX2_BEGIN
#define BLIT_WALK_NS walk_avx2
#include "display/blit_walk.inc"
#undef BLIT_WALK_NS
VELMORA_AVX2_END
#endif

namespace {

struct CopyOp {
    void operator()(u16* d, const u16* s, i32 n) const { blit::CopySpan(d, s, n); }
};

struct TableOp {
    const CRenderer* r;
    void operator()(u16* d, const u16* s, i32 n) const { r->BlendSpanTable(d, s, n); }
};

#if defined(__x86_64__)
// The AVX2 walks. Their operations are built inside them, so no AVX2
// instruction runs before the processor was found to have it.
VELMORA_AVX2_BEGIN
struct CopyOpAvx2 {
    void operator()(u16* d, const u16* s, i32 n) const { blit::avx2::CopySpan(d, s, n); }
};
void WalkCopyAvx2(const CSprite& f, const Placement& p, u16* row, i32 x, i32 pitch) {
    walk_avx2::Walk(f, p, row, x, pitch, CopyOpAvx2{});
}
void WalkHalfAvx2(const CSprite& f, const Placement& p, u16* row, i32 x, i32 pitch, u16 mask) {
    walk_avx2::Walk(f, p, row, x, pitch, blit::avx2::HalfLaneOp(mask));
}
void WalkTintAvx2(const CSprite& f, const Placement& p, u16* row, i32 x, i32 pitch, u16 mask,
                  u16 colour) {
    walk_avx2::Walk(f, p, row, x, pitch, blit::avx2::TintLaneOp(mask, colour));
}
VELMORA_AVX2_END
#endif

// Places the frame; false when nothing of it shows. `row` is the destination
// row its first drawn row lands on.
bool Prepare(const CRenderer& r, u16* dst, const CSprite& f, i32 x, i32 y, i64 firstRow, i32 L,
             i32 pitch, Placement& p, u16*& row) {
    if (!dst || !Place(r, f, x, y, firstRow, L, pitch, p)) return false;
    row = dst + static_cast<std::ptrdiff_t>(p.y0) * pitch;
    return true;
}

#if defined(__x86_64__)
constexpr bool kHaveAvx2Walks = true;
#else
constexpr bool kHaveAvx2Walks = false;
void WalkCopyAvx2(const CSprite&, const Placement&, u16*, i32, i32) {}
void WalkHalfAvx2(const CSprite&, const Placement&, u16*, i32, i32, u16) {}
void WalkTintAvx2(const CSprite&, const Placement&, u16*, i32, i32, u16, u16) {}
#endif

bool Avx2() {
    return kHaveAvx2Walks && simd::UseAvx2();
}

}  // namespace

void CRenderer::BlitRle(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
    BlitRleFrom(dst, frame, x, y, 0, L, pitch);
}

void CRenderer::BlitRleFrom(u16* dst, const CSprite& frame, i32 x, i32 y, i32 firstRow, i32 L,
                            i32 pitch) const {
    // Frame row firstRow lands on destination row y; above row 0 the walk
    // passes over that many more rows.
    Placement p;
    u16* row;
    if (!Prepare(*this, dst, frame, x, y, firstRow, L, pitch, p, row)) return;
    if (Avx2())
        WalkCopyAvx2(frame, p, row, x, pitch);
    else
        walk_sse2::Walk(frame, p, row, x, pitch, CopyOp{});
}

void CRenderer::BlitRleHalf(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
    Placement p;
    u16* row;
    if (!Prepare(*this, dst, frame, x, y, 0, L, pitch, p, row)) return;
#if defined(__SSE2__)
    if (blit::LaneExact(halfMask32, halfMask16)) {
        if (Avx2())
            WalkHalfAvx2(frame, p, row, x, pitch, halfMask16);
        else
            walk_sse2::Walk(frame, p, row, x, pitch, blit::HalfLaneOp(halfMask16));
        return;
    }
#endif
    walk_sse2::Walk(frame, p, row, x, pitch, blit::HalfOp(halfMask32, halfMask16));
}

void CRenderer::BlitRleTint(u16* dst, const CSprite& frame, i32 x, i32 y, u16 colour, i32 L,
                            i32 pitch) const {
    Placement p;
    u16* row;
    if (!Prepare(*this, dst, frame, x, y, 0, L, pitch, p, row)) return;
#if defined(__SSE2__)
    if (blit::LaneExact(halfMask32, halfMask16)) {
        if (Avx2())
            WalkTintAvx2(frame, p, row, x, pitch, halfMask16, colour);
        else
            walk_sse2::Walk(frame, p, row, x, pitch, blit::TintLaneOp(halfMask16, colour));
        return;
    }
#endif
    walk_sse2::Walk(frame, p, row, x, pitch, blit::TintOp(halfMask32, halfMask16, colour));
}

void CRenderer::BlitRleTable(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
    Placement p;
    u16* row;
    if (!Prepare(*this, dst, frame, x, y, 0, L, pitch, p, row)) return;
    walk_sse2::Walk(frame, p, row, x, pitch, TableOp{this});
}

void CRenderer::StampPickGrid(u32* grid, const CSprite& frame, i32 x, i32 y, i32 L, u32 value,
                              i32 gridWidth) const {
    const i32 cellsPerRow = gridWidth / 16;
    if (!grid || cellsPerRow <= 0) return;
    // Columns past the last whole cell of a grid row would land in the next row.
    Placement p;
    if (!Place(*this, frame, x, y, 0, L, cellsPerRow * 16, p)) return;
    const u16* S = frame.pixels;
    const u16 K = frame.key;
    const i32 W = frame.width, T = p.tokens;
    i32 at = 0;
    if (!walk_sse2::SkipRows<true>(S, T, K, W, p.skip, at)) return;
    for (i32 r = 0; r < p.rows; ++r) {
        if ((r & 3) != 0) {
            if (!walk_sse2::SkipRows<true>(S, T, K, W, 1, at)) return;
            continue;
        }
        u32* cells = grid + static_cast<std::ptrdiff_t>((p.y0 + r) >> 2) * cellsPerRow;
        i32 c = 0;
        i32 phase = 0;  // visible opaque pixels since the row start or the last gap
        while (c < W) {
            if (at >= T) return;
            const u16 t = S[at++];
            if (t == K) {
                if (at >= T) return;
                c += S[at++];
                phase = 0;
                continue;
            }
            if (t > T - at) return;
            const i32 a = std::max(c, p.lo), b = std::min(c + t, p.hi);
            for (i32 i = a; i < b; ++i, ++phase)
                if ((phase & 3) == 0) cells[(x + i) >> 4] = value;
            at += t;
            c += t;
        }
    }
}
