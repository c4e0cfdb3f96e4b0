#include "arith/erasure_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "arith/galois16.h"
#include "arith/gf16_kernel.h"
#include "arith/gf16_reference.h"

namespace qx {
namespace {

using block = std::vector<std::uint8_t>;

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

std::vector<block> random_blocks(int count, std::size_t bytes,
                                 std::mt19937& random) {
  std::vector<block> blocks(at(count), block(bytes));
  for (auto& b : blocks)
    for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
  return blocks;
}

// The recovery blocks through the given kernel, or through the one
// fold_into_recovery chooses.
std::vector<block> encode(std::optional<gf16_kernel> kernel,
                          const std::vector<block>& data, int recovery_count,
                          std::size_t bytes) {
  std::vector<block> recovery(at(recovery_count), block(bytes, 0));
  std::vector<std::uint8_t*> stripes;
  for (auto& b : recovery) stripes.push_back(b.data());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int index = static_cast<int>(i);
    if (kernel) {
      fold_into_recovery_with(*kernel, index, data[i].data(), stripes, bytes);
    } else {
      fold_into_recovery(index, data[i].data(), stripes, bytes);
    }
  }
  return recovery;
}

// The blocks decoder.lost() given back from the recovery blocks it uses and
// the data blocks not lost, in the steps of erasure_decoder.
std::vector<block> decode(const erasure_decoder& decoder,
                          const std::vector<block>& data,
                          const std::vector<block>& recovery,
                          std::size_t bytes) {
  std::vector<block> work;
  for (int j : decoder.used()) work.push_back(recovery[at(j)]);
  std::vector<std::uint8_t*> work_stripes;
  for (auto& w : work) work_stripes.push_back(w.data());
  std::vector<bool> lost(data.size(), false);
  for (int i : decoder.lost()) lost[at(i)] = true;
  for (std::size_t i = 0; i < data.size(); ++i)
    if (!lost[i])
      decoder.fold_present(static_cast<int>(i), data[i].data(), work_stripes,
                           bytes);
  std::vector<block> out(decoder.lost().size(), block(bytes));
  std::vector<std::uint8_t*> out_stripes;
  for (auto& o : out) out_stripes.push_back(o.data());
  std::vector<const std::uint8_t*> work_in(work_stripes.begin(),
                                           work_stripes.end());
  decoder.solve(work_in, out_stripes, bytes);
  return out;
}

TEST(Galois16, MultiplicationAgreesWithShiftAndAdd) {
  std::mt19937 random(16);
  for (int i = 0; i < 100000; ++i) {
    auto a = static_cast<std::uint16_t>(random());
    auto b = static_cast<std::uint16_t>(random());
    ASSERT_EQ(gf16_multiply(a, b), gf16_slow_multiply(a, b)) << a << " * " << b;
    if (a != 0) {
      ASSERT_EQ(gf16_slow_multiply(a, gf16_inverse(a)), 1);
    }
  }
}

TEST(ErasureCode, FirstRecoveryBlockIsTheXorOfTheData) {
  for (int i = 0; i < max_data_blocks; ++i)
    EXPECT_EQ(recovery_coefficient(0, i), 1);
}

// Every pattern of up to three lost blocks among up to five data blocks
// and three recovery blocks comes back from the blocks that are left.
TEST(ErasureCode, AnyDataCountBlocksGiveBackTheData) {
  constexpr std::size_t bytes = 64;
  std::mt19937 random(5);
  for (int data_count = 1; data_count <= 5; ++data_count) {
    for (int recovery_count = 1; recovery_count <= 3; ++recovery_count) {
      const std::vector<block> data = random_blocks(data_count, bytes, random);
      const std::vector<block> recovery =
          encode(std::nullopt, data, recovery_count, bytes);
      int blocks = data_count + recovery_count;
      for (unsigned lost_mask = 0; lost_mask < (1u << blocks); ++lost_mask) {
        std::vector<int> lost;
        std::vector<int> used;
        for (int b = 0; b < data_count; ++b)
          if (lost_mask & (1u << b)) lost.push_back(b);
        for (int j = 0; j < recovery_count; ++j)
          if (!(lost_mask & (1u << (data_count + j)))) used.push_back(j);
        if (lost.size() > used.size()) continue;
        used.resize(lost.size());
        auto decoder = erasure_decoder::make(data_count, lost, used);
        ASSERT_TRUE(decoder) << lost_mask;
        const std::vector<block> out = decode(*decoder, data, recovery, bytes);
        for (std::size_t l = 0; l < lost.size(); ++l)
          ASSERT_EQ(out[l], data[at(lost[l])])
              << data_count << "+" << recovery_count << " mask " << lost_mask;
      }
    }
  }
}

// Every kernel writes the recovery blocks that the definition gives, word
// by word, and gives back the lost data from them: a small set with a
// length that ends in a partial block of every kernel, and the largest
// sets, 64 recovery blocks for 20 and for 255 data blocks, losing as many
// data blocks as they can.
TEST(ErasureCode, EveryKernelEncodesAndDecodesByTheDefinition) {
  struct {
    int data_count, recovery_count;
    std::size_t bytes;
  } const sets[] = {{7, 5, 4102}, {255, 64, 130}, {20, 64, 66}};
  std::mt19937 random(7);
  for (const auto& set : sets) {
    const std::vector<block> data =
        random_blocks(set.data_count, set.bytes, random);
    std::vector<block> want(at(set.recovery_count), block(set.bytes, 0));
    for (int j = 0; j < set.recovery_count; ++j)
      for (int i = 0; i < set.data_count; ++i)
        gf16_slow_multiply_add(recovery_coefficient(j, i), data[at(i)].data(),
                               want[at(j)].data(), set.bytes);
    // The lost blocks and the recovery blocks used, at random.
    std::vector<int> lost(at(set.data_count));
    std::vector<int> used(at(set.recovery_count));
    for (std::size_t i = 0; i < lost.size(); ++i) lost[i] = static_cast<int>(i);
    for (std::size_t j = 0; j < used.size(); ++j) used[j] = static_cast<int>(j);
    std::shuffle(lost.begin(), lost.end(), random);
    std::shuffle(used.begin(), used.end(), random);
    const std::size_t k = std::min(lost.size(), used.size());
    lost.resize(k);
    used.resize(k);

    for (gf16_kernel kernel : all_gf16_kernels) {
      if (!gf16_kernel_available(kernel)) continue;
      SCOPED_TRACE(gf16_kernel_name(kernel));
      const std::vector<block> recovery =
          encode(kernel, data, set.recovery_count, set.bytes);
      ASSERT_EQ(want, recovery) << set.data_count << "+" << set.recovery_count;
      auto decoder =
          erasure_decoder::make_with(kernel, set.data_count, lost, used);
      ASSERT_TRUE(decoder);
      const std::vector<block> out =
          decode(*decoder, data, recovery, set.bytes);
      for (std::size_t l = 0; l < k; ++l)
        ASSERT_EQ(out[l], data[at(lost[l])])
            << set.data_count << "+" << set.recovery_count << " lost " << l;
    }
  }
}

TEST(ErasureCode, DecoderRefusesWhatCannotBeSolved) {
  EXPECT_FALSE(erasure_decoder::make(3, {0, 1}, {0}));
  EXPECT_FALSE(erasure_decoder::make(3, {0, 0}, {0, 1}));
  EXPECT_FALSE(erasure_decoder::make(3, {3}, {0}));
  EXPECT_FALSE(erasure_decoder::make(3, {1}, {max_recovery_blocks}));
  EXPECT_TRUE(erasure_decoder::make(3, {}, {}));
}

}  // namespace
}  // namespace qx
