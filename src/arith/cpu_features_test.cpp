#include "arith/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

#include "arith/x86/x86_features.h"

namespace qx {
namespace {

std::string features_line(const cpu_features& f) {
  std::string s;
  const struct {
    const char* name;
    bool on;
  } all[] = {
      {"ssse3", f.ssse3},     {"pclmul", f.pclmul},     {"avx2", f.avx2},
      {"vpclmul", f.vpclmul}, {"avx512bw", f.avx512bw}, {"gfni", f.gfni},
      {"neon", f.neon},       {"armcrc", f.armcrc},     {"pmull", f.pmull}};
  for (const auto& a : all) {
    if (!a.on) continue;
    if (!s.empty()) s += ' ';
    s += a.name;
  }
  return s;
}

TEST(CpuFeatures, ThisProcessorIsAskedOnce) {
  EXPECT_EQ(features_line(detect_cpu_features()), features_line(this_cpu()));
  EXPECT_EQ(&this_cpu(), &this_cpu());
  // The line that shows in a test log what this processor offers.
  std::cout << "cpu features: " << features_line(this_cpu()) << "\n";
}

// CPUID leaf 1 ECX: PCLMULQDQ 1, SSSE3 9, SSE4.1 19, OSXSAVE 27, AVX 28.
// Leaf 7 EBX: AVX2 5, AVX512F 16, AVX512BW 30; ECX: GFNI 8, VPCLMULQDQ 10.
constexpr std::uint32_t bit(unsigned b) {
  return std::uint32_t{1} << b;
}
constexpr std::uint32_t sse = bit(1) | bit(9) | bit(19);
constexpr std::uint32_t avx = sse | bit(27) | bit(28);
constexpr std::uint32_t avx512 = bit(5) | bit(16) | bit(30);
constexpr std::uint32_t gfni_vpclmul = bit(8) | bit(10);

TEST(CpuFeatures, X86FeaturesNeedTheirRegistersSaved) {
  const struct {
    x86_cpuid id;
    const char* features;
  } cases[] = {
      {{}, ""},
      {{.leaf1_ecx = bit(9)}, "ssse3"},
      {{.leaf1_ecx = bit(1)}, ""},  // PCLMULQDQ without SSE4.1
      {{.leaf1_ecx = sse}, "ssse3 pclmul"},
      // AVX2 without the operating system's XSAVE, or without its ymm state.
      {{.leaf1_ecx = sse | bit(28), .leaf7_ebx = bit(5), .xcr0 = 0x7},
       "ssse3 pclmul"},
      {{.leaf1_ecx = avx, .leaf7_ebx = bit(5), .xcr0 = 0x3}, "ssse3 pclmul"},
      {{.leaf1_ecx = avx, .leaf7_ebx = bit(5), .xcr0 = 0x7},
       "ssse3 pclmul avx2"},
      {{.leaf1_ecx = avx,
        .leaf7_ebx = bit(5),
        .leaf7_ecx = gfni_vpclmul,
        .xcr0 = 0x7},
       "ssse3 pclmul avx2 vpclmul"},
      // AVX-512 without the zmm state: any of XCR0's bits 5-7 missing.
      {{.leaf1_ecx = avx,
        .leaf7_ebx = avx512,
        .leaf7_ecx = gfni_vpclmul,
        .xcr0 = 0x67},
       "ssse3 pclmul avx2 vpclmul"},
      {{.leaf1_ecx = avx,
        .leaf7_ebx = avx512,
        .leaf7_ecx = gfni_vpclmul,
        .xcr0 = 0xC7},
       "ssse3 pclmul avx2 vpclmul"},
      {{.leaf1_ecx = avx,
        .leaf7_ebx = avx512,
        .leaf7_ecx = gfni_vpclmul,
        .xcr0 = 0xA7},
       "ssse3 pclmul avx2 vpclmul"},
      {{.leaf1_ecx = avx, .leaf7_ebx = avx512, .xcr0 = 0xE7},
       "ssse3 pclmul avx2 avx512bw"},
      // AVX-512F alone has no BW.
      {{.leaf1_ecx = avx, .leaf7_ebx = bit(5) | bit(16), .xcr0 = 0xE7},
       "ssse3 pclmul avx2"},
      {{.leaf1_ecx = avx,
        .leaf7_ebx = avx512,
        .leaf7_ecx = gfni_vpclmul,
        .xcr0 = 0xE7},
       "ssse3 pclmul avx2 vpclmul avx512bw gfni"},
      // GFNI by itself serves no kernel.
      {{.leaf1_ecx = avx, .leaf7_ebx = bit(5), .leaf7_ecx = bit(8), .xcr0 = 7},
       "ssse3 pclmul avx2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.features, features_line(x86_features(c.id)))
        << std::hex << c.id.leaf1_ecx << " " << c.id.leaf7_ebx << " "
        << c.id.leaf7_ecx << " " << c.id.xcr0;
  }
}

}  // namespace
}  // namespace qx
