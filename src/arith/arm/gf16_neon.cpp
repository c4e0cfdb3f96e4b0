#include "arith/arm/gf16_neon.h"

#if defined(QX_GF16_NEON)

#include <arm_neon.h>

// 32-bit code enables NEON for these functions alone; the rest of the
// program runs on any ARMv7 processor with VFPv3.
#if defined(__aarch64__)
#define QX_GF16_TARGET
#else
#define QX_GF16_TARGET __attribute__((target("fpu=neon")))
#endif
#include "arith/gf16_fold_driver.h"

namespace qx {
namespace {

// A table of 16 bytes as TBL takes it: one register on AArch64, a pair of
// 64-bit registers on 32-bit ARM, whose TBL looks up 8 bytes at a time.
#if defined(__aarch64__)
using table = uint8x16_t;

QX_GF16_TARGET inline table to_table(uint8x16_t t) {
  return t;
}

QX_GF16_TARGET inline uint8x16_t lookup(table t, uint8x16_t index) {
  return vqtbl1q_u8(t, index);
}
#else
using table = uint8x8x2_t;

QX_GF16_TARGET inline table to_table(uint8x16_t t) {
  return {{vget_low_u8(t), vget_high_u8(t)}};
}

QX_GF16_TARGET inline uint8x16_t lookup(table t, uint8x16_t index) {
  return vcombine_u8(vtbl2_u8(t, vget_low_u8(index)),
                     vtbl2_u8(t, vget_high_u8(index)));
}
#endif

// 16 words a step: VLD2 loads them as a register of their low bytes and
// one of their high bytes, VST2 stores the halves of the products back.
struct neon {
  static constexpr std::size_t block = 32;
  static constexpr std::size_t piece_bytes = 2048;

  struct tables {
    table t[8];
  };

  QX_GF16_TARGET static tables load(const gf16_multiplier& m) {
    tables r;
    for (int i = 0; i < 8; ++i) r.t[i] = to_table(vld1q_u8(m.nibble[i]));
    return r;
  }

  // The four nibbles of each source word: bits 0-3, 4-7, 8-11 and 12-15.
  struct source {
    uint8x16_t n[4];
  };

  QX_GF16_TARGET static source split(const std::uint8_t* p) {
    const uint8x16x2_t v = vld2q_u8(p);
    const uint8x16_t low_nibbles = vdupq_n_u8(0x0F);
    return {{vandq_u8(v.val[0], low_nibbles), vshrq_n_u8(v.val[0], 4),
             vandq_u8(v.val[1], low_nibbles), vshrq_n_u8(v.val[1], 4)}};
  }

  /// One half of the products, low (h = 0) or high (h = 1) bytes.
  QX_GF16_TARGET static uint8x16_t half(const tables& t, const source& s,
                                        int h) {
    return veorq_u8(
        veorq_u8(lookup(t.t[h], s.n[0]), lookup(t.t[2 + h], s.n[1])),
        veorq_u8(lookup(t.t[4 + h], s.n[2]), lookup(t.t[6 + h], s.n[3])));
  }

  QX_GF16_TARGET static void add_products(const tables& t, const source& s,
                                          std::uint8_t* q) {
    uint8x16x2_t d = vld2q_u8(q);
    d.val[0] = veorq_u8(d.val[0], half(t, s, 0));
    d.val[1] = veorq_u8(d.val[1], half(t, s, 1));
    vst2q_u8(q, d);
  }
};

}  // namespace

QX_GF16_TARGET void gf16_fold_neon(const gf16_multiplier* factors,
                                   std::size_t count, const std::uint8_t* from,
                                   std::uint8_t* const* to, std::size_t bytes) {
  fold_by_blocks<neon>(factors, count, from, to, bytes);
}

}  // namespace qx

#endif
