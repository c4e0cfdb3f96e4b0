// Throughput of the checksum kernels against zlib's crc32, all over the same
// 64 MiB of random bytes, and over its first 16 KiB (one stream buffer,
// which stays in the cache).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "format/crc.h"
#include "format/crc_kernel.h"

namespace {

constexpr std::int64_t large = 64 << 20;
constexpr std::int64_t stream_buffer = 16 << 10;

const std::vector<std::uint8_t>& buffer() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> d(large);
    std::mt19937_64 rng(1);
    for (auto& byte : d) byte = static_cast<std::uint8_t>(rng() >> 56);
    return d;
  }();
  return data;
}

using fold_function = std::function<std::uint32_t(const void*, std::size_t)>;

void add(const std::string& name, fold_function fold) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [fold](benchmark::State& state) {
        const void* data = buffer().data();
        const auto n = static_cast<std::size_t>(state.range(0));
        for (auto _ : state) benchmark::DoNotOptimize(fold(data, n));
        state.SetBytesProcessed(state.iterations() * state.range(0));
      })
      ->Arg(large)
      ->Arg(stream_buffer);
}

void add_all() {
  for (qx::crc_kernel k : qx::all_crc_kernels) {
    if (!qx::crc_kernel_available(k)) continue;
    std::string name = qx::crc_kernel_name(k);
    add("crc32/" + name, [k](const void* p, std::size_t n) {
      return qx::crc32_fold_with(k, 0xFFFFFFFFu, p, n);
    });
    add("crc16/" + name, [k](const void* p, std::size_t n) {
      return qx::crc16_fold_with(k, 0, p, n);
    });
  }
  std::string chosen = qx::crc_kernel_name(qx::crc_chosen_kernel());
  add("crc32/dispatched:" + chosen, [](const void* p, std::size_t n) {
    return qx::crc32_fold(0xFFFFFFFFu, p, n);
  });
  add("crc16/dispatched:" + chosen,
      [](const void* p, std::size_t n) { return qx::crc16_fold(0, p, n); });
  add("crc32/zlib", [](const void* p, std::size_t n) {
    return static_cast<std::uint32_t>(
        ::crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n)));
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  buffer();
  add_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
