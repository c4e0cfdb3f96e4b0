/*
 * Checks the checksum routines against references that work in other ways: fixed values, the byte
 * step, a bitwise XMODEM division and zlib. The byte step is pinned first by table values, then
 * serves as the reference for the kernels, which run as parameters of one fixture and are skipped
 * where the CPU lacks them. Short inputs go through many lengths and alignments inside fenced
 * buffers; long ones come from one shared random sample, cut into pieces whose accumulators are
 * known. The last tests cover shifting and combining, where lengths are too large to fold
 * outright.
 */
#include "arith/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "arith/crc_kernel.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a macro, Clang through __has_feature. That query sits in an
// #if of its own below, because a compiler without __has_feature could not parse it in the same
// condition.
#define QX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif
#if defined(QX_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace qx {
namespace {

using namespace std::literals;
using bytes = std::vector<std::uint8_t>;

// A fixed seed gives the same bytes on every run and platform, as the standard fixes the output of
// mt19937_64; a failure can thus be repeated. Each byte is the top eight bits of one draw.
bytes random_bytes(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  bytes b(n);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(rng() >> 56);
  return b;
}

// Complemented going in and coming out, which is the form zlib's crc32 returns when started from
// 0.
std::uint32_t finished_crc32(const void* p, std::size_t n) {
  return ~crc32_fold(0xFFFFFFFFu, p, n);
}

// CRC-16/XMODEM bit by bit: the message and sixteen zero bits divided by
// x^16 + x^12 + x^5 + 1, the divisor xored in as each top bit leaves.
std::uint16_t xmodem(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // The byte enters at the top of the accumulator, not at the low end as in crc16_update. That
    // has the effect of the sixteen zero bits, so none need to be fed afterwards.
    crc = static_cast<std::uint16_t>(crc ^ (p[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021
                                                      : crc << 1);
    }
  }
  return crc;
}

// The byte step's accumulators after each prefix of data: entry n is that
// of the first n bytes.
template <typename Crc, typename Step>
std::vector<Crc> prefix_crcs(const bytes& data, Crc start, Step step) {
  // The start value is entry 0, the accumulator of no bytes, so the result has one entry more than
  // data.
  std::vector<Crc> out{start};
  for (std::uint8_t byte : data) out.push_back(step(out.back(), byte));
  return out;
}

// A 64-byte aligned buffer in which, under ASan, only a chosen range may be
// read, so a kernel that reads outside its bytes stops the test.
class fenced_buffer {
 public:
  // With the base aligned to 64, an offset into data() is also the address modulo 64, which the
  // tests use as the alignment.
  explicit fenced_buffer(std::size_t size)
      : size_(size),
        data_(static_cast<std::uint8_t*>(
            ::operator new[](size, std::align_val_t{64}))) {}
  ~fenced_buffer() {
    // Fencing the full range leaves nothing poisoned before the memory goes back to the allocator.
    fence(0, size_);
    ::operator delete[](data_, std::align_val_t{64});
  }
  // The buffer owns its raw pointer; a copy would free it a second time.
  fenced_buffer(const fenced_buffer&) = delete;
  fenced_buffer& operator=(const fenced_buffer&) = delete;

  std::uint8_t* data() { return data_; }

  /// Leaves only [at, at + n) readable.
  void fence(std::size_t at, std::size_t n) {
#if defined(QX_TEST_ASAN)
    // Everything is opened first, so a call does not depend on the range set before it. The range
    // must lie within the buffer: size_ - at - n is unsigned and would wrap.
    ASAN_UNPOISON_MEMORY_REGION(data_, size_);
    ASAN_POISON_MEMORY_REGION(data_, at);
    ASAN_POISON_MEMORY_REGION(data_ + at + n, size_ - at - n);
#else
    (void)at, (void)n;
#endif
  }

 private:
  std::size_t size_;
  std::uint8_t* data_;
};

// Neither start value is 0, so a kernel that loses the accumulator it is handed gives a wrong
// result even on its first block.
constexpr std::uint16_t crc16_start = 0x1D0F;
constexpr std::uint32_t crc32_start = 0xFFFFFFFFu;

// Several MiB of random bytes cut into pieces of random lengths, with the
// byte-step accumulators at every cut.
struct large_sample {
  bytes data;
  // Begins with 0, ends with data.size() and never decreases; piece i is [cuts[i], cuts[i + 1]).
  // Neighbours may be equal, which makes an empty piece.
  std::vector<std::size_t> cuts;
  // Entry i belongs to the first cuts[i] bytes, folded from crc16_start; crc32 below is laid out
  // the same way from crc32_start.
  std::vector<std::uint16_t> crc16;
  std::vector<std::uint32_t> crc32;
};

const large_sample& sample() {
  // Built at first use and shared by the tests, since taking 8 MiB through the byte steps is the
  // slow part.
  static const large_sample s = [] {
    large_sample made;
    made.data = random_bytes(8 << 20, 2);
    std::mt19937_64 rng(3);
    for (std::size_t at = 0; at < made.data.size();) {
      made.cuts.push_back(at);
      // Drawing the power of two first spreads the lengths over all magnitudes; a plain uniform
      // draw would give hardly any short pieces. A draw of 4 makes the limit 16 and the piece 0 to
      // 16 bytes long.
      std::size_t limit = std::size_t{1} << (rng() % 21);
      at = std::min(made.data.size(),
                    at + static_cast<std::size_t>(rng() % (limit + 1)));
    }
    made.cuts.push_back(made.data.size());
    std::uint16_t c16 = crc16_start;
    std::uint32_t c32 = crc32_start;
    std::size_t cut = 0;
    for (std::size_t i = 0;; ++i) {
      // A loop rather than an if, because equal cuts each need an entry. The index runs up to
      // data.size() itself, so the final cut is recorded before the break below.
      while (cut < made.cuts.size() && made.cuts[cut] == i) {
        made.crc16.push_back(c16);
        made.crc32.push_back(c32);
        ++cut;
      }
      if (i == made.data.size()) break;
      c16 = crc16_update(c16, made.data[i]);
      c32 = crc32_update(c32, made.data[i]);
    }
    return made;
  }();
  return s;
}

TEST(Crc, TableSpotValues) {
  // Entry i of a table is what the byte step adds for an accumulator whose
  // outgoing byte is i and whose other bits are clear.
  struct {
    unsigned index;
    std::uint16_t t16;
  } const t16_cases[] = {{0x00, 0x0000}, {0x01, 0x1021}, {0x02, 0x2042},
                         {0x03, 0x3063}, {0x80, 0x9188}, {0xFF, 0x1EF0}};
  for (const auto& c : t16_cases) {
    // For index 1 the accumulator is 0x0100: shifted left, its low 16 bits are 0, and what remains
    // is T16[1] = 0x1021.
    EXPECT_EQ(c.t16, crc16_update(static_cast<std::uint16_t>(c.index << 8), 0))
        << c.index;
  }
  struct {
    std::uint32_t index;
    std::uint32_t t32;
  } const t32_cases[] = {{0x00, 0x00000000},
                         {0x01, 0x77073096},
                         {0x02, 0xEE0E612C},
                         {0x80, 0xEDB88320},
                         {0xFF, 0x2D02EF8D}};
  for (const auto& c : t32_cases) {
    EXPECT_EQ(c.t32, crc32_update(c.index, 0)) << c.index;
  }
  // The shift is logical: the top bits come in clear.
  EXPECT_EQ(0x00800000u, crc32_update(0x80000000u, 0));
}

// Each kernel against the byte steps, which are the reference.
class CrcKernelTest : public testing::TestWithParam<crc_kernel> {
 protected:
  // A skip in SetUp also keeps the test body from running, so the calls below meet the rule that
  // the kernel be available.
  void SetUp() override {
    if (!crc_kernel_available(GetParam())) {
      GTEST_SKIP() << crc_kernel_name(GetParam()) << " cannot run here";
    }
  }
  std::uint16_t crc16(std::uint16_t crc, const void* p, std::size_t n) {
    return crc16_fold_with(GetParam(), crc, p, n);
  }
  std::uint32_t crc32(std::uint32_t crc, const void* p, std::size_t n) {
    return crc32_fold_with(GetParam(), crc, p, n);
  }
  std::uint16_t crc16_copy(std::uint16_t crc, void* dest, const void* src,
                           std::size_t n) {
    return crc16_fold_copy_with(GetParam(), crc, dest, src, n);
  }
  std::uint32_t crc32_copy(std::uint32_t crc, void* dest, const void* src,
                           std::size_t n) {
    return crc32_fold_copy_with(GetParam(), crc, dest, src, n);
  }
};

TEST_P(CrcKernelTest, CheckValues) {
  // Up to two bytes pass through unreduced, hence 0x4142 for "AB". The third brings in the table:
  // for "abc", 0x6162 shifted with 0x63 is 0x6263, and xored with T16[0x61] = 0x7C87 gives 0x1EE4.
  // Two zero bytes after "123456789" flush 0xBEEF into 0x31C3, the XMODEM check value. The sv
  // suffix keeps the zero bytes in the length.
  struct {
    std::string_view message;
    std::uint16_t crc;
  } const crc16_cases[] = {
      {""sv, 0x0000},
      {"\0"sv, 0x0000},
      {"\x7F"sv, 0x007F},
      {"\xFF"sv, 0x00FF},
      {"AB"sv, 0x4142},
      {"abc"sv, 0x1EE4},
      {"123456789"sv, 0xBEEF},
      {"123456789\0"sv, 0xA915},
      {"123456789\0\0"sv, 0x31C3},
  };
  for (const auto& c : crc16_cases) {
    EXPECT_EQ(c.crc, crc16(0, c.message.data(), c.message.size())) << c.message;
  }
  struct {
    std::string_view message;
    std::uint32_t crc;
  } const crc32_cases[] = {
      {""sv, 0x00000000},
      {"123456789"sv, 0xCBF43926},
      {"abc"sv, 0x352441C2},
  };
  for (const auto& c : crc32_cases) {
    EXPECT_EQ(c.crc, ~crc32(0xFFFFFFFFu, c.message.data(), c.message.size()))
        << c.message;
  }
  // A part holding the whole file 123456789: its CRC-32 covers the data and
  // then the whole-file CRC line.
  std::uint32_t part = crc32(0xFFFFFFFFu, "123456789", 9);
  // This is the raw accumulator, the complement of 0xCBF43926. It must go uncomplemented into the
  // next fold; only the end result is inverted.
  EXPECT_EQ(0x340BC6D9u, part);
  part = crc32(part, "CBF43926\n", 9);
  EXPECT_EQ(0x776D942Eu, ~part);
}

TEST_P(CrcKernelTest, FoldCopyMatchesByteStepsAtEveryLengthAndAlignment) {
  constexpr std::size_t max_length = 4096;
  constexpr std::size_t alignments = 64;
  // Guard bytes on both sides of the destination must stay as they are.
  constexpr std::size_t guard = 64;
  constexpr std::uint8_t guard_byte = 0xA5;
  const bytes data = random_bytes(max_length, 7);
  // One pass yields the expected value for every length from 0 to 4096, instead of folding afresh
  // for each.
  const std::vector<std::uint16_t> want16 =
      prefix_crcs(data, crc16_start, crc16_update);
  const std::vector<std::uint32_t> want32 =
      prefix_crcs(data, crc32_start, crc32_update);
  constexpr std::size_t from_size = alignments - 1 + max_length;
  // Room for the worst case: 64 guard bytes, an offset of 63, 4096 bytes and 64 guard bytes again.
  constexpr std::size_t to_size = guard + alignments - 1 + max_length + guard;
  fenced_buffer from(from_size), to(to_size);
  auto untouched = [](const std::uint8_t* p) {
    return std::all_of(p, p + guard,
                       [](std::uint8_t b) { return b == guard_byte; });
  };
  // Each length is copied between eight pairs of alignments; over the
  // lengths the pairs run through every destination alignment against each
  // of a few source alignments.
  constexpr std::size_t source_alignments[] = {0, 1, 17, 40};
  for (std::size_t n = 0; n <= max_length; ++n) {
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t a = source_alignments[k % 4];
      // For a fixed k the destination moves on by one with each length, and so meets all 64
      // alignments in 64 lengths. Values of k that differ by 4 share a source alignment, with
      // destinations 32 apart: at n = 10, k = 1 copies from 1 to 18 and k = 5 from 1 to 50.
      const std::size_t d = (n + 8 * k) % alignments;
      std::uint8_t* src = from.data() + a;
      std::uint8_t* dest = to.data() + guard + d;
      for (int width : {16, 32}) {
        auto where = [&] {
          return testing::Message() << "CRC-" << width << ", length " << n
                                    << " from " << a << " to " << d;
        };
        // The fences of the previous round are still up and would stop the memcpy and memset
        // below.
        from.fence(0, from_size);
        to.fence(0, to_size);
        std::memcpy(src, data.data(), n);
        // The fill covers the destination as well as both guards. Otherwise bytes left there by an
        // earlier copy could pass for the work of this one.
        std::memset(to.data(), guard_byte, guard + d + n + guard);
        from.fence(a, n);
        to.fence(guard + d, n);
        if (width == 16) {
          ASSERT_EQ(want16[n], crc16_copy(crc16_start, dest, src, n))
              << where();
        } else {
          ASSERT_EQ(want32[n], crc32_copy(crc32_start, dest, src, n))
              << where();
        }
        // The guards lie outside the fence and have to be opened before they can be read.
        to.fence(0, to_size);
        ASSERT_EQ(0, std::memcmp(dest, data.data(), n)) << where();
        // The guards show a stray write in builds without ASan too, where fence does nothing.
        ASSERT_TRUE(untouched(dest - guard) && untouched(dest + n)) << where();
      }
    }
  }
}

using CrcFastKernelTest = CrcKernelTest;

// The alias gives this suite a name of its own on the same fixture, so it can be instantiated with
// a different list of kernels.
TEST_P(CrcFastKernelTest, MatchesByteStepsAtEveryLengthAndAlignment) {
  constexpr std::size_t max_length = 4096;
  constexpr std::size_t alignments = 64;
  const bytes data = random_bytes(max_length, 1);
  // The data is the same at every alignment, so each length's accumulator
  // is computed once.
  const std::vector<std::uint16_t> want16 =
      prefix_crcs(data, crc16_start, crc16_update);
  const std::vector<std::uint32_t> want32 =
      prefix_crcs(data, crc32_start, crc32_update);
  constexpr std::size_t size = alignments - 1 + max_length;
  fenced_buffer buffer(size);
  for (std::size_t a = 0; a < alignments; ++a) {
    std::uint8_t* p = buffer.data() + a;
    // Lifts the fence left by the last length of the previous alignment, so that the data can be
    // written at its new place.
    buffer.fence(0, size);
    std::memcpy(p, data.data(), max_length);
    for (std::size_t n = 0; n <= max_length; ++n) {
      // The readable range ends exactly at the nth byte, so a kernel that loads a whole block for
      // a shorter tail is caught.
      buffer.fence(a, n);
      ASSERT_EQ(want16[n], crc16(crc16_start, p, n))
          << "length " << n << " at alignment " << a;
      ASSERT_EQ(want32[n], crc32(crc32_start, p, n))
          << "length " << n << " at alignment " << a;
    }
  }
}

TEST_P(CrcFastKernelTest, MatchesByteStepsOnLargeBuffers) {
  const large_sample& s = sample();
  std::uint16_t c16 = crc16_start;
  std::uint32_t c32 = crc32_start;
  for (std::size_t i = 0; i + 1 < s.cuts.size(); ++i) {
    const std::uint8_t* p = s.data.data() + s.cuts[i];
    std::size_t n = s.cuts[i + 1] - s.cuts[i];
    // The accumulator is carried from piece to piece, so each piece, the empty ones included,
    // starts from what the kernel itself made of the earlier ones. The comparison after each step
    // names the first piece that goes wrong.
    c16 = crc16(c16, p, n);
    c32 = crc32(c32, p, n);
    ASSERT_EQ(s.crc16[i + 1], c16) << "piece " << i << " of " << n << " bytes";
    ASSERT_EQ(s.crc32[i + 1], c32) << "piece " << i << " of " << n << " bytes";
  }
  // The same bytes in a single call, where the kernel's main loop runs longest without a break.
  EXPECT_EQ(s.crc16.back(), crc16(crc16_start, s.data.data(), s.data.size()));
  EXPECT_EQ(s.crc32.back(), crc32(crc32_start, s.data.data(), s.data.size()));
}

TEST_P(CrcFastKernelTest, FoldCopyMatchesByteStepsOnLargeBuffers) {
  const large_sample& s = sample();
  // The copies stand at another alignment than the source.
  bytes copy16(17 + s.data.size()), copy32(17 + s.data.size());
  std::uint8_t* to16 = copy16.data() + 17;
  std::uint8_t* to32 = copy32.data() + 17;
  std::uint16_t c16 = crc16_start;
  std::uint32_t c32 = crc32_start;
  for (std::size_t i = 0; i + 1 < s.cuts.size(); ++i) {
    const std::uint8_t* p = s.data.data() + s.cuts[i];
    std::size_t n = s.cuts[i + 1] - s.cuts[i];
    // Each piece lands at its own offset, so the pieces together must rebuild the sample.
    c16 = crc16_copy(c16, to16 + s.cuts[i], p, n);
    c32 = crc32_copy(c32, to32 + s.cuts[i], p, n);
    ASSERT_EQ(s.crc16[i + 1], c16) << "piece " << i << " of " << n << " bytes";
    ASSERT_EQ(s.crc32[i + 1], c32) << "piece " << i << " of " << n << " bytes";
  }
  // Compared only after the last piece, so damage done by a later piece to an earlier one shows as
  // well.
  EXPECT_EQ(0, std::memcmp(to16, s.data.data(), s.data.size()));
  EXPECT_EQ(0, std::memcmp(to32, s.data.data(), s.data.size()));
}

// Becomes the last part of the test's name, which has to be unique and made of letters, digits or
// underscores; the names from crc_kernel_name are.
std::string kernel_name(const testing::TestParamInfo<crc_kernel>& info) {
  return crc_kernel_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Kernels, CrcKernelTest,
                         testing::ValuesIn(all_crc_kernels), kernel_name);
// Leaves out table, which is the byte step itself and would only be compared with its own method.
INSTANTIATE_TEST_SUITE_P(Kernels, CrcFastKernelTest,
                         testing::Values(crc_kernel::slice16,
                                         crc_kernel::pclmul,
                                         crc_kernel::vpclmul,
                                         crc_kernel::armcrc, crc_kernel::pmull),
                         kernel_name);

TEST(Crc, ChosenKernelsAreAvailable) {
  const crc_kernel crc16 = crc16_chosen_kernel();
  const crc_kernel crc32 = crc32_chosen_kernel();
  EXPECT_TRUE(crc_kernel_available(crc16)) << crc_kernel_name(crc16);
  EXPECT_TRUE(crc_kernel_available(crc32)) << crc_kernel_name(crc32);
  // The line that shows in a test log which kernels this processor got.
  const cpu_features& f = this_cpu();
  std::cout << "crc kernels: CRC-16 " << crc_kernel_name(crc16) << ", CRC-32 "
            << crc_kernel_name(crc32) << " (pclmul " << f.pclmul << ", vpclmul "
            << f.vpclmul << ", crc32 " << f.armcrc << ", pmull " << f.pmull
            << ")\n";
}

TEST(Crc, ChoiceFollowsTheFeatures) {
  using k = crc_kernel;
  struct {
    cpu_features cpu;
    k crc16, crc32;
  } const cases[] = {
      {{}, k::slice16, k::slice16},
      {{.pclmul = true}, k::pclmul, k::pclmul},
      {{.pclmul = true, .vpclmul = true}, k::vpclmul, k::vpclmul},
      // A Raspberry Pi 4 (Cortex-A72 without the cryptographic extension).
      {{.armcrc = true}, k::slice16, k::armcrc},
      {{.armcrc = true, .pmull = true}, k::pmull, k::armcrc},
      {{.pmull = true}, k::pmull, k::pmull},
  };
  for (const auto& c : cases) {
    // The features are passed in rather than read from the machine, so the choice for an ARM
    // processor can be checked on x86 and the other way round.
    const crc_kernel_choice got = crc_choose_kernels(c.cpu);
    // Names are compared so that a failure prints them. On const char* EXPECT_EQ compares
    // pointers, which works because a kernel's name comes from a single return statement.
    EXPECT_EQ(crc_kernel_name(c.crc16), crc_kernel_name(got.crc16))
        << c.cpu.pclmul << c.cpu.vpclmul << c.cpu.armcrc << c.cpu.pmull;
    EXPECT_EQ(crc_kernel_name(c.crc32), crc_kernel_name(got.crc32))
        << c.cpu.pclmul << c.cpu.vpclmul << c.cpu.armcrc << c.cpu.pmull;
  }
}

TEST(Crc, Crc32MatchesZlib) {
  const large_sample& s = sample();
  std::mt19937_64 rng(4);
  for (int i = 0; i < 40; ++i) {
    // The power is at most 2^23, which is the size of the sample, so n never exceeds it and the
    // subtraction for the offset below cannot wrap.
    auto n = static_cast<std::size_t>(rng() %
                                      ((std::uint64_t{1} << (rng() % 24)) + 1));
    auto at = static_cast<std::size_t>(rng() % (s.data.size() - n + 1));
    const std::uint8_t* p = s.data.data() + at;
    // The leading :: selects zlib's function, which complements on its own and therefore starts
    // from 0.
    ASSERT_EQ(::crc32(0, p, static_cast<uInt>(n)), finished_crc32(p, n))
        << n << " bytes at " << at;
  }
  EXPECT_EQ(::crc32(0, s.data.data(), static_cast<uInt>(s.data.size())),
            finished_crc32(s.data.data(), s.data.size()));
}

TEST(Crc, FoldCopyMatchesZlibAndByteSteps) {
  const large_sample& s = sample();
  bytes copy(5 + s.data.size());
  EXPECT_EQ(::crc32(0, s.data.data(), static_cast<uInt>(s.data.size())),
            ~crc32_fold_copy(crc32_start, copy.data() + 5, s.data.data(),
                             s.data.size()));
  EXPECT_EQ(0, std::memcmp(copy.data() + 5, s.data.data(), s.data.size()));
  // This copy goes two bytes lower than the first. What the first left behind is now out of place,
  // so the comparison below cannot pass on it.
  EXPECT_EQ(s.crc16.back(), crc16_fold_copy(crc16_start, copy.data() + 3,
                                            s.data.data(), s.data.size()));
  EXPECT_EQ(0, std::memcmp(copy.data() + 3, s.data.data(), s.data.size()));
}

TEST(Crc, Crc32CombineMatchesZlib) {
  const std::uint64_t lengths[] = {0,
                                   1,
                                   3,
                                   4,
                                   16,
                                   255,
                                   4096,
                                   65537,
                                   0x7FFFFFFF,
                                   0xFFFFFFFF,
                                   0x100000000,
                                   0x123456789ABCD,
                                   std::numeric_limits<std::int64_t>::max()};
  std::mt19937 rng(5);
  for (std::uint64_t length : lengths) {
    for (int i = 0; i < 4; ++i) {
      // mt19937 draws 32 bits, in a type that may be wider.
      auto a = static_cast<std::uint32_t>(rng());
      // Random values will do in place of real CRCs: combining only multiplies and adds
      // polynomials, and any 32 bits are a valid operand. That allows lengths no buffer could
      // hold.
      auto b = static_cast<std::uint32_t>(rng());
      // Behind zero bytes only the CRC of nothing, 0, can follow; zlib up
      // to 1.2.11 answers a for any b there, later versions a ^ b.
      if (length == 0) b = 0;
      // zlib takes the length as a z_off_t, a long: on Windows 32 bits, too
      // few for the lengths beyond it, which zlib cannot be asked there.
      if (length >
          static_cast<std::uint64_t>(std::numeric_limits<z_off_t>::max()))
        continue;
      EXPECT_EQ(::crc32_combine(a, b, static_cast<z_off_t>(length)),
                crc32_combine(a, b, length))
          << std::hex << a << " " << b << " " << std::dec << length;
    }
  }
}

TEST(Crc, Crc16MatchesXmodemOfAllButTheLastTwoBytes) {
  // Shift-in folding of M is CRC-16/XMODEM of M without its last two bytes,
  // plus those two bytes read big-endian. A start value acts as two bytes
  // standing before M.
  const bytes data = random_bytes(2048, 6);
  EXPECT_EQ(0, crc16_fold(0, data.data(), 0));
  EXPECT_EQ(data[0], crc16_fold(0, data.data(), 1));
  const std::uint16_t starts[] = {0x0000, 0xFFFF, 0x1D0F};
  for (std::uint16_t start : starts) {
    // Folding two bytes onto a start value multiplies it by x^16, just what XMODEM does with those
    // two bytes as message; a start of 0 contributes nothing.
    const std::uint8_t before[] = {static_cast<std::uint8_t>(start >> 8),
                                   static_cast<std::uint8_t>(start)};
    std::uint16_t x = xmodem(0, before, 2);  // XMODEM of before, data[0, n-2)
    for (std::size_t n = 2; n <= data.size(); ++n) {
      auto last_two =
          static_cast<std::uint16_t>(data[n - 2] << 8 | data[n - 1]);
      ASSERT_EQ(x ^ last_two, crc16_fold(start, data.data(), n))
          << "length " << n << " from " << start;
      // Keeps x in step with n: at the top of the loop it covers the start bytes and the first n -
      // 2 bytes of data. One byte per round spares a fresh division for each length.
      x = xmodem(x, &data[n - 2], 1);
    }
  }
  const large_sample& s = sample();
  // Five bytes past a multiple of 16, so a long input also ends in a partial block.
  constexpr std::size_t n = (1 << 20) + 5;
  auto last_two =
      static_cast<std::uint16_t>(s.data[n - 2] << 8 | s.data[n - 1]);
  EXPECT_EQ(xmodem(0, s.data.data(), n - 2) ^ last_two,
            crc16_fold(0, s.data.data(), n));
}

TEST(Crc, Crc16ShiftMatchesZeroBytes) {
  // x has order 32767 modulo x^16 + x^12 + x^5 + 1, so n zero bytes move an
  // accumulator as n mod 32767 do.
  const std::uint64_t lengths[] = {0,
                                   1,
                                   2,
                                   3,
                                   16,
                                   100,
                                   32766,
                                   32767,
                                   32768,
                                   100000,
                                   0xFFFFFFFF,
                                   1ull << 40,
                                   std::numeric_limits<std::uint64_t>::max()};
  const std::uint16_t crcs[] = {0x0001, 0x8000, 0xBEEF, 0xFFFF};
  for (std::uint16_t crc : crcs) {
    for (std::uint64_t n : lengths) {
      std::uint16_t want = crc;
      // The reduced count keeps this loop below 32767 steps even for the largest length: 2^64 - 1
      // leaves 15, 32768 leaves 1, and 32767 leaves 0, where the accumulator must come back
      // unchanged.
      for (std::uint64_t i = 0; i < n % 32767; ++i)
        want = crc16_update(want, 0);
      EXPECT_EQ(want, crc16_shift(crc, n)) << crc << " by " << n;
    }
  }
}

TEST(Crc, CombineJoinsPieces) {
  const large_sample& s = sample();
  struct {
    std::size_t length_a, length_b;
  } const cases[] = {{0, 0},   {0, 7},      {7, 0},           {1, 1},
                     {2, 300}, {4097, 129}, {100000, 1 << 20}};
  for (const auto& c : cases) {
    const std::uint8_t* a = s.data.data();
    // B begins where A ends, so folding n bytes from a gives the checksum of the joined pieces
    // without copying them.
    const std::uint8_t* b = a + c.length_a;
    std::size_t n = c.length_a + c.length_b;
    // B has to be folded from 0. With another start value its accumulator would hold a term of its
    // own, and the sum would no longer be that of the whole.
    EXPECT_EQ(crc16_fold(0, a, n),
              crc16_combine(crc16_fold(0, a, c.length_a),
                            crc16_fold(0, b, c.length_b), c.length_b))
        << c.length_a << " + " << c.length_b;
    EXPECT_EQ(finished_crc32(a, n),
              crc32_combine(finished_crc32(a, c.length_a),
                            finished_crc32(b, c.length_b), c.length_b))
        << c.length_a << " + " << c.length_b;
  }
}

}  // namespace
}  // namespace qx
