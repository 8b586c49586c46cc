// Span operations of the renderer: what an opaque run of n source pixels does
// to n destination pixels. The 50 % forms follow the two-pixel rule exactly:
// pixel pairs from the start of the span as 32-bit words, then an odd last
// pixel alone with the 16-bit mask. All wide accesses are unaligned-safe loads
// and stores, never casts.
#pragma once
#include <cstdint>
#include <cstring>

#include "display/simd.h"
#include "platform/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blit {

inline u32 Load32(const u16* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(u16* p, u32 v) {
    std::memcpy(p, &v, 4);
}
inline u64 Load64(const u16* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store64(u16* p, u64 v) {
    std::memcpy(p, &v, 8);
}

#if defined(__SSE2__)
inline __m128i Get8(const u16* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Put8(u16* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Get4(const u16* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void Put4(u16* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
#endif

// Pixels from p to the next multiple of `bytes` bytes (0 when p is on one).
template <int bytes>
inline i32 ToBoundary(const u16* p) {
    return static_cast<i32>(
        ((bytes - (reinterpret_cast<uintptr_t>(p) & (bytes - 1))) & (bytes - 1)) >> 1);
}

// d = s for n pixels; d and s do not overlap. Short runs are two wide
// copies that may overlap each other; longer ones store whole aligned blocks
// between an unaligned first and last block, so no store in the middle
// crosses a cache line.
inline void CopySpan(u16* d, const u16* s, i32 n) {
#if defined(__SSE2__)
    if (n > 16) {
        Put8(d, Get8(s));
        const i32 head = ToBoundary<16>(d);
        for (i32 i = head == 0 ? 8 : head; i + 8 < n; i += 8)
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i), Get8(s + i));
        Put8(d + n - 8, Get8(s + n - 8));
        return;
    }
    if (n >= 8) {
        const __m128i a = Get8(s), b = Get8(s + n - 8);
        Put8(d, a);
        Put8(d + n - 8, b);
        return;
    }
#endif
    if (n >= 4) {
        u64 a = Load64(s), b = Load64(s + n - 4);
        Store64(d, a);
        Store64(d + n - 4, b);
    } else if (n >= 2) {
        u32 a = Load32(s), b = Load32(s + n - 2);
        Store32(d, a);
        Store32(d + n - 2, b);
    } else if (n == 1) {
        d[0] = s[0];
    }
}

// d = ((d & m) >> 1) + ((s & m) >> 1).
struct HalfOp {
    explicit HalfOp(u32 mask32, u16 mask16) : m32(mask32), m16(mask16) {}
    void operator()(u16* d, const u16* s, i32 n) const {
        i32 i = 0;
#if defined(__SSE2__)
        const __m128i m = _mm_set1_epi32(static_cast<int>(m32));
        for (; i + 8 <= n; i += 8) {
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i r = _mm_add_epi32(_mm_srli_epi32(_mm_and_si128(dv, m), 1),
                                      _mm_srli_epi32(_mm_and_si128(sv, m), 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
        }
        if (i + 4 <= n) {
            __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
            __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
            __m128i r = _mm_add_epi32(_mm_srli_epi32(_mm_and_si128(dv, m), 1),
                                      _mm_srli_epi32(_mm_and_si128(sv, m), 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), r);
            i += 4;
        }
#endif
        for (; i + 2 <= n; i += 2)
            Store32(d + i, ((Load32(d + i) & m32) >> 1) + ((Load32(s + i) & m32) >> 1));
        if (i < n) d[i] = static_cast<u16>(((d[i] & m16) >> 1) + ((s[i] & m16) >> 1));
    }
    u32 m32;
    u16 m16;
};

// d = c + ((s & m) >> 1), c being the colour's half; d is not read.
struct TintOp {
    TintOp(u32 mask32, u16 mask16, u16 colour)
        : m32(mask32),
          m16(mask16),
          c32(((colour * 0x10001u) & mask32) >> 1),
          c16(static_cast<u16>((colour & mask16) >> 1)) {}
    void operator()(u16* d, const u16* s, i32 n) const {
        i32 i = 0;
#if defined(__SSE2__)
        const __m128i m = _mm_set1_epi32(static_cast<int>(m32));
        const __m128i c = _mm_set1_epi32(static_cast<int>(c32));
        for (; i + 8 <= n; i += 8) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i r = _mm_add_epi32(c, _mm_srli_epi32(_mm_and_si128(sv, m), 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
        }
        if (i + 4 <= n) {
            __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
            __m128i r = _mm_add_epi32(c, _mm_srli_epi32(_mm_and_si128(sv, m), 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), r);
            i += 4;
        }
#endif
        for (; i + 2 <= n; i += 2) Store32(d + i, c32 + ((Load32(s + i) & m32) >> 1));
        if (i < n) d[i] = static_cast<u16>(c16 + ((s[i] & m16) >> 1));
    }
    u32 m32;
    u16 m16;
    u32 c32;
    u16 c16;
};

// True when the two-pixel rule gives every pixel the one-pixel rule's result:
// both halves of the 32-bit mask are the 16-bit mask and its lowest bit is
// clear, so nothing crosses between the halves. The masks of both pixel
// formats are of this kind; the lane forms below rely on it.
inline bool LaneExact(u32 mask32, u16 mask16) {
    return mask32 == mask16 * 0x10001u && (mask16 & 1) == 0;
}

#if defined(__SSE2__)
// The 50 % forms one pixel per 16-bit lane. As every pixel's result depends
// only on its own inputs, a span's last block may overlap the one before it:
// it is computed from the original pixels before anything is stored.
struct HalfLaneOp {
    explicit HalfLaneOp(u16 mask16) : m16(mask16), m(_mm_set1_epi16(static_cast<short>(mask16))) {}
    __m128i Mix(__m128i d, __m128i s) const {
        return _mm_add_epi16(_mm_srli_epi16(_mm_and_si128(d, m), 1),
                             _mm_srli_epi16(_mm_and_si128(s, m), 1));
    }
    void operator()(u16* d, const u16* s, i32 n) const {
        if (n >= 8) {
            const __m128i last = Mix(Get8(d + n - 8), Get8(s + n - 8));
            for (i32 i = 0; i + 8 < n; i += 8) Put8(d + i, Mix(Get8(d + i), Get8(s + i)));
            Put8(d + n - 8, last);
        } else if (n >= 4) {
            const __m128i a = Mix(Get4(d), Get4(s));
            const __m128i b = Mix(Get4(d + n - 4), Get4(s + n - 4));
            Put4(d, a);
            Put4(d + n - 4, b);
        } else {
            for (i32 i = 0; i < n; ++i)
                d[i] = static_cast<u16>(((d[i] & m16) >> 1) + ((s[i] & m16) >> 1));
        }
    }
    u16 m16;
    __m128i m;
};

struct TintLaneOp {
    TintLaneOp(u16 mask16, u16 colour)
        : m16(mask16),
          c16(static_cast<u16>((colour & mask16) >> 1)),
          m(_mm_set1_epi16(static_cast<short>(mask16))),
          c(_mm_set1_epi16(static_cast<short>(c16))) {}
    __m128i Mix(__m128i s) const {
        return _mm_add_epi16(c, _mm_srli_epi16(_mm_and_si128(s, m), 1));
    }
    void operator()(u16* d, const u16* s, i32 n) const {
        if (n >= 8) {
            for (i32 i = 0; i + 8 < n; i += 8) Put8(d + i, Mix(Get8(s + i)));
            Put8(d + n - 8, Mix(Get8(s + n - 8)));
        } else if (n >= 4) {
            Put4(d, Mix(Get4(s)));
            Put4(d + n - 4, Mix(Get4(s + n - 4)));
        } else {
            for (i32 i = 0; i < n; ++i) d[i] = static_cast<u16>(c16 + ((s[i] & m16) >> 1));
        }
    }
    u16 m16, c16;
    __m128i m, c;
};
#endif

// Pixel pairs only: pair = ((pair & m) >> 1) + c.
inline void HalfPairsConst(u16* d, i32 pairs, u32 m32, u32 c32) {
    i32 i = 0;
    const i32 n = pairs * 2;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(m32));
    const __m128i c = _mm_set1_epi32(static_cast<int>(c32));
    for (; i + 8 <= n; i += 8) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_add_epi32(_mm_srli_epi32(_mm_and_si128(dv, m), 1), c));
    }
#endif
    for (; i < n; i += 2) Store32(d + i, ((Load32(d + i) & m32) >> 1) + c32);
}

}  // namespace blit

// The same span operations 16 pixels at a time, for processors with AVX2.
// They are compiled for AVX2 alone and are called only after the processor
// was found to have it (simd::UseAvx2).
#if defined(__x86_64__)
#include <immintrin.h>

VELMORA_AVX2_BEGIN
namespace blit::avx2 {

inline __m256i Get16(const u16* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Put16(u16* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

inline void CopySpan(u16* d, const u16* s, i32 n) {
    if (n > 32) {
        Put16(d, Get16(s));
        const i32 head = ToBoundary<32>(d);
        for (i32 i = head == 0 ? 16 : head; i + 16 < n; i += 16)
            _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), Get16(s + i));
        Put16(d + n - 16, Get16(s + n - 16));
        return;
    }
    if (n >= 16) {
        const __m256i a = Get16(s), b = Get16(s + n - 16);
        Put16(d, a);
        Put16(d + n - 16, b);
        return;
    }
    if (n >= 8) {
        const __m128i a = Get8(s), b = Get8(s + n - 8);
        Put8(d, a);
        Put8(d + n - 8, b);
    } else if (n >= 4) {
        u64 a = Load64(s), b = Load64(s + n - 4);
        Store64(d, a);
        Store64(d + n - 4, b);
    } else if (n >= 2) {
        u32 a = Load32(s), b = Load32(s + n - 2);
        Store32(d, a);
        Store32(d + n - 2, b);
    } else if (n == 1) {
        d[0] = s[0];
    }
}

struct HalfLaneOp {
    explicit HalfLaneOp(u16 mask16)
        : m16(mask16),
          m(_mm256_set1_epi16(static_cast<short>(mask16))),
          m8(_mm_set1_epi16(static_cast<short>(mask16))) {}
    __m256i Mix(__m256i d, __m256i s) const {
        return _mm256_add_epi16(_mm256_srli_epi16(_mm256_and_si256(d, m), 1),
                                _mm256_srli_epi16(_mm256_and_si256(s, m), 1));
    }
    __m128i Mix(__m128i d, __m128i s) const {
        return _mm_add_epi16(_mm_srli_epi16(_mm_and_si128(d, m8), 1),
                             _mm_srli_epi16(_mm_and_si128(s, m8), 1));
    }
    void operator()(u16* d, const u16* s, i32 n) const {
        if (n >= 16) {
            const __m256i last = Mix(Get16(d + n - 16), Get16(s + n - 16));
            for (i32 i = 0; i + 16 < n; i += 16) Put16(d + i, Mix(Get16(d + i), Get16(s + i)));
            Put16(d + n - 16, last);
        } else if (n >= 8) {
            const __m128i a = Mix(Get8(d), Get8(s));
            const __m128i b = Mix(Get8(d + n - 8), Get8(s + n - 8));
            Put8(d, a);
            Put8(d + n - 8, b);
        } else if (n >= 4) {
            const __m128i a = Mix(Get4(d), Get4(s));
            const __m128i b = Mix(Get4(d + n - 4), Get4(s + n - 4));
            Put4(d, a);
            Put4(d + n - 4, b);
        } else {
            for (i32 i = 0; i < n; ++i)
                d[i] = static_cast<u16>(((d[i] & m16) >> 1) + ((s[i] & m16) >> 1));
        }
    }
    u16 m16;
    __m256i m;
    __m128i m8;
};

struct TintLaneOp {
    TintLaneOp(u16 mask16, u16 colour)
        : m16(mask16),
          c16(static_cast<u16>((colour & mask16) >> 1)),
          m(_mm256_set1_epi16(static_cast<short>(mask16))),
          c(_mm256_set1_epi16(static_cast<short>(c16))),
          m8(_mm_set1_epi16(static_cast<short>(mask16))),
          c8(_mm_set1_epi16(static_cast<short>(c16))) {}
    __m256i Mix(__m256i s) const {
        return _mm256_add_epi16(c, _mm256_srli_epi16(_mm256_and_si256(s, m), 1));
    }
    __m128i Mix(__m128i s) const {
        return _mm_add_epi16(c8, _mm_srli_epi16(_mm_and_si128(s, m8), 1));
    }
    void operator()(u16* d, const u16* s, i32 n) const {
        if (n >= 16) {
            for (i32 i = 0; i + 16 < n; i += 16) Put16(d + i, Mix(Get16(s + i)));
            Put16(d + n - 16, Mix(Get16(s + n - 16)));
        } else if (n >= 8) {
            Put8(d, Mix(Get8(s)));
            Put8(d + n - 8, Mix(Get8(s + n - 8)));
        } else if (n >= 4) {
            Put4(d, Mix(Get4(s)));
            Put4(d + n - 4, Mix(Get4(s + n - 4)));
        } else {
            for (i32 i = 0; i < n; ++i) d[i] = static_cast<u16>(c16 + ((s[i] & m16) >> 1));
        }
    }
    u16 m16, c16;
    __m256i m, c;
    __m128i m8, c8;
};

}  // namespace blit::avx2
VELMORA_AVX2_END
#endif
