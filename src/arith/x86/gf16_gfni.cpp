#include "arith/x86/gf16_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define QX_GF16_TARGET __attribute__((target("avx512f,avx512bw,gfni")))
#include "arith/gf16_fold_driver.h"

namespace qx {
namespace {

// 64 words a step, packed as in the avx512bw kernel into a register of
// their low bytes and one of their high bytes. Each byte of the product is
// the sum of two 8x8 bit matrices applied to the word's two bytes, and
// GF2P8AFFINEQB applies one to 64 bytes at once: four of them and two XORs
// make the products, where the nibble tables take eight lookups.
struct gfni {
  static constexpr std::size_t block = 128;
  static constexpr std::size_t piece_bytes = 4096;

  // The factor's four matrices, each in every 64-bit lane.
  struct tables {
    __m512i m[4];
  };

  QX_GF16_TARGET static tables load(const gf16_multiplier& f) {
    tables r;
    for (int i = 0; i < 4; ++i) {
      r.m[i] = _mm512_set1_epi64(static_cast<long long>(f.bit_matrix[i]));
#if defined(__clang__)
      // clang 14 at -O2 gave wrong products for the last words of a fold,
      // those taken through a block of zeros (the kernel tests of every
      // length show it); with the matrices' values hidden from its
      // optimizer it gives the right ones.
      asm("" : "+v"(r.m[i]));
#endif
    }
    return r;
  }

  struct source {
    __m512i lo, hi;  // the low and the high bytes of the words
  };

  QX_GF16_TARGET static source split(const std::uint8_t* p) {
    const __m512i a = _mm512_loadu_si512(p);
    const __m512i b = _mm512_loadu_si512(p + 64);
    const __m512i low_bytes = _mm512_set1_epi16(0x00FF);
    return {
        _mm512_packus_epi16(_mm512_and_si512(a, low_bytes),
                            _mm512_and_si512(b, low_bytes)),
        _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8))};
  }

  QX_GF16_TARGET static void add_products(const tables& t, const source& s,
                                          std::uint8_t* q) {
    const __m512i lo =
        _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(s.lo, t.m[0], 0),
                         _mm512_gf2p8affine_epi64_epi8(s.hi, t.m[1], 0));
    const __m512i hi =
        _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(s.lo, t.m[2], 0),
                         _mm512_gf2p8affine_epi64_epi8(s.hi, t.m[3], 0));
    _mm512_storeu_si512(q, _mm512_xor_si512(_mm512_loadu_si512(q),
                                            _mm512_unpacklo_epi8(lo, hi)));
    _mm512_storeu_si512(q + 64, _mm512_xor_si512(_mm512_loadu_si512(q + 64),
                                                 _mm512_unpackhi_epi8(lo, hi)));
  }
};

}  // namespace

QX_GF16_TARGET void gf16_fold_gfni(const gf16_multiplier* factors,
                                   std::size_t count, const std::uint8_t* from,
                                   std::uint8_t* const* to, std::size_t bytes) {
  fold_by_blocks<gfni>(factors, count, from, to, bytes);
}

}  // namespace qx

#endif
