// Throughput of the GF(2^16) multiply-add kernels, in bytes of source a
// second: one stripe folded into N destinations at once (the encoder folds
// each data stripe into every recovery stripe), for each kernel this
// processor runs, stripes of 64 KiB and 256 KiB; beside them the public
// gf16_multiply_add called once per destination, fold_into_recovery with
// the tables it makes for each stripe, and the making of those tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arith/erasure_code.h"
#include "arith/galois16.h"
#include "arith/gf16_kernel.h"
#include "arith/gf16_multiplier.h"

namespace {

constexpr std::size_t max_stripe = 256 << 10;
constexpr std::size_t max_destinations = 64;
constexpr std::int64_t counts[] = {1, 2, 4, 8, 16, 32};
constexpr std::int64_t stripes[] = {64 << 10, 256 << 10};

struct buffers {
  std::vector<std::uint8_t> source;
  std::vector<std::vector<std::uint8_t>> dest;
  std::vector<std::uint8_t*> dest_ptrs;
  std::vector<qx::gf16_multiplier> factors;

  buffers() : source(max_stripe) {
    std::mt19937_64 rng(1);
    for (auto& byte : source) byte = static_cast<std::uint8_t>(rng() >> 56);
    for (std::size_t j = 0; j < max_destinations; ++j) {
      dest.emplace_back(max_stripe, std::uint8_t{0});  // no page faults timed
      dest_ptrs.push_back(dest.back().data());
      factors.emplace_back(qx::recovery_coefficient(static_cast<int>(j), 17));
    }
  }
};

buffers& data() {
  static buffers b;
  return b;
}

void set_sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t stripe : stripes)
    for (std::int64_t n : counts) b->Args({n, stripe});
  b->ArgNames({"N", "stripe"});
}

template <class Fold>
void add(const std::string& name, Fold fold) {
  benchmark::RegisterBenchmark(name.c_str(), [fold](benchmark::State& state) {
    buffers& d = data();
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
      fold(d, n, bytes);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
  })->Apply(set_sizes);
}

void add_all() {
  for (qx::gf16_kernel k : qx::all_gf16_kernels) {
    if (!qx::gf16_kernel_available(k)) continue;
    add(std::string("fold/") + qx::gf16_kernel_name(k),
        [k](buffers& d, std::size_t n, std::size_t bytes) {
          qx::gf16_fold_with(k, {d.factors.data(), n}, d.source.data(),
                             {d.dest_ptrs.data(), n}, bytes);
        });
  }
  const std::string chosen = qx::gf16_kernel_name(qx::gf16_chosen_kernel());
  add("multiply_add_each/dispatched:" + chosen,
      [](buffers& d, std::size_t n, std::size_t bytes) {
        for (std::size_t j = 0; j < n; ++j) {
          qx::gf16_multiply_add(d.factors[j].factor, d.source.data(),
                                d.dest_ptrs[j], bytes);
        }
      });
  add("fold_into_recovery/dispatched:" + chosen, [](buffers& d, std::size_t n,
                                                    std::size_t bytes) {
    qx::fold_into_recovery(17, d.source.data(), {d.dest_ptrs.data(), n}, bytes);
  });
  // What fold_into_recovery adds to a fold for each stripe: the tables of
  // all 64 recovery blocks' coefficients.
  benchmark::RegisterBenchmark(
      "make_multipliers/64", [](benchmark::State& state) {
        std::vector<qx::gf16_multiplier> made(max_destinations);
        int data_index = 0;
        for (auto _ : state) {
          for (std::size_t j = 0; j < max_destinations; ++j) {
            made[j] = qx::gf16_multiplier(
                qx::recovery_coefficient(static_cast<int>(j), data_index));
          }
          benchmark::DoNotOptimize(made.data());
          data_index = (data_index + 1) % qx::max_data_blocks;
        }
      });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  data();
  add_all();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
