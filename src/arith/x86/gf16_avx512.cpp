#include "arith/x86/gf16_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define QX_GF16_TARGET __attribute__((target("avx512f,avx512bw")))
#include "arith/gf16_fold_driver.h"

namespace qx {
namespace {

// 64 words a step, in two registers a and b: the avx2 kernel's steps on
// four 128-bit lanes, whose packing and unpacking keep to them likewise.
// Three-way XORs take one instruction (VPTERNLOG, truth table 0x96).
struct avx512bw {
  static constexpr std::size_t block = 128;
  static constexpr std::size_t piece_bytes = 4096;

  // A factor's eight tables, each in all four lanes.
  struct tables {
    __m512i t[8];
  };

  // (The masked broadcast with every lane chosen is the plain one; GCC 12
  // warns of the undefined register that the plain intrinsic starts from.)
  QX_GF16_TARGET static tables load(const gf16_multiplier& m) {
    tables r;
    for (int i = 0; i < 8; ++i) {
      r.t[i] = _mm512_maskz_broadcast_i32x4(
          0xFFFF,
          _mm_load_si128(reinterpret_cast<const __m128i*>(m.nibble[i])));
    }
    return r;
  }

  // The four nibbles of each source word, one register of each: bits 0-3,
  // 4-7, 8-11 and 12-15.
  struct source {
    __m512i n[4];
  };

  QX_GF16_TARGET static source split(const std::uint8_t* p) {
    const __m512i a = _mm512_loadu_si512(p);
    const __m512i b = _mm512_loadu_si512(p + 64);
    const __m512i low_bytes = _mm512_set1_epi16(0x00FF);
    const __m512i low_nibbles = _mm512_set1_epi8(0x0F);
    const __m512i lo = _mm512_packus_epi16(_mm512_and_si512(a, low_bytes),
                                           _mm512_and_si512(b, low_bytes));
    const __m512i hi =
        _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
    return {{_mm512_and_si512(lo, low_nibbles),
             _mm512_and_si512(_mm512_srli_epi16(lo, 4), low_nibbles),
             _mm512_and_si512(hi, low_nibbles),
             _mm512_and_si512(_mm512_srli_epi16(hi, 4), low_nibbles)}};
  }

  /// One half of the products, low (h = 0) or high (h = 1) bytes.
  QX_GF16_TARGET static __m512i half(const tables& t, const source& s, int h) {
    return _mm512_xor_si512(_mm512_ternarylogic_epi64(
                                _mm512_shuffle_epi8(t.t[h], s.n[0]),
                                _mm512_shuffle_epi8(t.t[2 + h], s.n[1]),
                                _mm512_shuffle_epi8(t.t[4 + h], s.n[2]), 0x96),
                            _mm512_shuffle_epi8(t.t[6 + h], s.n[3]));
  }

  QX_GF16_TARGET static void add_products(const tables& t, const source& s,
                                          std::uint8_t* q) {
    const __m512i lo = half(t, s, 0);
    const __m512i hi = half(t, s, 1);
    _mm512_storeu_si512(q, _mm512_xor_si512(_mm512_loadu_si512(q),
                                            _mm512_unpacklo_epi8(lo, hi)));
    _mm512_storeu_si512(q + 64, _mm512_xor_si512(_mm512_loadu_si512(q + 64),
                                                 _mm512_unpackhi_epi8(lo, hi)));
  }
};

}  // namespace

QX_GF16_TARGET void gf16_fold_avx512bw(const gf16_multiplier* factors,
                                       std::size_t count,
                                       const std::uint8_t* from,
                                       std::uint8_t* const* to,
                                       std::size_t bytes) {
  fold_by_blocks<avx512bw>(factors, count, from, to, bytes);
}

}  // namespace qx

#endif
