#include "display/fade.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

#include "core/editcfg.h"
#include "core/game_clock.h"
#include "display/display_setup.h"
#include "display/simd.h"

std::atomic<i32> g_fadeMode{kFadeNone};
std::atomic<i32> g_fadeAlpha{0};
std::atomic<i32> g_fadeStamp{0};
u16 g_lightColors[kLightCells];

namespace {

void ClearGrids() {
    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    std::memset(g_lightColors, 0, sizeof g_lightColors);
}

// Per channel, d + (((s - d + 64) * a) >> 8) - (a >> 2) equals
// (d * (256 - a) + (s + 64) * a - 256 * (a >> 2)) >> 8: the sum stays within
// 0..32512, so it is one 16-bit multiply and one add per channel, with the
// constant part worked out once per cell. With a = 0 every channel keeps its
// value, so such cells are skipped.
inline u16 ChannelTerm(i32 s, i32 a) {
    return static_cast<u16>((s + 64) * a - 256 * (a >> 2));
}

struct CellTerms {
    __m128i weight;  // 256 - a
    __m128i red, green, blue;
};

template <bool k555>
inline CellTerms MakeTerms(u16 colour, i32 a) {
    const i32 sr = k555 ? (colour >> 10) & 0x1F : colour >> 11;
    const i32 sg = k555 ? (colour >> 5) & 0x1F : (colour >> 5) & 0x3F;
    const i32 sb = colour & 0x1F;
    return {_mm_set1_epi16(static_cast<i16>(256 - a)),
            _mm_set1_epi16(static_cast<i16>(ChannelTerm(sr, a))),
            _mm_set1_epi16(static_cast<i16>(ChannelTerm(sg, a))),
            _mm_set1_epi16(static_cast<i16>(ChannelTerm(sb, a)))};
}

template <bool k555>
inline __m128i BlendRow(__m128i p, const CellTerms& t) {
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i greenIn = _mm_set1_epi16(k555 ? 0x1F : 0x3F);
    const __m128i redOut = _mm_set1_epi16(static_cast<i16>(k555 ? 0x7C00 : 0xF800));
    const __m128i greenOut = _mm_set1_epi16(k555 ? 0x03E0 : 0x07E0);

    __m128i r = _mm_srli_epi16(p, k555 ? 10 : 11);
    if constexpr (k555) r = _mm_and_si128(r, five);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), greenIn);
    const __m128i b = _mm_and_si128(p, five);

    r = _mm_add_epi16(_mm_mullo_epi16(r, t.weight), t.red);
    __m128i gx = _mm_add_epi16(_mm_mullo_epi16(g, t.weight), t.green);
    __m128i bx = _mm_add_epi16(_mm_mullo_epi16(b, t.weight), t.blue);

    // (x >> 8) << pos, with the bits below the channel masked off.
    r = _mm_and_si128(_mm_slli_epi16(r, k555 ? 2 : 3), redOut);
    gx = _mm_and_si128(_mm_srli_epi16(gx, 3), greenOut);
    bx = _mm_srli_epi16(bx, 8);
    return _mm_or_si128(_mm_or_si128(r, gx), bx);
}

// Toward black (every fade) the constant is the same for the three channels,
// K = 64 * (a & 3), a multiple of 8, and red and green can be worked on in
// place: with R the red bits where they stand (d * 2048 in RGB565),
// mulhi(R, (256 - a) << 8) is 8 * d * (256 - a), so 8 * (d * (256 - a) + K)
// has the new red in bits 11..15; for green (d * 32) the same product is
// floor(d * (256 - a) / 8), and adding K / 8 keeps it exact, the new green
// landing in bits 5..10. Needs a >= 1, so (256 - a) << 8 fits 16 bits.
struct BlackTerms {
    __m128i weight, weightHigh;  // 256 - a, (256 - a) << 8
    __m128i red, green, blue;    // K * 8 (RGB555: K * 4), K / 8, K
};

template <bool k555>
inline BlackTerms MakeBlackTerms(i32 a) {
    const i32 k = 64 * (a & 3);
    return {_mm_set1_epi16(static_cast<i16>(256 - a)),
            _mm_set1_epi16(static_cast<i16>((256 - a) << 8)),
            _mm_set1_epi16(static_cast<i16>(k555 ? k * 4 : k * 8)),
            _mm_set1_epi16(static_cast<i16>(k / 8)), _mm_set1_epi16(static_cast<i16>(k))};
}

template <bool k555>
inline __m128i BlendRowBlack(__m128i p, const BlackTerms& t) {
    const __m128i redMask = _mm_set1_epi16(static_cast<i16>(k555 ? 0x7C00 : 0xF800));
    const __m128i greenMask = _mm_set1_epi16(k555 ? 0x03E0 : 0x07E0);
    const __m128i blueMask = _mm_set1_epi16(0x1F);

    __m128i r = _mm_mulhi_epu16(_mm_and_si128(p, redMask), t.weightHigh);
    r = _mm_and_si128(_mm_add_epi16(r, t.red), redMask);
    __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, greenMask), t.weightHigh);
    g = _mm_and_si128(_mm_add_epi16(g, t.green), greenMask);
    __m128i b = _mm_mullo_epi16(_mm_and_si128(p, blueMask), t.weight);
    b = _mm_srli_epi16(_mm_add_epi16(b, t.blue), 8);
    return _mm_or_si128(_mm_or_si128(r, g), b);
}

template <bool k555, typename Terms, __m128i (*Row)(__m128i, const Terms&)>
inline void BlendCell(u16* cell, const Terms& terms, i32 pitch) {
    for (int y = 0; y < kCellHeight; ++y) {
        __m128i* q = reinterpret_cast<__m128i*>(cell + y * pitch);
        _mm_storeu_si128(q, Row(_mm_loadu_si128(q), terms));
    }
}

#if defined(__x86_64__)
// The toward-black rows 16 pixels at a time, for processors with AVX2 (the
// same arithmetic as BlendRowBlack); only called once the processor was
// found to have it.
VELMORA_AVX2_BEGIN
template <bool k555>
void BlendBlackRowsAvx2(u16* row, i32 pitch, i32 a) {
    const i32 k = 64 * (a & 3);
    const __m256i weight = _mm256_set1_epi16(static_cast<i16>(256 - a));
    const __m256i weightHigh = _mm256_set1_epi16(static_cast<i16>((256 - a) << 8));
    const __m256i red = _mm256_set1_epi16(static_cast<i16>(k555 ? k * 4 : k * 8));
    const __m256i green = _mm256_set1_epi16(static_cast<i16>(k / 8));
    const __m256i blue = _mm256_set1_epi16(static_cast<i16>(k));
    const __m256i redMask = _mm256_set1_epi16(static_cast<i16>(k555 ? 0x7C00 : 0xF800));
    const __m256i greenMask = _mm256_set1_epi16(k555 ? 0x03E0 : 0x07E0);
    const __m256i blueMask = _mm256_set1_epi16(0x1F);
    for (int y = 0; y < kCellHeight; ++y) {
        __m256i* q = reinterpret_cast<__m256i*>(row + y * pitch);
        for (int i = 0; i < kLightColumns / 2; ++i) {
            const __m256i p = _mm256_loadu_si256(q + i);
            __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, redMask), weightHigh);
            r = _mm256_and_si256(_mm256_add_epi16(r, red), redMask);
            __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, greenMask), weightHigh);
            g = _mm256_and_si256(_mm256_add_epi16(g, green), greenMask);
            __m256i b = _mm256_mullo_epi16(_mm256_and_si256(p, blueMask), weight);
            b = _mm256_srli_epi16(_mm256_add_epi16(b, blue), 8);
            _mm256_storeu_si256(q + i, _mm256_or_si256(_mm256_or_si256(r, g), b));
        }
    }
}
VELMORA_AVX2_END
#endif

// Four pixel rows of a whole cell row blended toward black with `alpha`.
template <bool k555>
void BlendBlackRows(u16* row, i32 pitch, i32 alpha) {
#if defined(__x86_64__)
    if (simd::UseAvx2()) {
        BlendBlackRowsAvx2<k555>(row, pitch, alpha);
        return;
    }
#endif
    const BlackTerms unlit = MakeBlackTerms<k555>(alpha);
    for (int y = 0; y < kCellHeight; ++y) {
        __m128i* q = reinterpret_cast<__m128i*>(row + y * pitch);
        for (int i = 0; i < kLightColumns; ++i)
            _mm_storeu_si128(q + i, BlendRowBlack<k555>(_mm_loadu_si128(q + i), unlit));
    }
}

// True when every cell of a cell row has level 0 and colour 0, as in every
// fade: the row is then blended as four plain pixel rows.
inline bool RowIsUnlitBlack(const u8* levels, const u16* colours) {
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < kLightColumns; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i)));
    for (int i = 0; i < kLightColumns; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

template <bool k555>
i32 BlendCells(u16* dst, u16 alpha, u16 key, i32 count, i32 pitch) {
    if (count > kLightCells || alpha > 255) {
        ClearGrids();
        return -1;
    }
    const i32 maxLevel = alpha / g_lightStep;
    i32 lastA = -1;
    u16 lastColour = 0;
    CellTerms terms{};
    BlackTerms black{};
    for (i32 rowStart = 0; rowStart < count; rowStart += kLightColumns) {
        u16* row = dst + (rowStart / kLightColumns) * kCellHeight * pitch;
        const i32 rowEnd = count - rowStart < kLightColumns ? count : rowStart + kLightColumns;
        if (rowEnd - rowStart == kLightColumns &&
            RowIsUnlitBlack(g_lightLevels + rowStart, g_lightColors + rowStart)) {
            if (alpha == 0 || key == 0) continue;
            BlendBlackRows<k555>(row, pitch, alpha);
            continue;
        }
        for (i32 i = rowStart; i < rowEnd; ++i) {
            const i32 level = g_lightLevels[i];
            if (level > maxLevel) continue;
            const u16 colour = g_lightColors[i];
            if (colour == key) continue;
            const i32 a = alpha - level * g_lightStep;
            if (a == 0) continue;
            if (a != lastA || colour != lastColour) {
                if (colour == 0) {
                    black = MakeBlackTerms<k555>(a);
                } else {
                    terms = MakeTerms<k555>(colour, a);
                }
                lastA = a;
                lastColour = colour;
            }
            u16* cell = row + (i - rowStart) * kCellWidth;
            if (colour == 0) {
                BlendCell<k555, BlackTerms, BlendRowBlack<k555>>(cell, black, pitch);
            } else {
                BlendCell<k555, CellTerms, BlendRow<k555>>(cell, terms, pitch);
            }
        }
    }
    ClearGrids();
    return 0;
}

// Stores alpha, then mode, in the order readers rely on.
void Publish(i32 alpha, i32 mode) {
    g_fadeAlpha.store(alpha, std::memory_order_relaxed);
    g_fadeMode.store(mode, std::memory_order_release);
}

// The alpha after this frame's step: moved by `delta` when the last step is
// more than 4 ms old (the stamp then moves to now). The caller stores it,
// limited to 0..255, so no other value is ever seen in g_fadeAlpha.
i32 StepAlpha(i32 alpha, i32 delta, i32 now) {
    if (!FadeStepDue(g_fadeStamp.load(std::memory_order_relaxed), now)) return alpha;
    g_fadeStamp.store(now, std::memory_order_relaxed);
    return alpha + delta;
}

void StoreAlpha(i32 alpha) {
    g_fadeAlpha.store(alpha, std::memory_order_relaxed);
}

void BlendFade(i32 alpha) {
    BlendScreenCells(static_cast<u16>(alpha), 0xFFFF, kLightCells);
}

// Blend at the current alpha, then step the fade from black by 20.
void FromBlackAfterBlend(i32 alpha, i32 now) {
    BlendFade(alpha);
    alpha = StepAlpha(alpha, -20, now);
    if (alpha < 1) {
        Publish(0, kFadeNone);
    } else {
        StoreAlpha(alpha);
    }
}

}  // namespace

i32 BlendCells565(u16* dst, u16 alpha, u16 key, i32 count, i32 pitch) {
    return BlendCells<false>(dst, alpha, key, count, pitch);
}
i32 BlendCells555(u16* dst, u16 alpha, u16 key, i32 count, i32 pitch) {
    return BlendCells<true>(dst, alpha, key, count, pitch);
}

i32 BlendScreenCells(u16 alpha, u16 key, i32 count) {
    if (g_workPixels == nullptr) {
        ClearGrids();
        return -1;
    }
    const i32 pitch = g_workPitch / 2;
    return IsRgb555(g_colorDepth) ? BlendCells555(g_workPixels, alpha, key, count, pitch)
                                  : BlendCells565(g_workPixels, alpha, key, count, pitch);
}

void SetFade(i32 alpha, i32 mode) {
    Publish(alpha, mode);
}

bool FadeStepDue(i32 stamp, i32 now) {
    return ClockPassed(now, stamp, kFadeStepMs);
}

void WorldFadeFrame(i32 now) {
    const i32 mode = g_fadeMode.load(std::memory_order_acquire);
    i32 alpha = g_fadeAlpha.load(std::memory_order_relaxed);
    if (mode == kFadeToBlack) {
        BlendFade(alpha);
        alpha = StepAlpha(alpha, 20, now);
        if (alpha > 255) {
            Publish(255, kFadeToBlack);
        } else {
            StoreAlpha(alpha);
        }
    } else if (mode == kFadeFromBlack) {
        FromBlackAfterBlend(alpha, now);
    }
}

bool ScreenFadeFrame(i32 now) {
    const i32 mode = g_fadeMode.load(std::memory_order_acquire);
    i32 alpha = g_fadeAlpha.load(std::memory_order_relaxed);
    if (mode == kFadeToBlack) {
        alpha = StepAlpha(alpha, 20, now);
        if (alpha > 255) {
            Publish(255, kFadeNone);
            return true;
        }
        StoreAlpha(alpha);
        BlendFade(alpha);
    } else if (mode == kFadeFromBlack) {
        alpha = StepAlpha(alpha, -20, now);
        if (alpha < 1) {
            alpha = 0;
            Publish(0, kFadeNone);
        } else {
            StoreAlpha(alpha);
        }
        BlendFade(alpha);
    }
    return false;
}

LoadingFade LoadingFadeFrame(i32 now) {
    const i32 mode = g_fadeMode.load(std::memory_order_acquire);
    i32 alpha = g_fadeAlpha.load(std::memory_order_relaxed);
    if (mode == kFadeToBlack) {
        BlendFade(alpha);
        alpha = StepAlpha(alpha, 10, now);
        if (alpha > 255) {
            Publish(255, kFadeLoadingEnded);
            return LoadingFade::kEnded;
        }
        StoreAlpha(alpha);
        return LoadingFade::kFading;
    }
    if (mode == kFadeFromBlack) {
        FromBlackAfterBlend(alpha, now);
        return LoadingFade::kFading;
    }
    return LoadingFade::kIdle;
}
