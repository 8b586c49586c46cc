// The run-length frame walk behind every sprite blit. A frame is drawn only
// when its stream was validated after loading, so the fast loops trust the
// stream: every row's runs add up to the width and no run reads past it. When
// a caller passes fewer tokens than were validated, a checked loop ends the
// walk at that count instead. The clip case (whole rows visible or not) and
// the pixel operation are template parameters, decided once per frame.
#include <algorithm>
#include <cstddef>

#include "display/blit_ops.h"
#include "display/renderer.h"
#include "display/sprite.h"

namespace {

struct CopyOp {
    void operator()(u16* d, const u16* s, i32 n) const { blit::CopySpan(d, s, n); }
};

struct TableOp {
    const CRenderer* r;
    void operator()(u16* d, const u16* s, i32 n) const { r->BlendSpanTable(d, s, n); }
};

// Where a frame lands once clipped: its stream rows from `skip` on, `rows` of
// them, the first at destination row `y0`; frame columns [lo, hi) show.
struct Placement {
    i32 skip, rows, y0, lo, hi;
    i32 tokens;    // tokens the walk may read
    bool checked;  // fewer tokens than were validated: check every read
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
    p.checked = L < f.streamTokens;
    p.tokens = std::min(L, f.streamTokens);
    return true;
}

// Passes over `count` rows of the stream from token `at`; false when the
// stream ends first (checked walks only).
template <bool kChecked>
inline bool SkipRows(const u16* S, i32 L, u16 K, i32 W, i32 count, i32& at) {
    for (i32 r = 0; r < count; ++r) {
        i32 c = 0;
        while (c < W) {
            if (kChecked && at >= L) return false;
            const u16 t = S[at++];
            if (t == K) {
                if (kChecked && at >= L) return false;
                c += S[at++];
            } else {
                if (kChecked && t > L - at) return false;
                at += t;
                c += t;
            }
        }
    }
    return true;
}

template <bool kClip, bool kChecked, class Op>
void WalkRows(const u16* S, i32 L, u16 K, i32 W, const Placement& p, u16* row, i32 x, i32 pitch,
              const Op& op) {
    i32 at = 0;
    if (!SkipRows<kChecked>(S, L, K, W, p.skip, at)) return;
    for (i32 r = 0; r < p.rows; ++r, row += pitch) {
        i32 c = 0;
        if (!kClip && !kChecked) {
            // A validated row: runs add up to exactly W. A marker run is
            // nearly always followed by an opaque one, so both are taken in
            // one turn of the loop.
            u16* d = row + x;
            const u16* p = S + at;
            for (;;) {
                u16 t = *p;
                if (t == K) {
                    c += p[1];
                    p += 2;
                    if (c >= W) break;
                    t = *p;
                    if (t == K) continue;
                }
                op(d + c, p + 1, t);
                p += t + 1;
                c += t;
                if (c >= W) break;
            }
            at = static_cast<i32>(p - S);
        } else if (!kClip) {
            u16* d = row + x;
            while (c < W) {
                if (kChecked && at >= L) return;
                const u16 t = S[at++];
                if (t == K) {
                    if (kChecked && at >= L) return;
                    c += S[at++];
                } else {
                    if (kChecked && t > L - at) return;
                    op(d + c, S + at, t);
                    at += t;
                    c += t;
                }
            }
        } else {
            while (c < W) {
                if (kChecked && at >= L) return;
                const u16 t = S[at++];
                if (t == K) {
                    if (kChecked && at >= L) return;
                    c += S[at++];
                } else {
                    if (kChecked && t > L - at) return;
                    const i32 a = std::max(c, p.lo), b = std::min(c + t, p.hi);
                    if (a < b) op(row + (x + a), S + at + (a - c), b - a);
                    at += t;
                    c += t;
                }
            }
        }
    }
}

template <class Op>
void Draw(const CRenderer& r, u16* dst, const CSprite& f, i32 x, i32 y, i64 firstRow, i32 L,
          i32 pitch, const Op& op) {
    Placement p;
    if (!dst || !Place(r, f, x, y, firstRow, L, pitch, p)) return;
    u16* row = dst + static_cast<std::ptrdiff_t>(p.y0) * pitch;
    const bool clip = p.lo > 0 || p.hi < f.width;
    const u16* S = f.pixels;
    if (!p.checked) {
        if (!clip)
            WalkRows<false, false>(S, p.tokens, f.key, f.width, p, row, x, pitch, op);
        else
            WalkRows<true, false>(S, p.tokens, f.key, f.width, p, row, x, pitch, op);
    } else {
        if (!clip)
            WalkRows<false, true>(S, p.tokens, f.key, f.width, p, row, x, pitch, op);
        else
            WalkRows<true, true>(S, p.tokens, f.key, f.width, p, row, x, pitch, op);
    }
}

}  // namespace

void CRenderer::BlitRle(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
    Draw(*this, dst, frame, x, y, 0, L, pitch, CopyOp{});
}

void CRenderer::BlitRleFrom(u16* dst, const CSprite& frame, i32 x, i32 y, i32 firstRow, i32 L,
                            i32 pitch) const {
    // Frame row firstRow lands on destination row y; above row 0 the walk
    // passes over that many more rows.
    Draw(*this, dst, frame, x, y, firstRow, L, pitch, CopyOp{});
}

void CRenderer::BlitRleHalf(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
#if defined(__SSE2__)
    if (blit::LaneExact(halfMask32, halfMask16)) {
        Draw(*this, dst, frame, x, y, 0, L, pitch, blit::HalfLaneOp(halfMask16));
        return;
    }
#endif
    Draw(*this, dst, frame, x, y, 0, L, pitch, blit::HalfOp(halfMask32, halfMask16));
}

void CRenderer::BlitRleTint(u16* dst, const CSprite& frame, i32 x, i32 y, u16 colour, i32 L,
                            i32 pitch) const {
#if defined(__SSE2__)
    if (blit::LaneExact(halfMask32, halfMask16)) {
        Draw(*this, dst, frame, x, y, 0, L, pitch, blit::TintLaneOp(halfMask16, colour));
        return;
    }
#endif
    Draw(*this, dst, frame, x, y, 0, L, pitch, blit::TintOp(halfMask32, halfMask16, colour));
}

void CRenderer::BlitRleTable(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const {
    Draw(*this, dst, frame, x, y, 0, L, pitch, TableOp{this});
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
    if (!SkipRows<true>(S, T, K, W, p.skip, at)) return;
    for (i32 r = 0; r < p.rows; ++r) {
        if ((r & 3) != 0) {
            if (!SkipRows<true>(S, T, K, W, 1, at)) return;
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
