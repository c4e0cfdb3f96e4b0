#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// The recovery data is made a stripe at a time: the same stretch of every
// data block is read and folded into the same stretch of every recovery
// block written. A thread holds one data stripe and one stripe for each
// recovery part it writes; all threads together hold at most the budget,
// which keeps a whole run with -p within about 19 MiB (with the coefficients
// made ready for 255 parts and 64 recovery parts, 2.3 MiB).
//
// Smaller stripes cost nothing: the recovery stripes of a data stripe then
// stay in a core's cache. Medians of 7 runs, -p 64 -pr 1- of 256 MiB in 255
// parts, wall seconds (15 cores, ext4, warm page cache; 256 KiB in turn
// with each, and as spread as shown):
//   stripe     8 KiB  16 KiB  32 KiB  48 KiB  128 KiB  256 KiB
//   4 threads  0.191  0.194   0.192   0.182   0.209    0.30..0.46
//   1 thread   0.588  0.596   0.595   0.561   0.582    0.77..1.15
// So four threads on 8 KiB stripes still beat fewer on larger ones; only
// below that are threads given up for the stripe.
inline constexpr std::int64_t recovery_stripes_budget = std::int64_t{12} << 20;
inline constexpr std::int64_t largest_recovery_stripe = std::int64_t{256} << 10;
inline constexpr std::int64_t smallest_recovery_stripe = std::int64_t{8} << 10;
inline constexpr std::int64_t recovery_stripe_unit = 4096;

/// How the recovery pass cuts its work.
struct recovery_stripes {
  std::int64_t stripe = 0;  // a multiple of recovery_stripe_unit
  unsigned threads = 1;     // at most one for each stripe
};

/// The stripe and the threads for writing outputs recovery parts of
/// data_size bytes of recovery data each on up to threads threads: the
/// largest stripe up to largest_recovery_stripe with which every thread's
/// stripes fit the budget, and fewer threads where that stripe would be
/// smaller than smallest_recovery_stripe (one thread at least, whatever
/// the stripe).
recovery_stripes recovery_stripes_for(std::size_t outputs, unsigned threads,
                                      std::int64_t data_size);

}  // namespace qx
