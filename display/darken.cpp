#include "display/darken.h"

#include <emmintrin.h>
#include <immintrin.h>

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

template <bool k555, int... k>
constexpr std::array<RunFn, 32> MakeRunTable(std::integer_sequence<int, k...>) {
    return {nullptr, &ScaleRun<k555, k + 1>...};
}

constexpr std::array<RunFn, 32> kRuns565 =
    MakeRunTable<false>(std::make_integer_sequence<int, 31>{});
constexpr std::array<RunFn, 32> kRuns555 =
    MakeRunTable<true>(std::make_integer_sequence<int, 31>{});

// The cells of one cell row that scale outside long runs, each with the masks
// of its own entry: `cols` lists `n` columns, all with an entry other than 0.
// No branch depends on the entries, so rows of mixed levels cost no misses.
using ListFn = void (*)(u16* row, const u8* cols, int n, const u8* entries, i32 pitch);

template <bool k555>
void ScaleListed(u16* row, const u8* cols, int n, const u8* entries, i32 pitch) {
    const ScaleTable& table = k555 ? kScale555 : kScale565;
    for (int i = 0; i < n; ++i) {
        const int c = cols[i];
        ScaleCell<k555>(row + c * kCellWidth, LoadMasks(table, entries[c]), pitch);
    }
}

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

// A listed cell two pixel rows per vector: the masks of its entry in both
// halves, rows y and y + 1 in the low and high half.
template <bool k555>
void ScaleListed(u16* row, const u8* cols, int n, const u8* entries, i32 pitch) {
    const ScaleTable& table = k555 ? kScale555 : kScale565;
    for (int i = 0; i < n; ++i) {
        const int c = cols[i];
        const __m128i* t = reinterpret_cast<const __m128i*>(table.lanes[entries[c]]);
        const __m256i m1 = _mm256_broadcastsi128_si256(_mm_load_si128(t));
        const __m256i m2 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 1));
        const __m256i m3 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 2));
        const __m256i m4 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 3));
        const __m256i m5 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 4));
        u16* cell = row + c * kCellWidth;
        for (int y = 0; y < kCellHeight; y += 2) {
            __m128i* a = reinterpret_cast<__m128i*>(cell + y * pitch);
            __m128i* b = reinterpret_cast<__m128i*>(cell + (y + 1) * pitch);
            const __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(a)),
                                                      _mm_loadu_si128(b), 1);
            __m256i o = _mm256_and_si256(_mm256_srli_epi16(p, 1), m1);
            o = _mm256_add_epi16(o, _mm256_and_si256(_mm256_srli_epi16(p, 2), m2));
            o = _mm256_add_epi16(o, _mm256_and_si256(_mm256_srli_epi16(p, 3), m3));
            o = _mm256_add_epi16(o, _mm256_and_si256(_mm256_srli_epi16(p, 4), m4));
            if constexpr (!k555)
                o = _mm256_add_epi16(o, _mm256_and_si256(_mm256_srli_epi16(p, 5), m5));
            _mm_storeu_si128(a, _mm256_castsi256_si128(o));
            _mm_storeu_si128(b, _mm256_extracti128_si256(o, 1));
        }
    }
}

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

// A cell row as a bit mask, bit c for column c, with room for a bound at
// bit 80.
using RowBits = unsigned __int128;

inline int LowestBit(RowBits x) {
    const u64 lo = static_cast<u64>(x);
    return lo != 0 ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<u64>(x >> 64));
}

// For each byte value, the positions of its set bits packed into bytes from
// the lowest, and how many there are.
struct BitLists {
    u64 positions[256];
    u8 count[256];
};

constexpr BitLists MakeBitLists() {
    BitLists t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b)) t.positions[v] |= static_cast<u64>(b) << (8 * n++);
        t.count[v] = static_cast<u8>(n);
    }
    return t;
}

constexpr BitLists kBitLists = MakeBitLists();

// The columns of the set bits of `bits` (bits 0..79) in increasing order, 8
// columns at a time without a branch; `cols` has room for 8 bytes past the
// last. Returns how many.
inline int ListColumns(RowBits bits, u8* cols) {
    int n = 0;
    for (int b = 0; b < kLightColumns / 8; ++b) {
        const unsigned byte = static_cast<unsigned>(bits >> (8 * b)) & 0xFF;
        const u64 at = kBitLists.positions[byte] + 0x0101010101010101ull * static_cast<u64>(8 * b);
        std::memcpy(cols + n, &at, sizeof at);
        n += kBitLists.count[byte];
    }
    return n;
}

// A run of equal entries this long or longer goes to the routine of its k;
// shorter ones are scaled cell by cell from the table.
constexpr int kLongRun = 3;
static_assert(kLongRun >= 2, "the column mask of the long runs needs runs of 2 or more");

struct Routines {
    const std::array<RunFn, 32>& runs;
    ListFn listed;
};

// Each cell row is cut into runs of cells with the same entry. Runs at full
// light are skipped; long runs go to the routine of their k; every other
// scaling cell joins a list that is scaled cell by cell with its own masks.
// The runs are found from bit masks of the row, so a row of many short runs
// costs no more branches than a row of one.
template <bool k555>
void DarkenCells(u16* dst, i32 pitch, const Routines& with) {
    alignas(16) u8 entries[kLightColumns] = {};
    u8 cols[kLightColumns + 8];
    for (int r = 0; r < kLightRows; ++r) {
        u16* row = dst + r * kCellHeight * pitch;
        const u8* levels = g_lightLevels + r * kLightColumns;
        u64 changeLo = 0, scaleLo = 0;
        u64 changeHi = 0, scaleHi = 0;
        __m128i before = _mm_setzero_si128();
        for (int i = 0; i < kLightColumns; i += 16) {
            const __m128i e =
                LevelEntries(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i)));
            _mm_store_si128(reinterpret_cast<__m128i*>(entries + i), e);
            // Each entry beside the one a column to its left.
            const __m128i left = _mm_or_si128(_mm_slli_si128(e, 1), _mm_srli_si128(before, 15));
            before = e;
            const u64 change = ~_mm_movemask_epi8(_mm_cmpeq_epi8(e, left)) & 0xFFFFu;
            const u64 scale = ~_mm_movemask_epi8(_mm_cmpeq_epi8(e, _mm_setzero_si128())) & 0xFFFFu;
            if (i < 64) {
                changeLo |= change << i;
                scaleLo |= scale << i;
            } else {
                changeHi |= change << (i - 64);
                scaleHi |= scale << (i - 64);
            }
        }
        // Bit c of `change` starts a run; column 0 always does, and bit 80
        // bounds the last run.
        const RowBits change =
            (static_cast<RowBits>(changeHi | 1u << (kLightColumns - 64)) << 64) | changeLo | 1u;
        const RowBits scale = (static_cast<RowBits>(scaleHi) << 64) | scaleLo;
        // Starts of scaling runs with no other start in the next kLongRun - 1
        // columns.
        RowBits longStarts = change & scale;
        for (int j = 1; j < kLongRun; ++j) longStarts &= ~(change >> j);
        // The columns of the long runs: adding a bit just after each long
        // start to the continuation bits (~change) carries up to the run's
        // end; the bits the sum changed, one lower, are the run's columns.
        // Every long run is at least 2 columns, so the carries never meet.
        const RowBits continues = ~change;
        const RowBits inLong = ((continues + (longStarts << 1)) ^ continues) >> 1;
        while (longStarts != 0) {
            const int c = LowestBit(longStarts);
            longStarts &= longStarts - 1;
            const int end = c + 1 + LowestBit(change >> (c + 1));
            with.runs[entries[c]](row + c * kCellWidth, end - c, pitch);
        }
        const RowBits listed = scale & ~inLong;
        if (listed != 0) with.listed(row, cols, ListColumns(listed, cols), entries, pitch);
    }
    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
}

template <bool k555>
void DarkenCells(u16* dst, i32 pitch) {
#if defined(__x86_64__)
    if (simd::UseAvx2()) {
        DarkenCells<k555>(dst, pitch,
                          {k555 ? darken_avx2::kRuns555 : darken_avx2::kRuns565,
                           &darken_avx2::ScaleListed<k555>});
        return;
    }
#endif
    DarkenCells<k555>(dst, pitch, {k555 ? kRuns555 : kRuns565, &ScaleListed<k555>});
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
    if (IsRgb555(g_colorDepth)) {
        DarkenScreen555();
    } else {
        DarkenScreen565();
    }
}
