/*
 * Tests the 16-bit field arithmetic and the erasure code built on it, from single products up to
 * whole sets of blocks. The round trips share one path: fold each data block into zeroed recovery
 * blocks, choose losses, make a decoder, fold the surviving data into copies of the recovery
 * blocks, then solve and compare with the original data. One test walks through all small loss
 * patterns, another runs each available kernel against recovery blocks computed by the slow
 * reference. The random data comes from fixed seeds.
 */
#include "format/erasure_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "format/galois16.h"
#include "format/gf16_kernel.h"
#include "format/gf16_reference.h"

namespace qx {
namespace {

std::uint16_t slow_multiply(std::uint16_t a, std::uint16_t b) {
  return gf16_slow_multiply(a, b);
}

TEST(Galois16, MultiplicationAgreesWithShiftAndAdd) {
  // The standard fixes the output of mt19937 for a given seed, so a failing pair turns up again on
  // the next run.
  std::mt19937 random(16);
  for (int i = 0; i < 100000; ++i) {
    auto a = static_cast<std::uint16_t>(random());
    auto b = static_cast<std::uint16_t>(random());
    ASSERT_EQ(gf16_multiply(a, b), slow_multiply(a, b)) << a << " * " << b;
    // Zero has no inverse, and gf16_inverse asserts on it. The product is checked with the slow
    // multiply because gf16_multiply reads the same tables as the inverse.
    if (a != 0) {
      ASSERT_EQ(slow_multiply(a, gf16_inverse(a)), 1);
    }
  }
}

TEST(ErasureCode, FirstRecoveryBlockIsTheXorOfTheData) {
  // A coefficient of 1 leaves a word unchanged and addition in this field is XOR, so a row of ones
  // makes recovery block 0 plain parity.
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
      std::vector<std::vector<std::uint8_t>> data(
          data_count, std::vector<std::uint8_t>(bytes));
      for (auto& block : data)
        for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
      std::vector<std::vector<std::uint8_t>> recovery(
          recovery_count, std::vector<std::uint8_t>(bytes, 0));
      std::vector<std::uint8_t*> recovery_stripes;
      for (auto& block : recovery) recovery_stripes.push_back(block.data());
      for (int i = 0; i < data_count; ++i)
        fold_into_recovery(i, data[i].data(), recovery_stripes, bytes);

      int blocks = data_count + recovery_count;
      // The low data_count bits stand for data blocks and the bits above them for recovery blocks.
      // With three data and two recovery blocks, mask 9 has bits 0 and 3 set: data block 0 and
      // recovery block 0 are gone, so lost is {0} and used is {1}.
      for (unsigned lost_mask = 0; lost_mask < (1u << blocks); ++lost_mask) {
        std::vector<int> lost;
        std::vector<int> used;
        for (int b = 0; b < data_count; ++b)
          if (lost_mask & (1u << b)) lost.push_back(b);
        for (int j = 0; j < recovery_count; ++j)
          if (!(lost_mask & (1u << (data_count + j)))) used.push_back(j);
        // With fewer recovery blocks left than data blocks lost there is nothing to solve. Mask 0
        // passes this line and tests a decoder with two empty lists.
        if (lost.size() > used.size()) continue;
        // One recovery block is used for each lost data block; the first survivors are kept and
        // the rest ignored.
        used.resize(lost.size());
        auto decoder = erasure_decoder::make(data_count, lost, used);
        ASSERT_TRUE(decoder) << lost_mask;
        std::vector<std::vector<std::uint8_t>> work;
        // The decoder works on copies, because the recovery blocks are needed unchanged for the
        // next masks.
        for (int j : used) work.push_back(recovery[j]);
        std::vector<std::uint8_t*> work_stripes;
        for (auto& w : work) work_stripes.push_back(w.data());
        for (int i = 0; i < data_count; ++i)
          if (!(lost_mask & (1u << i)))
            decoder->fold_present(i, data[i].data(), work_stripes, bytes);
        std::vector<std::vector<std::uint8_t>> out(
            lost.size(), std::vector<std::uint8_t>(bytes));
        std::vector<std::uint8_t*> out_stripes;
        for (auto& o : out) out_stripes.push_back(o.data());
        // A vector of pointers to mutable bytes does not convert to one of pointers to const
        // bytes, so the same stripes are listed again.
        std::vector<const std::uint8_t*> work_in(work_stripes.begin(),
                                                 work_stripes.end());
        decoder->solve(work_in, out_stripes, bytes);
        // Results come in the order of lost: out[l] is data block lost[l], not block l.
        for (std::size_t l = 0; l < lost.size(); ++l)
          ASSERT_EQ(out[l], data[lost[l]])
              << data_count << "+" << recovery_count << " mask " << lost_mask;
      }
    }
  }
}

// Every kernel writes the recovery blocks that the definition gives, word
// by word, and gives back the lost data from them: a small set with a
// length that ends in a partial block of every kernel, and the largest
// set, 255 data blocks and 64 recovery blocks, losing 64 data blocks.
TEST(ErasureCode, EveryKernelEncodesAndDecodesByTheDefinition) {
  struct {
    int data_count, recovery_count;
    // All lengths are even, as a word has two bytes, and none is a multiple of 64: 4102 is 64 * 64
    // + 6, 130 is 2 * 64 + 2 and 66 is 64 + 2. The last set has more recovery than data blocks, so
    // k is 20 and no data block survives to be folded in.
    std::size_t bytes;
  } const sets[] = {{7, 5, 4102}, {255, 64, 130}, {20, 64, 66}};
  std::mt19937 random(7);
  for (const auto& set : sets) {
    std::vector<std::vector<std::uint8_t>> data(
        set.data_count, std::vector<std::uint8_t>(set.bytes));
    for (auto& block : data)
      for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
    std::vector<std::vector<std::uint8_t>> want(
        set.recovery_count, std::vector<std::uint8_t>(set.bytes, 0));
    // The expected blocks are built once per set and without any of the kernels under test, so
    // that a mistake shared by all kernels would still show.
    for (int j = 0; j < set.recovery_count; ++j)
      for (int i = 0; i < set.data_count; ++i)
        gf16_slow_multiply_add(recovery_coefficient(j, i), data[i].data(),
                               want[j].data(), set.bytes);
    // The lost blocks and the recovery blocks used, at random.
    const int k = std::min(set.data_count, set.recovery_count);
    // Shuffling a full list of indices and cutting it to k gives k distinct indices in no sorted
    // order. The seed is fixed, but std::shuffle may choose differently under another standard
    // library.
    std::vector<int> lost(set.data_count);
    std::vector<int> used(set.recovery_count);
    for (int i = 0; i < set.data_count; ++i) lost[i] = i;
    for (int j = 0; j < set.recovery_count; ++j) used[j] = j;
    std::shuffle(lost.begin(), lost.end(), random);
    std::shuffle(used.begin(), used.end(), random);
    lost.resize(k);
    used.resize(k);

    for (gf16_kernel kernel : all_gf16_kernels) {
      // A kernel that this machine cannot run is skipped silently, so a pass speaks only for the
      // kernels available here.
      if (!gf16_kernel_available(kernel)) continue;
      SCOPED_TRACE(gf16_kernel_name(kernel));
      std::vector<std::vector<std::uint8_t>> recovery(
          set.recovery_count, std::vector<std::uint8_t>(set.bytes, 0));
      std::vector<std::uint8_t*> stripes;
      for (auto& block : recovery) stripes.push_back(block.data());
      for (int i = 0; i < set.data_count; ++i)
        fold_into_recovery_with(kernel, i, data[i].data(), stripes, set.bytes);
      ASSERT_EQ(want, recovery) << set.data_count << "+" << set.recovery_count;

      auto decoder =
          erasure_decoder::make_with(kernel, set.data_count, lost, used);
      ASSERT_TRUE(decoder);
      std::vector<std::vector<std::uint8_t>> work;
      for (int j : used) work.push_back(recovery[j]);
      std::vector<std::uint8_t*> work_stripes;
      for (auto& w : work) work_stripes.push_back(w.data());
      std::vector<bool> is_lost(set.data_count, false);
      for (int i : lost) is_lost[i] = true;
      for (int i = 0; i < set.data_count; ++i)
        if (!is_lost[i])
          decoder->fold_present(i, data[i].data(), work_stripes, set.bytes);
      std::vector<std::vector<std::uint8_t>> out(
          k, std::vector<std::uint8_t>(set.bytes));
      std::vector<std::uint8_t*> out_stripes;
      for (auto& o : out) out_stripes.push_back(o.data());
      std::vector<const std::uint8_t*> work_in(work_stripes.begin(),
                                               work_stripes.end());
      decoder->solve(work_in, out_stripes, set.bytes);
      for (int l = 0; l < k; ++l)
        ASSERT_EQ(out[l], data[lost[l]])
            << set.data_count << "+" << set.recovery_count << " lost " << l;
    }
  }
}

TEST(ErasureCode, DecoderRefusesWhatCannotBeSolved) {
  // Two blocks are lost but only one recovery block is given.
  EXPECT_FALSE(erasure_decoder::make(3, {0, 1}, {0}));
  // The same block is named twice, which would give two equal unknowns.
  EXPECT_FALSE(erasure_decoder::make(3, {0, 0}, {0, 1}));
  // With three data blocks the valid indices are 0 to 2.
  EXPECT_FALSE(erasure_decoder::make(3, {3}, {0}));
  // The index is one past the last possible recovery block.
  EXPECT_FALSE(erasure_decoder::make(3, {1}, {max_recovery_blocks}));
  // Losing nothing is a valid request, not an error.
  EXPECT_TRUE(erasure_decoder::make(3, {}, {}));
}

}  // namespace
}  // namespace qx
