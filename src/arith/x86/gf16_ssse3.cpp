#include "arith/x86/gf16_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define QX_SSSE3 __attribute__((target("ssse3")))

namespace qx {
namespace {

// 16 words a step, in two registers a and b: packing gives the low bytes
// of a's words and then b's (and the same of the high bytes), unpacking the
// product's halves gives back a's words and b's.
constexpr std::size_t block = 32;

// The bytes of source split at once for many destinations.
constexpr std::size_t piece_bytes = 4096;

struct tables {
  __m128i t[8];
};

QX_SSSE3 inline tables load_tables(const gf16_multiplier& m) {
  tables r;
  for (int i = 0; i < 8; ++i) {
    r.t[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(m.nibble[i]));
  }
  return r;
}

// The four nibbles of each source word: bits 0-3, 4-7, 8-11 and 12-15.
struct nibbles {
  __m128i n[4];
};

QX_SSSE3 inline nibbles split(const std::uint8_t* p) {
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
QX_SSSE3 inline __m128i half(const tables& t, const nibbles& s, int h) {
  return _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(t.t[h], s.n[0]),
                                     _mm_shuffle_epi8(t.t[2 + h], s.n[1])),
                       _mm_xor_si128(_mm_shuffle_epi8(t.t[4 + h], s.n[2]),
                                     _mm_shuffle_epi8(t.t[6 + h], s.n[3])));
}

QX_SSSE3 inline void add_products(const tables& t, const nibbles& s,
                                  std::uint8_t* q) {
  const __m128i lo = half(t, s, 0);
  const __m128i hi = half(t, s, 1);
  __m128i* d = reinterpret_cast<__m128i*>(q);
  _mm_storeu_si128(
      d, _mm_xor_si128(_mm_loadu_si128(d), _mm_unpacklo_epi8(lo, hi)));
  _mm_storeu_si128(
      d + 1, _mm_xor_si128(_mm_loadu_si128(d + 1), _mm_unpackhi_epi8(lo, hi)));
}

}  // namespace

QX_SSSE3 void gf16_fold_ssse3(const gf16_multiplier* factors, std::size_t count,
                              const std::uint8_t* from, std::uint8_t* const* to,
                              std::size_t bytes) {
  const std::size_t whole = bytes / block * block;
  if (count == 1) {
    // One destination keeps its tables in registers.
    const tables t = load_tables(factors[0]);
    for (std::size_t i = 0; i < whole; i += block) {
      add_products(t, split(from + i), to[0] + i);
    }
  } else {
    // Many destinations take the source a piece at a time, split once into
    // nibbles, and each runs through the piece in turn: the destinations
    // are written one after the other, never all at once, which stripes at
    // like offsets in their pages would fight over in the cache.
    nibbles piece[piece_bytes / block];
    for (std::size_t at = 0; at < whole; at += piece_bytes) {
      const std::size_t blocks = std::min(piece_bytes, whole - at) / block;
      for (std::size_t b = 0; b < blocks; ++b)
        piece[b] = split(from + at + b * block);
      for (std::size_t j = 0; j < count; ++j) {
        const tables t = load_tables(factors[j]);
        std::uint8_t* q = to[j] + at;
        for (std::size_t b = 0; b < blocks; ++b)
          add_products(t, piece[b], q + b * block);
      }
    }
  }
  // The last words go through a block of zeros, whose products are zero.
  const std::size_t rest = bytes - whole;
  if (rest == 0) return;
  std::uint8_t source[block] = {};
  std::memcpy(source, from + whole, rest);
  const nibbles s = split(source);
  for (std::size_t j = 0; j < count; ++j) {
    std::uint8_t dest[block] = {};
    std::memcpy(dest, to[j] + whole, rest);
    add_products(load_tables(factors[j]), s, dest);
    std::memcpy(to[j] + whole, dest, rest);
  }
}

}  // namespace qx

#endif
