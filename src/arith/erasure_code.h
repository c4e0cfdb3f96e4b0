#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arith/gf16_kernel.h"

namespace qx {

// The recovery code of a set: a systematic maximum-distance-separable
// erasure code over GF(2^16). The data parts are the data blocks 0 ..
// data_count-1 (the last one padded with zero bytes to the split size,
// and every block to an even length, for the coding only); recovery block
// j is the sum over the data blocks i of recovery_coefficient(j, i) times
// block i. Any data_count of the data_count + recovery_count blocks give
// back every data block.
//
// The coefficients form a Cauchy matrix 1 / (x_j + y_i), with y_i = i and
// x_j = 256 + j, whose columns are scaled so that recovery block 0 is the
// plain XOR of the data blocks. Every square part of a Cauchy matrix is
// invertible, and scaling columns keeps it so: this is what makes any
// data_count blocks enough.

/// The most data blocks and recovery blocks of a set.
inline constexpr int max_data_blocks = 255;
inline constexpr int max_recovery_blocks = 64;

/// The coefficient of data block `data` in recovery block `recovery`,
/// both counted from 0; the same for every data count.
std::uint16_t recovery_coefficient(int recovery, int data);

/// Folds a stripe of data block data_index into the same stripe of every
/// recovery block: recovery[j] ^= recovery_coefficient(j, data_index) *
/// data. Recovery stripes start zeroed; once every data block is folded in
/// they hold the recovery data. bytes is even; at most max_recovery_blocks
/// recovery stripes, which overlap neither the data nor each other. The
/// data is read once for all of them.
void fold_into_recovery(int data_index, const std::uint8_t* data,
                        std::span<std::uint8_t* const> recovery,
                        std::size_t bytes);

/// The same through the given kernel, which must be available.
void fold_into_recovery_with(gf16_kernel kernel, int data_index,
                             const std::uint8_t* data,
                             std::span<std::uint8_t* const> recovery,
                             std::size_t bytes);

/// Gives back lost data blocks from as many recovery blocks, stripe by
/// stripe:
///   1. copy the stripe of each used recovery block into work[r], in the
///      order of `used`;
///   2. fold the stripe of every data block that is present into them with
///      fold_present;
///   3. solve writes the stripe of each lost block, in the order of `lost`.
class erasure_decoder {
 public:
  /// lost: the data blocks to give back; used: as many recovery blocks,
  /// all different and below max_recovery_blocks. nullopt when the counts
  /// differ, a block number is out of range or named twice.
  static std::optional<erasure_decoder> make(int data_count,
                                             std::vector<int> lost,
                                             std::vector<int> used);

  /// The same, folding through the given kernel, which must be available.
  static std::optional<erasure_decoder> make_with(gf16_kernel kernel,
                                                  int data_count,
                                                  std::vector<int> lost,
                                                  std::vector<int> used);

  const std::vector<int>& lost() const { return lost_; }
  const std::vector<int>& used() const { return used_; }

  /// work[r] ^= recovery_coefficient(used[r], data_index) * data; the data
  /// is read once for all work stripes, which overlap neither it nor each
  /// other.
  void fold_present(int data_index, const std::uint8_t* data,
                    std::span<std::uint8_t* const> work,
                    std::size_t bytes) const;

  /// out[l] = the stripe of data block lost[l]; out must not overlap work.
  void solve(std::span<const std::uint8_t* const> work,
             std::span<std::uint8_t* const> out, std::size_t bytes) const;

 private:
  erasure_decoder() = default;
  gf16_fold_function fold_ = nullptr;
  std::vector<int> lost_;
  std::vector<int> used_;
  // The inverse of the coefficients of the lost blocks in the used
  // recovery blocks, made ready for multiplying, by columns: entry
  // r * k + l multiplies work stripe r into lost block l.
  std::vector<gf16_multiplier> solve_factors_;
};

}  // namespace qx
