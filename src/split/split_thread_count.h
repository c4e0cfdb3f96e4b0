#pragma once

#include <cstddef>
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
// the checksums with the writing of another. What each write costs under
// that lock is cut by setting the whole file's room aside before the
// threads start (its blocks are found once, not write by write) and by
// writing in blocks of upload_write_size (fewer turns of the lock).
// 512 MiB into one file (-u), 15 cores, ext4, medians of 21 runs in turn
// with cp of the same file:
//   threads  block    room set aside  wall / cp  CPU / cp
//   2        256 KiB  no              0.99       1.70
//   2        256 KiB  yes             0.85       1.48
//   4        256 KiB  yes             0.84       2.45
//   2        1 MiB    yes             0.81       1.39
//   4        1 MiB    no              0.95       2.90
//   4        512 KiB  yes             0.72       2.06
//   4        1 MiB    yes             0.68-0.73  1.9-2.1
// (four threads, 1 MiB blocks and the room set aside against two threads,
// 256 KiB blocks and none: 0.78 of the wall time). Not worth it: one thread
// of its own making every write, fed 256 KiB blocks by four others (0.95:
// it copies blocks that another core's cache holds), and four threads
// waiting on a lock of our own instead of the kernel's (0.97).
inline constexpr unsigned upload_file_threads = 4;
/// The blocks in which the threads writing one upload file hand it their
/// bytes (one buffer of it for each thread).
inline constexpr std::size_t upload_write_size = std::size_t{1} << 20;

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
