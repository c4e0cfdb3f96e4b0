#include "format/erasure_code.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "format/galois16.h"

namespace qx {
namespace {

// Multiplication by shifts and adds, reduced bit by bit: the field as its
// definition gives it, apart from the log tables.
std::uint16_t slow_multiply(std::uint16_t a, std::uint16_t b) {
  std::uint32_t product = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (b & (1u << bit)) product ^= static_cast<std::uint32_t>(a) << bit;
  for (int bit = 31; bit >= 16; --bit)
    if (product & (1u << bit)) product ^= gf16_polynomial << (bit - 16);
  return static_cast<std::uint16_t>(product);
}

TEST(Galois16, MultiplicationAgreesWithShiftAndAdd) {
  std::mt19937 random(16);
  for (int i = 0; i < 100000; ++i) {
    auto a = static_cast<std::uint16_t>(random());
    auto b = static_cast<std::uint16_t>(random());
    ASSERT_EQ(gf16_multiply(a, b), slow_multiply(a, b)) << a << " * " << b;
    if (a != 0) {
      ASSERT_EQ(slow_multiply(a, gf16_inverse(a)), 1);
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
        std::vector<std::vector<std::uint8_t>> work;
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
        std::vector<const std::uint8_t*> work_in(work_stripes.begin(),
                                                 work_stripes.end());
        decoder->solve(work_in, out_stripes, bytes);
        for (std::size_t l = 0; l < lost.size(); ++l)
          ASSERT_EQ(out[l], data[lost[l]])
              << data_count << "+" << recovery_count << " mask " << lost_mask;
      }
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
