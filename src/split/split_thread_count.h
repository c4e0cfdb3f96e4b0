#pragma once

#include <cstdint>

#include "split/split_plan.h"

namespace qx {

// Below these a second thread costs more than it saves: starting it, and the
// parts' turns, outweigh the copying it takes over. Medians of 15 runs of
// each pair, 4 threads (or 2) against 1 run in turn, 15 cores, ext4, the
// wall time of a split of random bytes into N parts as a ratio to one
// thread ("qx F -N -q" in an emptied folder):
//   file      parts  part size  4 threads  2 threads
//   50 kB     10     5 kB       1.05
//   200 kB    10     20 kB      1.13
//   2 MB      10     200 kB     1.12
//   2 MB      200    10 kB      1.19
//   4 MB      10     400 kB     1.09
//   4 MB      200    20 kB      1.15
//   8 MB      10     800 kB     0.89       1.00
//   16 MB     10     1.6 MB     0.81       0.91
//   16 MB     200    80 kB      1.05       0.93
//   32 MB     200    160 kB     0.92       0.93
//   32 MB     255    125 kB     0.89
//   64 MB     200    320 kB     0.67
// (spread across runs about +-0.2 at the small sizes). Threads pay from a
// file of about 8 MB, and from parts of about 100 kB.

// One upload file takes its writes one at a time (ext4 holds the file's
// lock across each write), so further threads only overlap the reading and
// the checksums with the writing of another: 512 MiB into one file (-u),
// 15 cores, medians of 7 runs in turn with cp of the same file:
//   threads  wall / cp          CPU / cp
//   1        1.23 [1.11..1.30]  1.24
//   2        1.05 [1.00..1.16]  1.80
//   4        1.02 [0.82..1.12]  3.25  (half of it spent spinning on the lock)
// Waiting on a lock of our own instead of the kernel's saved the CPU time
// but not the wall time (4 threads: 1.28 / 1.85). Two threads take most of
// what there is to take.
inline constexpr unsigned upload_file_threads = 2;

/// The least data a split must write for more than one thread to pay.
inline constexpr std::int64_t threads_pay_from_bytes = 8'000'000;
/// The least data a part must hold for more than one thread to pay.
inline constexpr std::int64_t threads_pay_from_part_bytes = 100'000;

/// How many of the offered threads a split of plan that writes parts up to
/// last is worth: one for the whole file, one for small work and at most
/// upload_file_threads for one upload file (unless by_work is
/// false, as tests that exercise the threads on small files ask), and never
/// more than the parts.
unsigned split_threads_for(const split_plan& plan, unsigned last,
                           unsigned offered, bool by_work);

}  // namespace qx
