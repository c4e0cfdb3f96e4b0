#include "arith/x86/crc_clmul.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "arith/crc_fold_shape.h"

#define QX_PCLMUL __attribute__((target("pclmul,sse4.1")))
#define QX_VPCLMUL __attribute__((target("vpclmulqdq,pclmul,avx2")))

namespace qx {
namespace {

QX_PCLMUL inline __m128i reverse_mask() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

struct crc16_shape : crc16_fold_shape {
  // The accumulator stands just before the first block, as crc * x^128; it
  // is added unreduced (degree below 31).
  QX_PCLMUL static __m128i seed(std::uint16_t crc) {
    constexpr std::uint16_t x128 = crc16_x_to(128);
    return _mm_clmulepi64_si128(_mm_cvtsi32_si128(crc), _mm_cvtsi32_si128(x128),
                                0x00);
  }
  QX_PCLMUL static std::uint16_t finish(__m128i x, const std::uint8_t* p,
                                        std::size_t n) {
    alignas(16) std::uint8_t block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block),
                    _mm_shuffle_epi8(x, reverse_mask()));
    return from_register(block, p, n);
  }
};

struct crc32_shape : crc32_fold_shape {
  // The accumulator is added to the first four bytes.
  QX_PCLMUL static __m128i seed(std::uint32_t crc) {
    return _mm_cvtsi32_si128(static_cast<int>(crc));
  }
  QX_PCLMUL static std::uint32_t finish(__m128i x, const std::uint8_t* p,
                                        std::size_t n) {
    alignas(16) std::uint8_t block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), x);
    return from_register(block, p, n);
  }
};

// The kernels take their blocks from a source: one that only reads them, or
// one that also stores each block it loads to the destination, so that a
// copy costs no second pass over the bytes.
struct reading {
  const std::uint8_t* p;

  QX_PCLMUL __m128i load16(std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
  }
  QX_VPCLMUL __m256i load32(std::size_t at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
  }
  void advance(std::size_t n) { p += n; }
  /// Takes the last bytes, too few for a register, before they are folded.
  void take_rest(std::size_t) {}
};

struct copying {
  const std::uint8_t* p;
  std::uint8_t* dest;

  QX_PCLMUL __m128i load16(std::size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), v);
    return v;
  }
  QX_VPCLMUL __m256i load32(std::size_t at) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + at), v);
    return v;
  }
  void advance(std::size_t n) {
    p += n;
    dest += n;
  }
  void take_rest(std::size_t n) { std::memcpy(dest, p, n); }
};

QX_PCLMUL inline __m128i to_register(crc_fold_constants k) {
  return _mm_set_epi64x(static_cast<long long>(k.high),
                        static_cast<long long>(k.low));
}

template <class Shape, class Source>
QX_PCLMUL inline __m128i load16(Source& s, std::size_t at) {
  __m128i v = s.load16(at);
  if constexpr (Shape::reversed) v = _mm_shuffle_epi8(v, reverse_mask());
  return v;
}

template <class Shape, class Source>
QX_VPCLMUL inline __m256i load32(Source& s, std::size_t at) {
  __m256i v = s.load32(at);
  if constexpr (Shape::reversed) {
    v = _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(reverse_mask()));
  }
  return v;
}

// On large buffers the hardware prefetcher alone leaves the multipliers
// waiting for memory; asking for the lines 2 KiB ahead keeps them fed. The
// address is formed as an integer since it may lie past the buffer (a
// prefetch never faults).
QX_PCLMUL inline void prefetch_ahead(const std::uint8_t* p, std::size_t bytes) {
  constexpr std::uintptr_t distance = 2048;
  for (std::uintptr_t i = 0; i < bytes; i += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(
                     reinterpret_cast<std::uintptr_t>(p) + distance + i),
                 _MM_HINT_T0);
  }
}

/// x moved ahead by the distance of k, plus next.
QX_PCLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                                     _mm_clmulepi64_si128(x, k, 0x11)),
                       next);
}

/// Both 128-bit lanes of y moved ahead by the distance of k, plus next.
QX_VPCLMUL inline __m256i fold(__m256i y, __m256i k, __m256i next) {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_clmulepi64_epi128(y, k, 0x00),
                       _mm256_clmulepi64_epi128(y, k, 0x11)),
      next);
}

/// Folds the remaining whole blocks into x; leaves s, n at the last < 16.
template <class Shape, class Source>
QX_PCLMUL inline __m128i fold_rest(__m128i x, Source& s, std::size_t& n) {
  constexpr crc_fold_constants k16 = Shape::by(16);
  const __m128i by16 = to_register(k16);
  for (; n >= 16; s.advance(16), n -= 16) {
    x = fold(x, by16, load16<Shape>(s, 0));
  }
  return x;
}

/// Folds all whole blocks of the n >= 128 bytes of s, with seed added to
/// the first, into one register; leaves s, n at the last < 16 bytes.
template <class Shape, class Source>
QX_PCLMUL __m128i fold_blocks_pclmul(__m128i seed, Source& s, std::size_t& n) {
  constexpr std::size_t lanes = 8;
  constexpr crc_fold_constants k_all = Shape::by(16 * lanes);
  constexpr crc_fold_constants k16 = Shape::by(16);
  const __m128i by_all = to_register(k_all);
  __m128i x[lanes];
  for (std::size_t i = 0; i < lanes; ++i) x[i] = load16<Shape>(s, 16 * i);
  x[0] = _mm_xor_si128(x[0], seed);
  for (s.advance(16 * lanes), n -= 16 * lanes; n >= 16 * lanes;
       s.advance(16 * lanes), n -= 16 * lanes) {
    prefetch_ahead(s.p, 16 * lanes);
    for (std::size_t i = 0; i < lanes; ++i) {
      x[i] = fold(x[i], by_all, load16<Shape>(s, 16 * i));
    }
  }
  const __m128i by16 = to_register(k16);
  for (std::size_t i = 1; i < lanes; ++i) x[0] = fold(x[0], by16, x[i]);
  return fold_rest<Shape>(x[0], s, n);
}

/// The same on 256-bit registers, two blocks each, for n >= 256.
template <class Shape, class Source>
QX_VPCLMUL __m128i fold_blocks_vpclmul(__m128i seed, Source& s,
                                       std::size_t& n) {
  constexpr std::size_t lanes = 8;
  constexpr crc_fold_constants k_all = Shape::by(32 * lanes);
  constexpr crc_fold_constants k32 = Shape::by(32);
  constexpr crc_fold_constants k16 = Shape::by(16);
  const __m256i by_all = _mm256_broadcastsi128_si256(to_register(k_all));
  __m256i y[lanes];
  for (std::size_t i = 0; i < lanes; ++i) y[i] = load32<Shape>(s, 32 * i);
  y[0] = _mm256_xor_si256(y[0], _mm256_set_m128i(_mm_setzero_si128(), seed));
  for (s.advance(32 * lanes), n -= 32 * lanes; n >= 32 * lanes;
       s.advance(32 * lanes), n -= 32 * lanes) {
    prefetch_ahead(s.p, 32 * lanes);
    for (std::size_t i = 0; i < lanes; ++i) {
      y[i] = fold(y[i], by_all, load32<Shape>(s, 32 * i));
    }
  }
  const __m256i by32 = _mm256_broadcastsi128_si256(to_register(k32));
  for (std::size_t i = 1; i < lanes; ++i) y[0] = fold(y[0], by32, y[i]);
  for (; n >= 32; s.advance(32), n -= 32) {
    y[0] = fold(y[0], by32, load32<Shape>(s, 0));
  }
  __m128i x = fold(_mm256_castsi256_si128(y[0]), to_register(k16),
                   _mm256_extracti128_si256(y[0], 1));
  return fold_rest<Shape>(x, s, n);
}

/// The accumulator after the n bytes of s.
template <class Shape, class Source>
QX_PCLMUL typename Shape::value fold_pclmul(typename Shape::value crc, Source s,
                                            std::size_t n) {
  if (n < 128) {
    s.take_rest(n);
    return Shape::fold_slice16(crc, s.p, n);
  }
  __m128i x = fold_blocks_pclmul<Shape>(Shape::seed(crc), s, n);
  s.take_rest(n);
  return Shape::finish(x, s.p, n);
}

template <class Shape, class Source>
QX_VPCLMUL typename Shape::value fold_vpclmul(typename Shape::value crc,
                                              Source s, std::size_t n) {
  if (n < 256) return fold_pclmul<Shape>(crc, s, n);
  __m128i x = fold_blocks_vpclmul<Shape>(Shape::seed(crc), s, n);
  s.take_rest(n);
  return Shape::finish(x, s.p, n);
}

}  // namespace

QX_PCLMUL std::uint16_t crc16_fold_pclmul(std::uint16_t crc,
                                          const std::uint8_t* p,
                                          std::size_t n) {
  return fold_pclmul<crc16_shape>(crc, reading{p}, n);
}

QX_PCLMUL std::uint32_t crc32_fold_pclmul(std::uint32_t crc,
                                          const std::uint8_t* p,
                                          std::size_t n) {
  return fold_pclmul<crc32_shape>(crc, reading{p}, n);
}

QX_VPCLMUL std::uint16_t crc16_fold_vpclmul(std::uint16_t crc,
                                            const std::uint8_t* p,
                                            std::size_t n) {
  return fold_vpclmul<crc16_shape>(crc, reading{p}, n);
}

QX_VPCLMUL std::uint32_t crc32_fold_vpclmul(std::uint32_t crc,
                                            const std::uint8_t* p,
                                            std::size_t n) {
  return fold_vpclmul<crc32_shape>(crc, reading{p}, n);
}

QX_PCLMUL std::uint16_t crc16_fold_copy_pclmul(std::uint16_t crc,
                                               std::uint8_t* dest,
                                               const std::uint8_t* src,
                                               std::size_t n) {
  return fold_pclmul<crc16_shape>(crc, copying{src, dest}, n);
}

QX_PCLMUL std::uint32_t crc32_fold_copy_pclmul(std::uint32_t crc,
                                               std::uint8_t* dest,
                                               const std::uint8_t* src,
                                               std::size_t n) {
  return fold_pclmul<crc32_shape>(crc, copying{src, dest}, n);
}

QX_VPCLMUL std::uint16_t crc16_fold_copy_vpclmul(std::uint16_t crc,
                                                 std::uint8_t* dest,
                                                 const std::uint8_t* src,
                                                 std::size_t n) {
  return fold_vpclmul<crc16_shape>(crc, copying{src, dest}, n);
}

QX_VPCLMUL std::uint32_t crc32_fold_copy_vpclmul(std::uint32_t crc,
                                                 std::uint8_t* dest,
                                                 const std::uint8_t* src,
                                                 std::size_t n) {
  return fold_vpclmul<crc32_shape>(crc, copying{src, dest}, n);
}

}  // namespace qx

#endif
