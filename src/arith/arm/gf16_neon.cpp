#include "arith/arm/gf16_neon.h"

#if defined(QX_GF16_NEON)

#include <arm_neon.h>

#include <algorithm>
#include <cstring>

// 32-bit code enables NEON for these functions alone; the rest of the
// program runs on any ARMv7 processor with VFPv3.
#if defined(__aarch64__)
#define QX_NEON
#else
#define QX_NEON __attribute__((target("fpu=neon")))
#endif

namespace qx {
namespace {

constexpr std::size_t block = 32;

// The bytes of source split at once for many destinations.
constexpr std::size_t piece_bytes = 2048;

// A table of 16 bytes as TBL takes it: one register on AArch64, a pair of
// 64-bit registers on 32-bit ARM, whose TBL looks up 8 bytes at a time.
#if defined(__aarch64__)
using table = uint8x16_t;

QX_NEON inline table to_table(uint8x16_t t) {
  return t;
}

QX_NEON inline uint8x16_t lookup(table t, uint8x16_t index) {
  return vqtbl1q_u8(t, index);
}
#else
using table = uint8x8x2_t;

QX_NEON inline table to_table(uint8x16_t t) {
  return {{vget_low_u8(t), vget_high_u8(t)}};
}

QX_NEON inline uint8x16_t lookup(table t, uint8x16_t index) {
  return vcombine_u8(vtbl2_u8(t, vget_low_u8(index)),
                     vtbl2_u8(t, vget_high_u8(index)));
}
#endif

struct tables {
  table t[8];
};

QX_NEON inline tables load_tables(const gf16_multiplier& m) {
  tables r;
  for (int i = 0; i < 8; ++i) r.t[i] = to_table(vld1q_u8(m.nibble[i]));
  return r;
}

// The four nibbles of each source word: bits 0-3, 4-7, 8-11 and 12-15.
struct nibbles {
  uint8x16_t n[4];
};

QX_NEON inline nibbles split(const std::uint8_t* p) {
  const uint8x16x2_t v = vld2q_u8(p);
  const uint8x16_t low_nibbles = vdupq_n_u8(0x0F);
  return {{vandq_u8(v.val[0], low_nibbles), vshrq_n_u8(v.val[0], 4),
           vandq_u8(v.val[1], low_nibbles), vshrq_n_u8(v.val[1], 4)}};
}

/// One half of the products, low (h = 0) or high (h = 1) bytes.
QX_NEON inline uint8x16_t half(const tables& t, const nibbles& s, int h) {
  return veorq_u8(
      veorq_u8(lookup(t.t[h], s.n[0]), lookup(t.t[2 + h], s.n[1])),
      veorq_u8(lookup(t.t[4 + h], s.n[2]), lookup(t.t[6 + h], s.n[3])));
}

QX_NEON inline void add_products(const tables& t, const nibbles& s,
                                 std::uint8_t* q) {
  uint8x16x2_t d = vld2q_u8(q);
  d.val[0] = veorq_u8(d.val[0], half(t, s, 0));
  d.val[1] = veorq_u8(d.val[1], half(t, s, 1));
  vst2q_u8(q, d);
}

}  // namespace

QX_NEON void gf16_fold_neon(const gf16_multiplier* factors, std::size_t count,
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
