#include "arith/x86/gf16_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define QX_GF16_TARGET __attribute__((target("ssse3")))
#include "arith/gf16_fold_driver.h"

namespace qx {
namespace {

// 16 words a step, in two registers a and b: packing gives the low bytes
// of a's words and then b's (and the same of the high bytes), unpacking the
// product's halves gives back a's words and b's.
struct ssse3 {
  static constexpr std::size_t block = 32;
  static constexpr std::size_t piece_bytes = 4096;

  struct tables {
    __m128i t[8];
  };

  QX_GF16_TARGET static tables load(const gf16_multiplier& m) {
    tables r;
    for (int i = 0; i < 8; ++i) {
      r.t[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(m.nibble[i]));
    }
    return r;
  }

  // The four nibbles of each source word: bits 0-3, 4-7, 8-11 and 12-15.
  struct source {
    __m128i n[4];
  };

  QX_GF16_TARGET static source split(const std::uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    const __m128i low_nibbles = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, low_bytes),
                                        _mm_and_si128(b, low_bytes));
    const __m128i hi =
        _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    return {{_mm_and_si128(lo, low_nibbles),
             _mm_and_si128(_mm_srli_epi16(lo, 4), low_nibbles),
             _mm_and_si128(hi, low_nibbles),
             _mm_and_si128(_mm_srli_epi16(hi, 4), low_nibbles)}};
  }

  /// One half of the products, low (h = 0) or high (h = 1) bytes.
  QX_GF16_TARGET static __m128i half(const tables& t, const source& s, int h) {
    return _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(t.t[h], s.n[0]),
                                       _mm_shuffle_epi8(t.t[2 + h], s.n[1])),
                         _mm_xor_si128(_mm_shuffle_epi8(t.t[4 + h], s.n[2]),
                                       _mm_shuffle_epi8(t.t[6 + h], s.n[3])));
  }

  QX_GF16_TARGET static void add_products(const tables& t, const source& s,
                                          std::uint8_t* q) {
    const __m128i lo = half(t, s, 0);
    const __m128i hi = half(t, s, 1);
    __m128i* d = reinterpret_cast<__m128i*>(q);
    _mm_storeu_si128(
        d, _mm_xor_si128(_mm_loadu_si128(d), _mm_unpacklo_epi8(lo, hi)));
    _mm_storeu_si128(d + 1, _mm_xor_si128(_mm_loadu_si128(d + 1),
                                          _mm_unpackhi_epi8(lo, hi)));
  }
};

}  // namespace

QX_GF16_TARGET void gf16_fold_ssse3(const gf16_multiplier* factors,
                                    std::size_t count, const std::uint8_t* from,
                                    std::uint8_t* const* to,
                                    std::size_t bytes) {
  fold_by_blocks<ssse3>(factors, count, from, to, bytes);
}

}  // namespace qx

#endif
