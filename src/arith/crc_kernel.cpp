/*
 * Turns a processor's features into one kernel for each checksum, and a kernel into the routine
 * that runs it. The choice for this machine is made once, at the first request, and only read back
 * after that. The forms ending in _with go from the enum value through a lookup to a function
 * pointer and call it on the cast buffers. The lookups require an available kernel; cases for one
 * architecture are compiled in only there, and whatever has no case falls to slice16.
 */
#include "arith/crc_kernel.h"

#include <cassert>

#include "arith/arm/crc_arm.h"
#include "arith/crc_slice.h"
#include "arith/x86/crc_clmul.h"

namespace qx {
namespace {

// The local static is initialised by the first call, and only once even if several threads arrive
// together; later calls just return the reference.
const crc_kernel_choice& chosen() {
  static const crc_kernel_choice choice = crc_choose_kernels(this_cpu());
  return choice;
}

}  // namespace

crc_kernel_choice crc_choose_kernels(const cpu_features& f) {
  // Each later test overwrites the earlier ones, so their order is the ranking: with pclmul and
  // vpclmul both set, vpclmul stands. Moving the lines changes the choice.
  crc_kernel wide = crc_kernel::slice16;
  if (f.pmull) wide = crc_kernel::pmull;
  if (f.pclmul) wide = crc_kernel::pclmul;
  if (f.vpclmul) wide = crc_kernel::vpclmul;
  // The CRC32 instructions decide the second half alone: armcrc with pmull gives {pmull, armcrc},
  // armcrc by itself {slice16, armcrc}.
  return {wide, f.armcrc ? crc_kernel::armcrc : wide};
}

crc_kernel crc16_chosen_kernel() {
  return chosen().crc16;
}

crc_kernel crc32_chosen_kernel() {
  return chosen().crc32;
}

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
    case crc_kernel::armcrc:
      return "armcrc";
    case crc_kernel::pmull:
      return "pmull";
  }
  // Reached only by a value that is no enumerator, since each of the six returns above.
  return "?";
}

bool crc_kernel_available(crc_kernel kernel) {
  switch (kernel) {
    case crc_kernel::table:
    case crc_kernel::slice16:
      return true;
    case crc_kernel::pclmul:
      return this_cpu().pclmul;
    case crc_kernel::vpclmul:
      return this_cpu().vpclmul;
    case crc_kernel::armcrc:
      return this_cpu().armcrc;
    case crc_kernel::pmull:
      return this_cpu().pmull;
  }
  return false;
}

crc16_fold_function crc16_kernel_function(crc_kernel kernel) {
  // A precondition, not a run-time fallback: under NDEBUG the check is gone, and a routine
  // compiled in is returned whether or not the CPU can run it.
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
#if defined(QX_CRC_ARM)
    case crc_kernel::pmull:
      return crc16_fold_pmull;
#endif
    // Takes slice16 itself and also armcrc, which has no CRC-16 routine of its own, so asking for
    // armcrc here is valid.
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
#if defined(QX_CRC_ARM)
    case crc_kernel::armcrc:
      return crc32_fold_armcrc;
    case crc_kernel::pmull:
      return crc32_fold_pmull;
#endif
    // Unlike the CRC-16 lookup, armcrc has its own case on ARM builds, so among available kernels
    // only slice16 comes here.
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
#if defined(QX_CRC_ARM)
    case crc_kernel::pmull:
      return crc16_fold_copy_pmull;
#endif
    // As in crc16_kernel_function, armcrc shares the slice16 routine.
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
#if defined(QX_CRC_ARM)
    case crc_kernel::armcrc:
      return crc32_fold_copy_armcrc;
    case crc_kernel::pmull:
      return crc32_fold_copy_pmull;
#endif
    default:
      return crc32_fold_copy_slice16;
  }
}

// The lookup runs on every call; a caller with many small pieces can take the pointer from
// crc16_kernel_function once and keep it.
std::uint16_t crc16_fold_with(crc_kernel kernel, std::uint16_t crc,
                              const void* data, std::size_t n) {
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
