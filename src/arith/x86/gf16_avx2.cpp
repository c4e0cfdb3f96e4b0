#include "arith/x86/gf16_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define QX_GF16_TARGET __attribute__((target("avx2")))
#include "arith/gf16_fold_driver.h"

namespace qx {
namespace {

// 32 words a step, in two registers a and b. Packing their low bytes (and
// their high bytes) keeps to 128-bit lanes: lane 0 holds words 0-7 and
// 16-23, lane 1 words 8-15 and 24-31, the same words in each table lookup;
// unpacking the product's halves gives back a's words and b's.
struct avx2 {
  static constexpr std::size_t block = 64;
  static constexpr std::size_t piece_bytes = 4096;

  // A factor's eight tables, each in both lanes.
  struct tables {
    __m256i t[8];
  };

  QX_GF16_TARGET static tables load(const gf16_multiplier& m) {
    tables r;
    for (int i = 0; i < 8; ++i) {
      r.t[i] = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(m.nibble[i])));
    }
    return r;
  }

  // The four nibbles of each source word, one register of each: bits 0-3,
  // 4-7, 8-11 and 12-15.
  struct source {
    __m256i n[4];
  };

  QX_GF16_TARGET static source split(const std::uint8_t* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
    const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_packus_epi16(_mm256_and_si256(a, low_bytes),
                                           _mm256_and_si256(b, low_bytes));
    const __m256i hi =
        _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    return {{_mm256_and_si256(lo, low_nibbles),
             _mm256_and_si256(_mm256_srli_epi16(lo, 4), low_nibbles),
             _mm256_and_si256(hi, low_nibbles),
             _mm256_and_si256(_mm256_srli_epi16(hi, 4), low_nibbles)}};
  }

  /// One half of the products, low (h = 0) or high (h = 1) bytes.
  QX_GF16_TARGET static __m256i half(const tables& t, const source& s, int h) {
    return _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(t.t[h], s.n[0]),
                         _mm256_shuffle_epi8(t.t[2 + h], s.n[1])),
        _mm256_xor_si256(_mm256_shuffle_epi8(t.t[4 + h], s.n[2]),
                         _mm256_shuffle_epi8(t.t[6 + h], s.n[3])));
  }

  QX_GF16_TARGET static void add_products(const tables& t, const source& s,
                                          std::uint8_t* q) {
    const __m256i lo = half(t, s, 0);
    const __m256i hi = half(t, s, 1);
    __m256i* d = reinterpret_cast<__m256i*>(q);
    _mm256_storeu_si256(d, _mm256_xor_si256(_mm256_loadu_si256(d),
                                            _mm256_unpacklo_epi8(lo, hi)));
    _mm256_storeu_si256(d + 1, _mm256_xor_si256(_mm256_loadu_si256(d + 1),
                                                _mm256_unpackhi_epi8(lo, hi)));
  }
};

}  // namespace

QX_GF16_TARGET void gf16_fold_avx2(const gf16_multiplier* factors,
                                   std::size_t count, const std::uint8_t* from,
                                   std::uint8_t* const* to, std::size_t bytes) {
  fold_by_blocks<avx2>(factors, count, from, to, bytes);
}

}  // namespace qx

#endif
