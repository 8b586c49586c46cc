#include "display/darken.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

#include <array>
#include <cstring>
#include <utility>

#include "core/editcfg.h"
#include "display/display_setup.h"
#include "display/simd.h"

u8 g_lightLevels[kLightCells];

namespace {

// What stays of each channel after a shift by 1..5: the bits that would spill
// into the neighbouring channel are masked off.
constexpr u16 kMask565[5] = {0x7BEF, 0x39E7, 0x18E3, 0x0861, 0x0020};
constexpr u16 kMask555[5] = {0x3DEF, 0x1CE7, 0x0C63, 0x0421, 0x0000};

// For each k in 0..31, six masks in all eight lanes: the masks of the shifts
// 1..5, each zero where k's bit for that shift is clear (bit 4 is the shift by
// 1, bit 0 the shift by 5), and a keep mask, all ones for k 0, which stands
// for every k that leaves the cell alone.
struct alignas(16) ScaleTable {
    u16 lanes[32][6][8];
};

constexpr ScaleTable MakeScaleTable(const u16 (&masks)[5]) {
    ScaleTable t{};
    for (int k = 0; k < 32; ++k) {
        for (int s = 1; s <= 5; ++s) {
            const u16 m = ((k >> (5 - s)) & 1) ? masks[s - 1] : 0;
            for (int lane = 0; lane < 8; ++lane) t.lanes[k][s - 1][lane] = m;
        }
        for (int lane = 0; lane < 8; ++lane) t.lanes[k][5][lane] = k == 0 ? 0xFFFF : 0;
    }
    return t;
}

constexpr ScaleTable kScale565 = MakeScaleTable(kMask565);
constexpr ScaleTable kScale555 = MakeScaleTable(kMask555);

// The table entry of each light level: its k when k scales, else 0 (keep).
constexpr std::array<u8, 256> MakeLevelEntries() {
    std::array<u8, 256> e{};
    for (int level = 0; level < 256; ++level) {
        const u8 k = DarkenFactor(static_cast<u8>(level));
        e[level] = (k >= 1 && k <= 31) ? k : 0;
    }
    return e;
}

constexpr std::array<u8, 256> kLevelEntry = MakeLevelEntries();

struct CellMasks {
    __m128i m1, m2, m3, m4, m5, keep;
};

inline CellMasks LoadMasks(const ScaleTable& t, int entry) {
    const __m128i* p = reinterpret_cast<const __m128i*>(t.lanes[entry]);
    return {_mm_load_si128(p),     _mm_load_si128(p + 1), _mm_load_si128(p + 2),
            _mm_load_si128(p + 3), _mm_load_si128(p + 4), _mm_load_si128(p + 5)};
}

// Eight pixels scaled by the cell's k. Every term keeps each channel below its
// input value, so the sum never carries into the next channel.
template <bool k555>
inline __m128i ScaleRow(__m128i p, const CellMasks& m) {
    __m128i o = _mm_and_si128(p, m.keep);
    o = _mm_add_epi16(o, _mm_and_si128(_mm_srli_epi16(p, 1), m.m1));
    o = _mm_add_epi16(o, _mm_and_si128(_mm_srli_epi16(p, 2), m.m2));
    o = _mm_add_epi16(o, _mm_and_si128(_mm_srli_epi16(p, 3), m.m3));
    o = _mm_add_epi16(o, _mm_and_si128(_mm_srli_epi16(p, 4), m.m4));
    if constexpr (!k555) o = _mm_add_epi16(o, _mm_and_si128(_mm_srli_epi16(p, 5), m.m5));
    return o;
}

template <bool k555>
inline void ScaleCell(u16* cell, const CellMasks& m, i32 pitch) {
    for (int y = 0; y < kCellHeight; ++y) {
        __m128i* q = reinterpret_cast<__m128i*>(cell + y * pitch);
        _mm_storeu_si128(q, ScaleRow<k555>(_mm_loadu_si128(q), m));
    }
}

template <bool k555>
void ScaleOneCell(u16* cell, i32 k, i32 pitch) {
    if (k < 1 || k > 31) return;
    ScaleCell<k555>(cell, LoadMasks(k555 ? kScale555 : kScale565, k), pitch);
}

// One routine per k: only the terms of k's set bits, over a run of `cells`
// neighbouring cells of one cell row.
template <bool k555, int s>
inline __m128i Term(__m128i p) {
    constexpr u16 mask = (k555 ? kMask555 : kMask565)[s - 1];
    return _mm_and_si128(_mm_srli_epi16(p, s), _mm_set1_epi16(static_cast<i16>(mask)));
}

template <bool k555, int k>
void ScaleRun(u16* first, i32 cells, i32 pitch) {
    for (int y = 0; y < kCellHeight; ++y) {
        __m128i* q = reinterpret_cast<__m128i*>(first + y * pitch);
        for (i32 i = 0; i < cells; ++i) {
            const __m128i p = _mm_loadu_si128(q + i);
            __m128i o = _mm_setzero_si128();
            if constexpr ((k & 16) != 0) o = _mm_add_epi16(o, Term<k555, 1>(p));
            if constexpr ((k & 8) != 0) o = _mm_add_epi16(o, Term<k555, 2>(p));
            if constexpr ((k & 4) != 0) o = _mm_add_epi16(o, Term<k555, 3>(p));
            if constexpr ((k & 2) != 0) o = _mm_add_epi16(o, Term<k555, 4>(p));
            if constexpr ((k & 1) != 0 && !k555) o = _mm_add_epi16(o, Term<k555, 5>(p));
            _mm_storeu_si128(q + i, o);
        }
    }
}

using RunFn = void (*)(u16*, i32, i32);
constexpr int kShortRun = 4;

template <bool k555, int... k>
constexpr std::array<RunFn, 32> MakeRunTable(std::integer_sequence<int, k...>) {
    return {nullptr, &ScaleRun<k555, k + 1>...};
}

constexpr std::array<RunFn, 32> kRuns565 =
    MakeRunTable<false>(std::make_integer_sequence<int, 31>{});
constexpr std::array<RunFn, 32> kRuns555 =
    MakeRunTable<true>(std::make_integer_sequence<int, 31>{});

}  // namespace

#if defined(__x86_64__)
// The same routines 16 pixels (two cells) at a time, for processors with
// AVX2; only called once the processor was found to have it.
VELMORA_AVX2_BEGIN
namespace darken_avx2 {

template <bool k555, int s>
inline __m256i Term(__m256i p) {
    constexpr u16 mask = (k555 ? kMask555 : kMask565)[s - 1];
    return _mm256_and_si256(_mm256_srli_epi16(p, s), _mm256_set1_epi16(static_cast<i16>(mask)));
}

template <bool k555, int k>
inline __m256i Scale(__m256i p) {
    __m256i o = _mm256_setzero_si256();
    if constexpr ((k & 16) != 0) o = _mm256_add_epi16(o, Term<k555, 1>(p));
    if constexpr ((k & 8) != 0) o = _mm256_add_epi16(o, Term<k555, 2>(p));
    if constexpr ((k & 4) != 0) o = _mm256_add_epi16(o, Term<k555, 3>(p));
    if constexpr ((k & 2) != 0) o = _mm256_add_epi16(o, Term<k555, 4>(p));
    if constexpr ((k & 1) != 0 && !k555) o = _mm256_add_epi16(o, Term<k555, 5>(p));
    return o;
}

template <bool k555, int k>
void ScaleRun(u16* first, i32 cells, i32 pitch) {
    for (int y = 0; y < kCellHeight; ++y) {
        u16* q = first + y * pitch;
        i32 i = 0;
        for (; i + 2 <= cells; i += 2) {
            __m256i* v = reinterpret_cast<__m256i*>(q + i * kCellWidth);
            _mm256_storeu_si256(v, Scale<k555, k>(_mm256_loadu_si256(v)));
        }
        if (i < cells) {
            // The odd last cell: the same terms in the low half only.
            __m128i* v = reinterpret_cast<__m128i*>(q + i * kCellWidth);
            const __m256i p = _mm256_castsi128_si256(_mm_loadu_si128(v));
            _mm_storeu_si128(v, _mm256_castsi256_si128(Scale<k555, k>(p)));
        }
    }
}

template <bool k555, int... k>
constexpr std::array<RunFn, 32> MakeRunTable(std::integer_sequence<int, k...>) {
    return {nullptr, &ScaleRun<k555, k + 1>...};
}

constexpr std::array<RunFn, 32> kRuns565 =
    MakeRunTable<false>(std::make_integer_sequence<int, 31>{});
constexpr std::array<RunFn, 32> kRuns555 =
    MakeRunTable<true>(std::make_integer_sequence<int, 31>{});

}  // namespace darken_avx2
VELMORA_AVX2_END
#endif

namespace {

// The table entry of 16 levels at once: k = 32 - ((180 - 16 L) >> 3) is
// 10 + 2 L in 8 bits, kept where it lies in 1..31 and 0 (keep) elsewhere.
inline __m128i LevelEntries(__m128i levels) {
    const __m128i k = _mm_add_epi8(_mm_add_epi8(levels, levels), _mm_set1_epi8(10));
    const __m128i inRange = _mm_andnot_si128(_mm_cmpeq_epi8(k, _mm_setzero_si128()),
                                             _mm_cmpeq_epi8(_mm_min_epu8(k, _mm_set1_epi8(31)), k));
    return _mm_and_si128(k, inRange);
}

constexpr bool EntriesAgree() {
    static_assert(g_darkness == 180 && g_lightStep == 16, "LevelEntries assumes these");
    for (int level = 0; level < 256; ++level) {
        const int k = (10 + 2 * level) & 0xFF;
        if ((k >= 1 && k <= 31 ? k : 0) != kLevelEntry[level]) return false;
    }
    return true;
}
static_assert(EntriesAgree());

// The first cell from `c` on whose entry differs from cell c's, found 16
// cells at a time; `entries` has 16 readable bytes past the row's 80.
inline int RunEnd(const u8* entries, int c) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(entries[c]));
    int end = c + 1;
    while (end < kLightColumns) {
        const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + end));
        const unsigned differ = ~_mm_movemask_epi8(_mm_cmpeq_epi8(got, v)) & 0xFFFFu;
        if (differ != 0) return std::min(end + __builtin_ctz(differ), kLightColumns);
        end += 16;
    }
    return kLightColumns;
}

// Each cell row is cut into runs of cells with the same k; a run at full
// light is skipped, any other goes to the routine of its k (`runs`), or, when
// it is short, takes the masks from the table instead of jumping to a routine.
template <bool k555>
void DarkenCells(u16* dst, i32 pitch, const std::array<RunFn, 32>& runs) {
    const ScaleTable& table = k555 ? kScale555 : kScale565;
    alignas(16) u8 entries[kLightColumns + 16] = {};
    for (int r = 0; r < kLightRows; ++r) {
        u16* row = dst + r * kCellHeight * pitch;
        const u8* levels = g_lightLevels + r * kLightColumns;
        for (int i = 0; i < kLightColumns; i += 16)
            _mm_store_si128(
                reinterpret_cast<__m128i*>(entries + i),
                LevelEntries(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i))));
        int c = 0;
        while (c < kLightColumns) {
            const int entry = entries[c];
            const int end = RunEnd(entries, c);
            if (entry != 0) {
                if (end - c >= kShortRun) {
                    runs[entry](row + c * kCellWidth, end - c, pitch);
                } else {
                    const CellMasks m = LoadMasks(table, entry);
                    for (int i = c; i < end; ++i) ScaleCell<k555>(row + i * kCellWidth, m, pitch);
                }
            }
            c = end;
        }
    }
    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
}

template <bool k555>
void DarkenCells(u16* dst, i32 pitch) {
#if defined(__x86_64__)
    if (simd::UseAvx2()) {
        DarkenCells<k555>(dst, pitch, k555 ? darken_avx2::kRuns555 : darken_avx2::kRuns565);
        return;
    }
#endif
    DarkenCells<k555>(dst, pitch, k555 ? kRuns555 : kRuns565);
}

template <bool k555>
void DarkenWork() {
    if (g_workPixels == nullptr) {
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        return;
    }
    DarkenCells<k555>(g_workPixels, g_workPitch / 2);
}

}  // namespace

void ScaleCellRgb565(u16* cell, i32 k, i32 pitch) {
    ScaleOneCell<false>(cell, k, pitch);
}
void ScaleCellRgb555(u16* cell, i32 k, i32 pitch) {
    ScaleOneCell<true>(cell, k, pitch);
}

void DarkenScreen565(u16* dst, i32 pitch) {
    DarkenCells<false>(dst, pitch);
}
void DarkenScreen555(u16* dst, i32 pitch) {
    DarkenCells<true>(dst, pitch);
}
void DarkenScreen565() {
    DarkenWork<false>();
}
void DarkenScreen555() {
    DarkenWork<true>();
}

void RunDarkeningPass(u8 lightMode) {
    if (lightMode != 1) return;
    if (app::IsRgb555(g_colorDepth)) {
        DarkenScreen555();
    } else {
        DarkenScreen565();
    }
}
