#pragma once

#include <functional>

namespace qx {

/// How many threads a combine removes its parts with at most. Removing a
/// part waits in the kernel for the freed blocks to be discarded; several
/// waits at once overlap only in part. 255 parts of 2 MiB, copied and synced
/// before each run, removed by a test program with T threads (ext4 with
/// -o discard on a virtual disk, 15 cores), two rounds:
///   T=1 327/307 ms, T=4 244/229 ms, T=16 261/257 ms.
inline constexpr unsigned removal_threads = 4;

/// Calls remove(k) for k = 1..count, on up to threads threads at once (1:
/// in order, on this thread). The calls must not depend on each other; an
/// exception from one is thrown here once all have ended.
void remove_on_threads(unsigned count, unsigned threads,
                       const std::function<void(unsigned k)>& remove);

}  // namespace qx
