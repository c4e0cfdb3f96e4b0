/*
 * Chooses at run time which routine computes a CRC-16 or CRC-32. The CPU is probed once, on first
 * use, and the availability questions and the choice of kernel read that cached answer. Four
 * lookup functions turn a kernel into a function pointer, and the four _with functions fetch such
 * a pointer and call it at once on the caller's buffers. The lookups only assert that a kernel is
 * available, so callers ask crc_kernel_available or crc_chosen_kernel first.
 */
#include "format/crc_kernel.h"

#include <cassert>

#include "format/crc_clmul.h"
#include "format/crc_slice.h"

namespace qx {
namespace {

// Both flags stay false on a build for another architecture, which leaves only the two portable
// kernels available there.
struct cpu_features {
  bool pclmul = false;
  bool vpclmul = false;
};

cpu_features detect_cpu() {
  cpu_features f;
#if defined(__x86_64__)
  // The compiler's run-time library checks that the operating system saves
  // the ymm registers before it reports AVX2 or VPCLMULQDQ.
  __builtin_cpu_init();
  f.pclmul =
      __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  // vpclmul is never set without pclmul, so a CPU that reports the wider kernel can run the
  // narrower one too.
  f.vpclmul = f.pclmul && __builtin_cpu_supports("avx2") &&
              __builtin_cpu_supports("vpclmulqdq");
#endif
  return f;
}

const cpu_features& cpu() {
  // The language initializes a local static once, even when several threads arrive together, so
  // callers need no lock.
  static const cpu_features features = detect_cpu();
  return features;
}

}  // namespace

const char* crc_kernel_name(crc_kernel kernel) {
  switch (kernel) {
    case crc_kernel::table:
      return "table";
    case crc_kernel::slice16:
      return "slice16";
    case crc_kernel::pclmul:
      return "pclmul";
    case crc_kernel::vpclmul:
      return "vpclmul";
  }
  // Reached only by a value outside the enumeration. Without a default label the compiler can warn
  // when a new kernel is not handled.
  return "?";
}

bool crc_kernel_available(crc_kernel kernel) {
  switch (kernel) {
    case crc_kernel::table:
    case crc_kernel::slice16:
      return true;
    case crc_kernel::pclmul:
      return cpu().pclmul;
    case crc_kernel::vpclmul:
      return cpu().vpclmul;
  }
  return false;
}

crc_kernel crc_chosen_kernel() {
  // The widest comes first: since vpclmul implies pclmul, the reverse order would never choose
  // vpclmul.
  if (cpu().vpclmul) return crc_kernel::vpclmul;
  if (cpu().pclmul) return crc_kernel::pclmul;
  return crc_kernel::slice16;
}

crc16_fold_function crc16_kernel_function(crc_kernel kernel) {
  // With NDEBUG this check is gone, and an unavailable kernel on x86-64 would then yield a pointer
  // to instructions that the CPU cannot execute.
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc16_fold_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc16_fold_pclmul;
    case crc_kernel::vpclmul:
      return crc16_fold_vpclmul;
#endif
    // Takes slice16 itself and, where the x86-64 cases are compiled out, the two multiply kernels
    // as well, so the result is never null.
    default:
      return crc16_fold_slice16;
  }
}

crc32_fold_function crc32_kernel_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc32_fold_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc32_fold_pclmul;
    case crc_kernel::vpclmul:
      return crc32_fold_vpclmul;
#endif
    default:
      return crc32_fold_slice16;
  }
}

crc16_fold_copy_function crc16_kernel_copy_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc16_fold_copy_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc16_fold_copy_pclmul;
    case crc_kernel::vpclmul:
      return crc16_fold_copy_vpclmul;
#endif
    default:
      return crc16_fold_copy_slice16;
  }
}

crc32_fold_copy_function crc32_kernel_copy_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc32_fold_copy_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc32_fold_copy_pclmul;
    case crc_kernel::vpclmul:
      return crc32_fold_copy_vpclmul;
#endif
    default:
      return crc32_fold_copy_slice16;
  }
}

std::uint16_t crc16_fold_with(crc_kernel kernel, std::uint16_t crc,
                              const void* data, std::size_t n) {
  // The lookup is repeated on each call; a caller with many short pieces can keep the pointer from
  // crc16_kernel_function instead.
  return crc16_kernel_function(kernel)(
      crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint32_t crc32_fold_with(crc_kernel kernel, std::uint32_t crc,
                              const void* data, std::size_t n) {
  return crc32_kernel_function(kernel)(
      crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint16_t crc16_fold_copy_with(crc_kernel kernel, std::uint16_t crc,
                                   void* dest, const void* src, std::size_t n) {
  return crc16_kernel_copy_function(kernel)(
      crc, static_cast<std::uint8_t*>(dest),
      static_cast<const std::uint8_t*>(src), n);
}

std::uint32_t crc32_fold_copy_with(crc_kernel kernel, std::uint32_t crc,
                                   void* dest, const void* src, std::size_t n) {
  return crc32_kernel_copy_function(kernel)(
      crc, static_cast<std::uint8_t*>(dest),
      static_cast<const std::uint8_t*>(src), n);
}

}  // namespace qx
