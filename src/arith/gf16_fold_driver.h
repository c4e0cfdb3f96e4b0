// No include guard: each kernel's source includes this once, after it
// defines QX_GF16_TARGET, the instruction set its functions are compiled
// for, so that the driver is compiled for the same one and the kernel's
// steps are inlined into it.
#if !defined(QX_GF16_TARGET)
#error "QX_GF16_TARGET names the kernel's instruction set"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arith/gf16_multiplier.h"

namespace qx {
namespace {

// The fold of the vector kernels, whatever their registers: a kernel takes
// its source in blocks, splits each block once into registers (`split`,
// giving a `source`), and adds the products of a split block and a factor
// (`load` gives its `tables`) to a destination (`add_products`). Its
// `block` is the bytes of source a step, `piece_bytes` the bytes split at
// once for many destinations.
template <class Kernel>
QX_GF16_TARGET void fold_by_blocks(const gf16_multiplier* factors,
                                   std::size_t count, const std::uint8_t* from,
                                   std::uint8_t* const* to, std::size_t bytes) {
  constexpr std::size_t block = Kernel::block;
  constexpr std::size_t piece_bytes = Kernel::piece_bytes;
  const std::size_t whole = bytes / block * block;
  if (count == 1) {
    // One destination keeps its tables in registers.
    const typename Kernel::tables t = Kernel::load(factors[0]);
    for (std::size_t i = 0; i < whole; i += block) {
      Kernel::add_products(t, Kernel::split(from + i), to[0] + i);
    }
  } else {
    // Many destinations take the source a piece at a time, split once, and
    // each runs through the piece in turn: the destinations are written one
    // after the other, never all at once, which stripes at like offsets in
    // their pages would fight over in the cache.
    typename Kernel::source piece[piece_bytes / block];
    for (std::size_t at = 0; at < whole; at += piece_bytes) {
      const std::size_t blocks = std::min(piece_bytes, whole - at) / block;
      for (std::size_t b = 0; b < blocks; ++b)
        piece[b] = Kernel::split(from + at + b * block);
      for (std::size_t j = 0; j < count; ++j) {
        const typename Kernel::tables t = Kernel::load(factors[j]);
        std::uint8_t* q = to[j] + at;
        for (std::size_t b = 0; b < blocks; ++b)
          Kernel::add_products(t, piece[b], q + b * block);
      }
    }
  }
  // The last words go through a block of zeros, whose products are zero.
  const std::size_t rest = bytes - whole;
  if (rest == 0) return;
  std::uint8_t source[block] = {};
  std::memcpy(source, from + whole, rest);
  const typename Kernel::source s = Kernel::split(source);
  for (std::size_t j = 0; j < count; ++j) {
    std::uint8_t dest[block] = {};
    std::memcpy(dest, to[j] + whole, rest);
    Kernel::add_products(Kernel::load(factors[j]), s, dest);
    std::memcpy(to[j] + whole, dest, rest);
  }
}

}  // namespace
}  // namespace qx
