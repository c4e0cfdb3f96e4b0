// Throughput of the checksum kernels against zlib's crc32, all over the same
// 64 MiB of random bytes, over its first 256 KiB (one stream buffer, which
// stays in the cache) and over its first 16 KiB. The copying folds run
// beside a fold followed by a copy in 64-byte moves, as the output stream
// copies, and beside memcpy; their destination stands 17 bytes past a page,
// as a part's data stands behind its header.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "arith/crc.h"
#include "arith/crc_kernel.h"

namespace {

// Sizes are in bytes and signed 64-bit because benchmark arguments are; the lambdas cast them to
// size_t. Both buffers are allocated once for this largest size and shorter runs use their first
// bytes, so no registered size may exceed it.
constexpr std::int64_t large = 64 << 20;
constexpr std::int64_t stream_buffer = 256 << 10;
constexpr std::int64_t small_buffer = 16 << 10;
constexpr std::size_t page = 4096;
// Must not exceed page, the only spare room destination() allocates beyond the largest run.
constexpr std::size_t dest_offset = 17;

// Memory from std::aligned_alloc has to go back through std::free; unique_ptr's default deleter
// would call delete[] on it.
struct release {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using page_block = std::unique_ptr<std::uint8_t[], release>;

// Rounds n down to whole pages, so that the size is a multiple of the alignment: 5000 would give
// only 4096 bytes. Callers therefore pass multiples of page.
page_block page_aligned(std::size_t n) {
  return page_block(
      static_cast<std::uint8_t*>(std::aligned_alloc(page, n / page * page)));
}

const std::uint8_t* source() {
  // Filled on the first call only; every later call returns the same bytes.
  static const page_block data = [] {
    page_block d = page_aligned(large);
    // The fixed seed gives every run the same input.
    std::mt19937_64 rng(1);
    for (std::size_t i = 0; i < static_cast<std::size_t>(large); ++i) {
      d[i] = static_cast<std::uint8_t>(rng() >> 56);
    }
    return d;
  }();
  return data.get();
}

std::uint8_t* destination() {
  static const page_block data = [] {
    // The extra page holds the shift: 17 + large stays below large + 4096.
    page_block d = page_aligned(large + page);
    std::memset(d.get(), 0, large + page);  // no page faults while timed
    return d;
  }();
  // Only the returned pointer is shifted; the static keeps the unshifted one, which std::free
  // needs.
  return data.get() + dest_offset;
}

// A copy with plain vector moves, 64 bytes at a time, as the output stream
// copies.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void copy_chunks(std::uint8_t* dest, const std::uint8_t* src, std::size_t n) {
  constexpr std::size_t chunk = 64;
  for (; n >= chunk; dest += chunk, src += chunk, n -= chunk) {
    std::memcpy(dest, src, chunk);
  }
  std::memcpy(dest, src, n);
}

using fold_function = std::function<std::uint32_t(const void*, std::size_t)>;
using copy_function =
    std::function<std::uint32_t(void*, const void*, std::size_t)>;

// Only registers the run. The lambda owns a copy of fold, since it is called after add has
// returned.
void add(const std::string& name, fold_function fold) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [fold](benchmark::State& state) {
        const void* data = source();
        const auto n = static_cast<std::size_t>(state.range(0));
        // The result is otherwise unused, so without DoNotOptimize the compiler could drop the
        // work being timed.
        for (auto _ : state) benchmark::DoNotOptimize(fold(data, n));
        state.SetBytesProcessed(state.iterations() * state.range(0));
      })
      ->Arg(large)
      ->Arg(stream_buffer)
      ->Arg(small_buffer);
}

void add_copy(const std::string& name, copy_function copy) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [copy](benchmark::State& state) {
        const void* src = source();
        void* dest = destination();
        const auto n = static_cast<std::size_t>(state.range(0));
        for (auto _ : state) {
          benchmark::DoNotOptimize(copy(dest, src, n));
          // Nothing here reads the destination, so this makes the compiler treat its bytes as
          // observed and keep the stores.
          benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
      })
      ->Arg(large)
      ->Arg(stream_buffer);
}

void add_all() {
  for (qx::crc_kernel k : qx::all_crc_kernels) {
    if (!qx::crc_kernel_available(k)) continue;
    std::string name = qx::crc_kernel_name(k);
    // k is captured by value because the loop is over when the benchmark runs.
    add("crc32/" + name, [k](const void* p, std::size_t n) {
      return qx::crc32_fold_with(k, 0xFFFFFFFFu, p, n);
    });
    add("crc16/" + name, [k](const void* p, std::size_t n) {
      return qx::crc16_fold_with(k, 0, p, n);
    });
  }
  std::string chosen16 = qx::crc_kernel_name(qx::crc16_chosen_kernel());
  std::string chosen32 = qx::crc_kernel_name(qx::crc32_chosen_kernel());
  add("crc32/dispatched:" + chosen32, [](const void* p, std::size_t n) {
    return qx::crc32_fold(0xFFFFFFFFu, p, n);
  });
  add("crc16/dispatched:" + chosen16,
      [](const void* p, std::size_t n) { return qx::crc16_fold(0, p, n); });
  // zlib takes 0 as its start value and does the inversions itself, while the folds are handed the
  // all-ones state directly.
  add("crc32/zlib", [](const void* p, std::size_t n) {
    return static_cast<std::uint32_t>(
        ::crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n)));
  });

  for (qx::crc_kernel k : qx::all_crc_kernels) {
    if (!qx::crc_kernel_available(k)) continue;
    std::string name = qx::crc_kernel_name(k);
    add_copy("crc32_copy/" + name, [k](void* d, const void* s, std::size_t n) {
      return qx::crc32_fold_copy_with(k, 0xFFFFFFFFu, d, s, n);
    });
    add_copy("crc16_copy/" + name, [k](void* d, const void* s, std::size_t n) {
      return qx::crc16_fold_copy_with(k, 0, d, s, n);
    });
  }
  add_copy("crc32_copy/dispatched:" + chosen32,
           [](void* d, const void* s, std::size_t n) {
             return qx::crc32_fold_copy(0xFFFFFFFFu, d, s, n);
           });
  add_copy("crc32_copy/two_pass:" + chosen32,
           [](void* d, const void* s, std::size_t n) {
             // Passes over the source twice, the baseline for the single call of crc32_fold_copy.
             std::uint32_t crc = qx::crc32_fold(0xFFFFFFFFu, s, n);
             copy_chunks(static_cast<std::uint8_t*>(d),
                         static_cast<const std::uint8_t*>(s), n);
             return crc;
           });
  add_copy("copy/chunks", [](void* d, const void* s, std::size_t n) {
    copy_chunks(static_cast<std::uint8_t*>(d),
                static_cast<const std::uint8_t*>(s), n);
    // There is no checksum here; the constant only satisfies copy_function's return type.
    return 0u;
  });
  add_copy("copy/memcpy", [](void* d, const void* s, std::size_t n) {
    std::memcpy(d, s, n);
    return 0u;
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags it recognises from argv, so the check after it sees only the leftovers.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Builds both buffers up front, so that the first benchmark doesn't do it during its setup.
  source();
  destination();
  add_all();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
