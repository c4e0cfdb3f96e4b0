/*
 * Checks the multiplier tables, the fold of each kernel and the choice of kernel against the slow
 * shift-and-add arithmetic of gf16_reference.h. The table tests need no special CPU, since they
 * work out the bit matrices in plain code. The parameterized tests run once per kernel and mostly
 * go through check(), which folds random data and compares whole buffers. Each test seeds its own
 * generator with a constant, so a failure comes back with the same data on the next run.
 */
#include "arith/gf16_kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

#include "arith/galois16.h"
#include "arith/gf16_multiplier.h"
#include "arith/gf16_reference.h"

namespace qx {
namespace {

using bytes = std::vector<std::uint8_t>;

// Takes the top byte of one 64-bit draw for each byte, so the amount asked for also decides what
// later draws in the same test give.
bytes random_bytes(std::size_t n, std::mt19937_64& rng) {
  bytes b(n);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(rng() >> 56);
  return b;
}

// The factors every kernel must get right: the two ends, one, a factor
// whose tables are all alike in no way, and random ones.
std::vector<std::uint16_t> factors_to_try(std::mt19937_64& rng, int random) {
  std::vector<std::uint16_t> f = {0, 1, 2, 0x8000, 0xFFFF, 0x1234};
  for (int i = 0; i < random; ++i)
    f.push_back(static_cast<std::uint16_t>(rng()));
  return f;
}

TEST(Gf16Multiplier, TablesGiveTheProducts) {
  std::mt19937_64 rng(1);
  for (std::uint16_t c : factors_to_try(rng, 30)) {
    const gf16_multiplier m(c);
    EXPECT_EQ(m.factor, c);
    // Factors divisible by 7, 0 among them, meet every word; the others meet every thirteenth.
    // That still reads every table entry: 13 is odd, so its multiples run through all 256 low
    // bytes, and it is below 256, so no high byte is stepped over.
    for (std::uint32_t w = 0; w < 65536; w += (c % 7 == 0 ? 1 : 13)) {
      auto word = static_cast<std::uint16_t>(w);
      ASSERT_EQ(m.times(word), gf16_slow_multiply(c, word)) << c << " " << w;
      ASSERT_EQ(m.times(word), gf16_multiply(c, word)) << c << " " << w;
    }
  }
}

// The affine byte transform of GFNI, bit by bit: bit i of the result is
// the parity of byte 7 - i of the matrix ANDed with the byte.
std::uint8_t affine_byte(std::uint64_t matrix, std::uint8_t byte) {
  // Row i sits in byte 7 - i, so the matrix 0x0102040810204080 has row i equal to 1 << i and gives
  // the byte back unchanged. That is also bit_matrix[0] for the factor 1.
  unsigned r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const auto row = static_cast<unsigned>(matrix >> (8 * (7 - i)) & 0xFF);
    r |= static_cast<unsigned>(std::popcount(row & byte) & 1) << i;
  }
  return static_cast<std::uint8_t>(r);
}

TEST(Gf16Multiplier, BitMatricesGiveTheProducts) {
  std::mt19937_64 rng(7);
  for (std::uint16_t c : factors_to_try(rng, 30)) {
    const gf16_multiplier m(c);
    for (std::uint32_t w = 0; w < 65536; w += (c % 7 == 0 ? 1 : 13)) {
      const auto lo = static_cast<std::uint8_t>(w);
      const auto hi = static_cast<std::uint8_t>(w >> 8);
      // Matrices 0 and 1 give the product's low byte from the word's low and high byte, 2 and 3
      // its high byte; XOR is the field's addition, so the two parts join without a carry.
      const unsigned got =
          static_cast<unsigned>(affine_byte(m.bit_matrix[0], lo) ^
                                affine_byte(m.bit_matrix[1], hi)) |
          static_cast<unsigned>(affine_byte(m.bit_matrix[2], lo) ^
                                affine_byte(m.bit_matrix[3], hi))
              << 8;
      ASSERT_EQ(got, gf16_slow_multiply(c, static_cast<std::uint16_t>(w)))
          << c << " " << w;
    }
  }
}

class Gf16KernelTest : public testing::TestWithParam<gf16_kernel> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the availability assertion in
    // gf16_kernel_function is not reached.
    if (!gf16_kernel_available(GetParam()))
      GTEST_SKIP() << gf16_kernel_name(GetParam()) << " not available here";
  }

  // Folds n bytes of random words, the source at from_at and destination j
  // at to_at + j bytes into buffers of their own (no byte more, so that
  // ASan sees a read past the end), and compares every destination, the
  // bytes around its range too, with the word-by-word products.
  void check(const std::vector<std::uint16_t>& c, std::size_t n,
             std::size_t from_at, std::size_t to_at, std::mt19937_64& rng) {
    const bytes from = random_bytes(from_at + n, rng);
    std::vector<bytes> to;
    std::vector<bytes> want;
    std::vector<std::uint8_t*> to_ptrs;
    std::vector<gf16_multiplier> m;
    for (std::size_t j = 0; j < c.size(); ++j) {
      // j % 7 gives neighbouring destinations different alignments within one fold.
      const std::size_t at = to_at + j % 7;
      // The `at` bytes before the range and the 3 after it are guards: `want` starts as a copy,
      // and the reference leaves them alone, so a stray write shows up as a difference.
      to.push_back(random_bytes(at + n + 3, rng));
      want.push_back(to.back());
      gf16_slow_multiply_add(c[j], from.data() + from_at,
                             want.back().data() + at, n);
      m.emplace_back(c[j]);
    }
    for (std::size_t j = 0; j < c.size(); ++j)
      to_ptrs.push_back(to[j].data() + to_at + j % 7);
    gf16_fold_with(GetParam(), m, from.data() + from_at, to_ptrs, n);
    for (std::size_t j = 0; j < c.size(); ++j) {
      ASSERT_EQ(want[j], to[j])
          << "destination " << j << " of " << c.size() << ", factor " << c[j]
          << ", " << n << " bytes, source at " << from_at << ", destination at "
          << to_at;
    }
  }
};

// Even lengths up to 400 leave every even tail behind whole 64-byte registers, and 0 must change
// nothing. The destination offset moves with the length: n = 6 with the source at 15 gives (3 +
// 15) % 5 = 3.
TEST_P(Gf16KernelTest, OneDestinationEveryShortLengthAndAlignment) {
  std::mt19937_64 rng(2);
  for (std::uint16_t c : factors_to_try(rng, 4))
    for (std::size_t n = 0; n <= 400; n += 2)
      for (std::size_t from_at : {0u, 1u, 2u, 15u, 33u})
        check({c}, n, from_at, (n / 2 + from_at) % 5, rng);
}

// The lengths end 0, 2 or 62 bytes past a power of two, so long runs are tried with and without a
// tail. n % 3 puts the source at offset 1 for 4096 and 65536, and at 0 for the rest.
TEST_P(Gf16KernelTest, OneDestinationLargeLengths) {
  std::mt19937_64 rng(3);
  for (std::size_t n : {4096u, 65536u, 65538u, 65598u, 262144u + 62u})
    for (std::uint16_t c : factors_to_try(rng, 1)) check({c}, n, n % 3, 1, rng);
}

// Two or more factors take fold_by_blocks into its piece loop, which one factor never enters. Each
// count uses the front of the same list, so factor 0 is in every fold and its destination must
// come out unchanged beside others that change.
TEST_P(Gf16KernelTest, ManyDestinations) {
  std::mt19937_64 rng(4);
  const std::vector<std::uint16_t> all = factors_to_try(rng, 64);
  for (std::size_t count : {2u, 3u, 4u, 8u, 16u, 33u, 64u}) {
    std::vector<std::uint16_t> c(
        all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t n : {0u, 2u, 30u, 62u, 64u, 66u, 130u, 398u, 9034u})
      check(c, n, count % 4, count % 3, rng);
  }
}

// In place the result is (c ^ 1) * data, so the factor 1 must clear the range to zeros. The byte
// in front of it makes the address odd for a kernel and serves as a guard.
TEST_P(Gf16KernelTest, SourceMayBeTheDestination) {
  std::mt19937_64 rng(5);
  for (std::uint16_t c : factors_to_try(rng, 2)) {
    for (std::size_t n : {0u, 2u, 34u, 64u, 1000u, 4098u}) {
      bytes data = random_bytes(n + 1, rng);
      bytes want = data;
      // The reference reads from an untouched copy, so the expected bytes do not depend on its own
      // order of reads and writes.
      const bytes before = data;
      gf16_slow_multiply_add(c, before.data() + 1, want.data() + 1, n);
      const gf16_multiplier m(c);
      std::uint8_t* to = data.data() + 1;
      gf16_fold_with(GetParam(), {&m, 1}, to, {&to, 1}, n);
      ASSERT_EQ(want, data) << "factor " << c << ", " << n << " bytes";
    }
  }
}

// The names become the last part of the test names, where GoogleTest takes only letters, digits
// and underscores and wants no duplicates.
std::string kernel_name(const testing::TestParamInfo<gf16_kernel>& info) {
  return gf16_kernel_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Gf16KernelTest,
                         testing::ValuesIn(all_gf16_kernels), kernel_name);

TEST(Gf16Kernel, MultiplyAddGoesThroughTheChosenKernel) {
  std::mt19937_64 rng(6);
  const bytes from = random_bytes(1002, rng);
  bytes to = random_bytes(1002, rng);
  bytes want = to;
  gf16_slow_multiply_add(0xBEEF, from.data(), want.data(), from.size());
  gf16_multiply_add(0xBEEF, from.data(), to.data(), from.size());
  EXPECT_EQ(want, to);
  // A zero factor returns before any kernel is called, so the earlier result must still stand.
  gf16_multiply_add(0, from.data(), to.data(), from.size());
  EXPECT_EQ(want, to);
}

// The choice and the availability check read the CPU features in separate code; this test holds
// the two together.
TEST(Gf16Kernel, ChosenKernelIsAvailable) {
  const gf16_kernel chosen = gf16_chosen_kernel();
  EXPECT_TRUE(gf16_kernel_available(chosen)) << gf16_kernel_name(chosen);
  // The line that shows in a test log which kernel this processor got.
  const cpu_features& f = this_cpu();
  std::cout << "gf16 kernel: " << gf16_kernel_name(chosen) << " (ssse3 "
            << f.ssse3 << ", avx2 " << f.avx2 << ", avx512bw " << f.avx512bw
            << ", gfni " << f.gfni << ", neon " << f.neon << ")\n";
}

// gf16_choose_kernel looks only at its argument, so every row can be tested on any processor. From
// the second to the fifth row each adds one feature, and the choice must move up with it.
TEST(Gf16Kernel, ChoiceFollowsTheFeatures) {
  using k = gf16_kernel;
  struct {
    cpu_features cpu;
    k kernel;
  } const cases[] = {
      {{}, k::scalar},
      {{.ssse3 = true}, k::ssse3},
      {{.ssse3 = true, .avx2 = true}, k::avx2},
      {{.ssse3 = true, .avx2 = true, .avx512bw = true}, k::avx512bw},
      {{.ssse3 = true, .avx2 = true, .avx512bw = true, .gfni = true}, k::gfni},
      {{.neon = true}, k::neon},
  };
  for (const auto& c : cases) {
    // Comparing names rather than enum values lets a failure print which kernels differ.
    EXPECT_STREQ(gf16_kernel_name(c.kernel),
                 gf16_kernel_name(gf16_choose_kernel(c.cpu)))
        << c.cpu.ssse3 << c.cpu.avx2 << c.cpu.avx512bw << c.cpu.gfni
        << c.cpu.neon;
  }
}

}  // namespace
}  // namespace qx
