#include "arith/arm/crc_arm.h"

#if defined(QX_CRC_ARM)

#include <arm_neon.h>
#if defined(__aarch64__)
#include <arm_acle.h>
#endif

#include <cstring>

#include "arith/crc_fold_shape.h"

// The instructions are enabled for these functions alone; the rest of the
// program runs on any processor of the architecture. 32-bit code reaches
// the CRC32 instructions through the compiler's builtins, as clang's code
// does on 64-bit ARM: their arm_acle.h declares them only for a whole build
// for ARMv8 with CRC32.
#if defined(__aarch64__) && defined(__clang__)
#define QX_ARMCRC __attribute__((target("crc")))
#define QX_PMULL __attribute__((target("aes")))
#elif defined(__aarch64__)
#define QX_ARMCRC __attribute__((target("+crc")))
#define QX_PMULL __attribute__((target("+crypto")))
#else
#define QX_ARMCRC __attribute__((target("arch=armv8-a+crc")))
#define QX_PMULL \
  __attribute__((target("arch=armv8-a+simd,fpu=crypto-neon-fp-armv8")))
#endif

namespace qx {
namespace {

// The CRC32 instructions take the accumulator and up to eight bytes,
// little-endian, the first byte in the lowest bits: the byte step of
// crc32_update, eight times.
QX_ARMCRC inline std::uint32_t crc32_step8(std::uint32_t crc,
                                           const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__aarch64__) && defined(__clang__)
  return __builtin_arm_crc32d(crc, v);
#elif defined(__aarch64__)
  return __crc32d(crc, v);
#else
  crc = __builtin_arm_crc32w(crc, static_cast<std::uint32_t>(v));
  return __builtin_arm_crc32w(crc, static_cast<std::uint32_t>(v >> 32));
#endif
}

QX_ARMCRC inline std::uint32_t crc32_step1(std::uint32_t crc,
                                           std::uint8_t byte) {
#if defined(__aarch64__) && defined(__clang__)
  return __builtin_arm_crc32b(crc, byte);
#elif defined(__aarch64__)
  return __crc32b(crc, byte);
#else
  return __builtin_arm_crc32b(crc, byte);
#endif
}

// The blocks fold as crc_fold_shape.h says, four registers side by side.

/// The 16 bytes of v in the opposite order.
QX_PMULL inline uint8x16_t reverse16(uint8x16_t v) {
  uint8x16_t r = vrev64q_u8(v);
  return vextq_u8(r, r, 8);
}

QX_PMULL inline uint64x2_t product(std::uint64_t a, std::uint64_t b) {
  return vreinterpretq_u64_p128(vmull_p64(a, b));
}

struct crc16_shape : crc16_fold_shape {
  // The accumulator stands just before the first block, as crc * x^128,
  // added unreduced (degree below 31).
  QX_PMULL static uint64x2_t seed(std::uint16_t crc) {
    return product(crc, crc16_x_to(128));
  }
  QX_PMULL static std::uint16_t finish(uint64x2_t x, const std::uint8_t* p,
                                       std::size_t n) {
    std::uint8_t block[16];
    vst1q_u8(block, reverse16(vreinterpretq_u8_u64(x)));
    return from_register(block, p, n);
  }
};

struct crc32_shape : crc32_fold_shape {
  // The accumulator is added to the first four bytes.
  QX_PMULL static uint64x2_t seed(std::uint32_t crc) {
    return vcombine_u64(vcreate_u64(crc), vcreate_u64(0));
  }
  QX_PMULL static std::uint32_t finish(uint64x2_t x, const std::uint8_t* p,
                                       std::size_t n) {
    std::uint8_t block[16];
    vst1q_u8(block, vreinterpretq_u8_u64(x));
    return from_register(block, p, n);
  }
};

// Blocks come from a source that only reads them, or from one that also
// stores each block it loads to the destination.
struct reading {
  const std::uint8_t* p;

  QX_PMULL uint8x16_t load16(std::size_t at) { return vld1q_u8(p + at); }
  void advance(std::size_t n) { p += n; }
  void take_rest(std::size_t) {}
};

struct copying {
  const std::uint8_t* p;
  std::uint8_t* dest;

  QX_PMULL uint8x16_t load16(std::size_t at) {
    uint8x16_t v = vld1q_u8(p + at);
    vst1q_u8(dest + at, v);
    return v;
  }
  void advance(std::size_t n) {
    p += n;
    dest += n;
  }
  void take_rest(std::size_t n) { std::memcpy(dest, p, n); }
};

template <class Shape, class Source>
QX_PMULL inline uint64x2_t load16(Source& s, std::size_t at) {
  uint8x16_t v = s.load16(at);
  if constexpr (Shape::reversed) v = reverse16(v);
  return vreinterpretq_u64_u8(v);
}

/// x moved ahead by the distance of k, plus next.
QX_PMULL inline uint64x2_t fold(uint64x2_t x, crc_fold_constants k,
                                uint64x2_t next) {
  return veorq_u64(veorq_u64(product(vgetq_lane_u64(x, 0), k.low),
                             product(vgetq_lane_u64(x, 1), k.high)),
                   next);
}

/// Folds all whole blocks of the n >= 64 bytes of s, with seed added to the
/// first, into one register; leaves s, n at the last < 16 bytes.
template <class Shape, class Source>
QX_PMULL uint64x2_t fold_blocks(uint64x2_t seed, Source& s, std::size_t& n) {
  constexpr std::size_t lanes = 4;
  constexpr crc_fold_constants k_all = Shape::by(16 * lanes);
  constexpr crc_fold_constants k16 = Shape::by(16);
  uint64x2_t x[lanes];
  for (std::size_t i = 0; i < lanes; ++i) x[i] = load16<Shape>(s, 16 * i);
  x[0] = veorq_u64(x[0], seed);
  for (s.advance(16 * lanes), n -= 16 * lanes; n >= 16 * lanes;
       s.advance(16 * lanes), n -= 16 * lanes) {
    for (std::size_t i = 0; i < lanes; ++i) {
      x[i] = fold(x[i], k_all, load16<Shape>(s, 16 * i));
    }
  }
  for (std::size_t i = 1; i < lanes; ++i) x[0] = fold(x[0], k16, x[i]);
  for (; n >= 16; s.advance(16), n -= 16) {
    x[0] = fold(x[0], k16, load16<Shape>(s, 0));
  }
  return x[0];
}

/// The accumulator after the n bytes of s.
template <class Shape, class Source>
QX_PMULL typename Shape::value fold_pmull(typename Shape::value crc, Source s,
                                          std::size_t n) {
  if (n < 64) {
    s.take_rest(n);
    return Shape::fold_slice16(crc, s.p, n);
  }
  uint64x2_t x = fold_blocks<Shape>(Shape::seed(crc), s, n);
  s.take_rest(n);
  return Shape::finish(x, s.p, n);
}

}  // namespace

QX_ARMCRC std::uint32_t crc32_fold_armcrc(std::uint32_t crc,
                                          const std::uint8_t* p,
                                          std::size_t n) {
  // Four steps of eight bytes a turn; the instruction's latency, not the
  // loads, sets the pace.
  for (; n >= 32; p += 32, n -= 32) {
    crc = crc32_step8(crc, p);
    crc = crc32_step8(crc, p + 8);
    crc = crc32_step8(crc, p + 16);
    crc = crc32_step8(crc, p + 24);
  }
  for (; n >= 8; p += 8, n -= 8) crc = crc32_step8(crc, p);
  for (; n > 0; ++p, --n) crc = crc32_step1(crc, *p);
  return crc;
}

QX_ARMCRC std::uint32_t crc32_fold_copy_armcrc(std::uint32_t crc,
                                               std::uint8_t* dest,
                                               const std::uint8_t* src,
                                               std::size_t n) {
  // Each eight bytes are folded from the register they were loaded into and
  // stored from it.
  for (; n >= 8; src += 8, dest += 8, n -= 8) {
    crc = crc32_step8(crc, src);
    std::memcpy(dest, src, 8);
  }
  for (; n > 0; ++src, ++dest, --n) {
    *dest = *src;
    crc = crc32_step1(crc, *src);
  }
  return crc;
}

QX_PMULL std::uint16_t crc16_fold_pmull(std::uint16_t crc,
                                        const std::uint8_t* p, std::size_t n) {
  return fold_pmull<crc16_shape>(crc, reading{p}, n);
}

QX_PMULL std::uint32_t crc32_fold_pmull(std::uint32_t crc,
                                        const std::uint8_t* p, std::size_t n) {
  return fold_pmull<crc32_shape>(crc, reading{p}, n);
}

QX_PMULL std::uint16_t crc16_fold_copy_pmull(std::uint16_t crc,
                                             std::uint8_t* dest,
                                             const std::uint8_t* src,
                                             std::size_t n) {
  return fold_pmull<crc16_shape>(crc, copying{src, dest}, n);
}

QX_PMULL std::uint32_t crc32_fold_copy_pmull(std::uint32_t crc,
                                             std::uint8_t* dest,
                                             const std::uint8_t* src,
                                             std::size_t n) {
  return fold_pmull<crc32_shape>(crc, copying{src, dest}, n);
}

}  // namespace qx

#endif
