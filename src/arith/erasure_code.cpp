/*
 * Computes recovery blocks as weighted sums of data blocks over GF(2^16) and solves those sums for
 * lost data blocks. Encoding and decoding take their weights from the same coefficient function,
 * so the two must agree on block numbering. Encoding keeps no state: each call folds one data
 * stripe into the recovery stripes. Decoding inverts a small matrix once, when the decoder is
 * made, and the result then serves any number of stripes, each going through fold_present for the
 * data blocks at hand and then solve.
 */
#include "arith/erasure_code.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "arith/galois16.h"

namespace qx {

std::uint16_t recovery_coefficient(int recovery, int data) {
  assert(recovery >= 0 && recovery < max_recovery_blocks);
  assert(data >= 0 && data < max_data_blocks);
  auto x = [](int j) { return static_cast<std::uint16_t>(256 + j); };
  auto y = static_cast<std::uint16_t>(data);
  // Addition in this field is XOR, so x ^ y is the Cauchy sum. Bit 8 is set in every x (256 to
  // 319) and clear in every y (below 255), so the divisor is never zero. For recovery 2 and data 3
  // this is 259 / 257; for recovery 0 both operands are equal and the result is 1.
  return gf16_divide(x(0) ^ y, x(recovery) ^ y);
}

void fold_into_recovery(int data_index, const std::uint8_t* data,
                        std::span<std::uint8_t* const> recovery,
                        std::size_t bytes) {
  fold_into_recovery_with(gf16_chosen_kernel(), data_index, data, recovery,
                          bytes);
}

void fold_into_recovery_with(gf16_kernel kernel, int data_index,
                             const std::uint8_t* data,
                             std::span<std::uint8_t* const> recovery,
                             std::size_t bytes) {
  assert(recovery.size() <= static_cast<std::size_t>(max_recovery_blocks));
  // The tables are made anew for each stripe: those of 64 coefficients take
  // about 5 us, as long as folding 2 KiB into 64 recovery stripes, and a
  // fiftieth of folding 64 KiB (bench/gf16_bench.cpp).
  std::array<gf16_multiplier, max_recovery_blocks> factors;
  for (std::size_t j = 0; j < recovery.size(); ++j) {
    factors[j] =
        gf16_multiplier(recovery_coefficient(static_cast<int>(j), data_index));
  }
  gf16_fold_with(kernel, std::span(factors).first(recovery.size()), data,
                 recovery, bytes);
}

namespace {

// Takes its own copy, because sorting must not disturb the caller's order, which fixes the rows
// and columns of the matrix. Once sorted, duplicates are neighbours and the two ends bound the
// rest.
bool all_different_below(std::vector<int> numbers, int limit) {
  std::sort(numbers.begin(), numbers.end());
  if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
    return false;
  return numbers.empty() || (numbers.front() >= 0 && numbers.back() < limit);
}

// Inverts the k x k matrix m (rows of k) by Gauss-Jordan elimination; false
// when it is singular, which a Cauchy matrix never is.
bool invert(std::vector<std::uint16_t>& m, std::size_t k) {
  // Starts as the identity and undergoes every row operation done on m, so it holds the inverse
  // once m has become the identity.
  std::vector<std::uint16_t> inverse(k * k, 0);
  for (std::size_t i = 0; i < k; ++i) inverse[i * k + i] = 1;
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    while (pivot < k && m[pivot * k + col] == 0) ++pivot;
    if (pivot == k) return false;
    for (std::size_t c = 0; c < k; ++c) {
      std::swap(m[pivot * k + c], m[col * k + c]);
      std::swap(inverse[pivot * k + c], inverse[col * k + c]);
    }
    // Copied out before the loop, which overwrites this very element with 1.
    std::uint16_t scale = gf16_inverse(m[col * k + col]);
    for (std::size_t c = 0; c < k; ++c) {
      m[col * k + c] = gf16_multiply(m[col * k + c], scale);
      inverse[col * k + c] = gf16_multiply(inverse[col * k + c], scale);
    }
    // Clears the column above the pivot as well as below, so no back substitution is needed.
    // Subtracting is XOR here: factor ^ factor * 1 leaves 0.
    for (std::size_t row = 0; row < k; ++row) {
      std::uint16_t factor = m[row * k + col];
      if (row == col || factor == 0) continue;
      for (std::size_t c = 0; c < k; ++c) {
        m[row * k + c] ^= gf16_multiply(factor, m[col * k + c]);
        inverse[row * k + c] ^= gf16_multiply(factor, inverse[col * k + c]);
      }
    }
  }
  m = std::move(inverse);
  return true;
}

}  // namespace

std::optional<erasure_decoder> erasure_decoder::make(int data_count,
                                                     std::vector<int> lost,
                                                     std::vector<int> used) {
  return make_with(gf16_chosen_kernel(), data_count, std::move(lost),
                   std::move(used));
}

std::optional<erasure_decoder> erasure_decoder::make_with(
    gf16_kernel kernel, int data_count, std::vector<int> lost,
    std::vector<int> used) {
  if (data_count < 1 || data_count > max_data_blocks) return std::nullopt;
  if (lost.size() != used.size()) return std::nullopt;
  // Must come before the coefficients are computed, which needs numbers in range. A repeated
  // number would give two equal rows or columns and no inverse. Distinct used numbers also keep k
  // within max_recovery_blocks, the size of the array in fold_present.
  if (!all_different_below(lost, data_count) ||
      !all_different_below(used, max_recovery_blocks))
    return std::nullopt;
  std::size_t k = lost.size();
  // Row r, column l: the coefficient of lost block l in recovery block
  // used[r]; its inverse maps the residues to the lost blocks.
  std::vector<std::uint16_t> m(k * k);
  for (std::size_t r = 0; r < k; ++r)
    for (std::size_t l = 0; l < k; ++l)
      m[r * k + l] = recovery_coefficient(used[r], lost[l]);
  if (!invert(m, k)) return std::nullopt;
  erasure_decoder decoder;
  decoder.fold_ = gf16_kernel_function(kernel);
  decoder.lost_ = std::move(lost);
  decoder.used_ = std::move(used);
  decoder.solve_factors_.resize(k * k);
  // Transposes the inverse so that the factors for one work stripe lie side by side, as a fold
  // needs them. With k = 2, m[1] (lost block 0, work stripe 1) moves to entry 2.
  for (std::size_t r = 0; r < k; ++r)
    for (std::size_t l = 0; l < k; ++l)
      decoder.solve_factors_[r * k + l] = gf16_multiplier(m[l * k + r]);
  return decoder;
}

void erasure_decoder::fold_present(int data_index, const std::uint8_t* data,
                                   std::span<std::uint8_t* const> work,
                                   std::size_t bytes) const {
  assert(work.size() == used_.size());
  assert(bytes % 2 == 0);
  std::array<gf16_multiplier, max_recovery_blocks> factors;
  // Folding a block that the recovery sum already contains cancels it, leaving a residue of lost
  // blocks only. Each present block must therefore be folded exactly once per stripe: a second
  // fold would put it back.
  for (std::size_t r = 0; r < used_.size(); ++r)
    factors[r] = gf16_multiplier(recovery_coefficient(used_[r], data_index));
  fold_(factors.data(), work.size(), data, work.data(), bytes);
}

void erasure_decoder::solve(std::span<const std::uint8_t* const> work,
                            std::span<std::uint8_t* const> out,
                            std::size_t bytes) const {
  std::size_t k = lost_.size();
  assert(work.size() == k && out.size() == k);
  assert(bytes % 2 == 0);
  // Each work stripe is read once and folded into every lost block.
  for (std::size_t l = 0; l < k; ++l) std::memset(out[l], 0, bytes);
  // Folding XORs into out, hence the zeroing first; out[l] ends as the sum over r of inverse(l, r)
  // * work[r].
  for (std::size_t r = 0; r < k; ++r)
    fold_(solve_factors_.data() + r * k, k, work[r], out.data(), bytes);
}

}  // namespace qx
