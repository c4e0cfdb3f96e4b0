// Throughput of the checksum kernels against zlib's crc32, all over the same
// 64 MiB of random bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/crc.h"
#include "format/crc_kernel.h"

namespace {

const std::vector<std::uint8_t>& buffer() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> d(64 << 20);
    std::mt19937_64 rng(1);
    for (std::size_t i = 0; i < d.size(); i += 8) {
      std::uint64_t r = rng();
      for (int k = 0; k < 8; ++k)
        d[i + k] = static_cast<std::uint8_t>(r >> 8 * k);
    }
    return d;
  }();
  return data;
}

template <class Fold>
void run(benchmark::State& state, Fold fold) {
  const auto& data = buffer();
  for (auto _ : state) benchmark::DoNotOptimize(fold(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}

void register_all() {
  using qx::crc_kernel;
  for (crc_kernel k : qx::all_crc_kernels) {
    if (!qx::crc_kernel_available(k)) continue;
    std::string name = qx::crc_kernel_name(k);
    benchmark::RegisterBenchmark(
        ("crc32/" + name).c_str(), [k](benchmark::State& s) {
          run(s, [k](const void* p, std::size_t n) {
            return qx::crc32_fold_with(k, 0xFFFFFFFFu, p, n);
          });
        });
    benchmark::RegisterBenchmark(("crc16/" + name).c_str(),
                                 [k](benchmark::State& s) {
                                   run(s, [k](const void* p, std::size_t n) {
                                     return qx::crc16_fold_with(k, 0, p, n);
                                   });
                                 });
  }
  std::string chosen = qx::crc_kernel_name(qx::crc_chosen_kernel());
  benchmark::RegisterBenchmark(("crc32/dispatched:" + chosen).c_str(),
                               [](benchmark::State& s) {
                                 run(s, [](const void* p, std::size_t n) {
                                   return qx::crc32_fold(0xFFFFFFFFu, p, n);
                                 });
                               });
  benchmark::RegisterBenchmark(("crc16/dispatched:" + chosen).c_str(),
                               [](benchmark::State& s) {
                                 run(s, [](const void* p, std::size_t n) {
                                   return qx::crc16_fold(0, p, n);
                                 });
                               });
  benchmark::RegisterBenchmark("crc32/zlib", [](benchmark::State& s) {
    run(s, [](const void* p, std::size_t n) {
      return ::crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n));
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  buffer();
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
