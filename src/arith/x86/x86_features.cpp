#include "arith/x86/x86_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qx {
namespace {

constexpr bool has(std::uint64_t word, unsigned bit) {
  return (word >> bit & 1) != 0;
}

// XCR0: the x87, SSE and AVX states (bits 0-2), the AVX-512 mask registers,
// upper halves of zmm0-15 and zmm16-31 (bits 5-7).
constexpr std::uint64_t ymm_state = 0x6;
constexpr std::uint64_t zmm_state = 0xE0 | ymm_state;

}  // namespace

cpu_features x86_features(const x86_cpuid& id) {
  cpu_features f;
  f.ssse3 = has(id.leaf1_ecx, 9);
  f.pclmul = has(id.leaf1_ecx, 1) && has(id.leaf1_ecx, 19);  // and SSE4.1
  const bool os_saves = has(id.leaf1_ecx, 27);               // OSXSAVE
  const bool ymm = os_saves && has(id.leaf1_ecx, 28) &&      // AVX
                   (id.xcr0 & ymm_state) == ymm_state;
  const bool zmm = ymm && (id.xcr0 & zmm_state) == zmm_state;
  f.avx2 = f.ssse3 && ymm && has(id.leaf7_ebx, 5);
  f.vpclmul = f.pclmul && f.avx2 && has(id.leaf7_ecx, 10);
  f.avx512bw = zmm && f.avx2 && has(id.leaf7_ebx, 16) && has(id.leaf7_ebx, 30);
  f.gfni = f.avx512bw && has(id.leaf7_ecx, 8);
  return f;
}

#if defined(__x86_64__)
x86_cpuid ask_x86_cpuid() {
  x86_cpuid id;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) id.leaf1_ecx = c;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    id.leaf7_ebx = b;
    id.leaf7_ecx = c;
  }
  if (has(id.leaf1_ecx, 27)) {
    // XGETBV by its bytes, which every assembler takes without a target flag.
    unsigned low = 0, high = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    id.xcr0 = std::uint64_t{high} << 32 | low;
  }
  return id;
}
#endif

}  // namespace qx
