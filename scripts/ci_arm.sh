#!/usr/bin/env bash
# CI for ARM Linux: cross-builds qx for arm64 and armhf (presets
# linux-aarch64 and linux-armhf), runs each test suite under qemu-user,
# runs the checksum tests again under emulated processors with and without
# the CRC32 and PMULL instructions, and builds and checks both Debian
# packages. One line per step and target tells what came out.
#
# Nothing is left out under the emulator: the whole suite, kill trials and
# fault sweeps included, takes about a minute and a half per target on two
# cores.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev, file and lintian build and check the packages; binutils' readelf
# reads the programs' library needs.
packages=(cmake make g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
          googletest zlib1g-dev:arm64 zlib1g-dev:armhf binutils dpkg-dev file
          lintian gzip)
scripts/install_missing.sh "${packages[@]}"

fail() {
  echo "$*" >&2
  exit 1
}

# The kernels each emulated processor must get, CRC-16 then CRC-32. qemu
# gives every 64-bit model (also cortex-a72, unlike the Raspberry Pi 4's
# chip) the cryptographic extension, and CRC32 is part of every ARMv8-A
# processor that runs 64-bit code; the 32-bit ARMv7 models have neither.
declare -A expected_kernels=(
  [linux-aarch64:max]="pmull armcrc"
  [linux-aarch64:cortex-a72]="pmull armcrc"
  [linux-aarch64:cortex-a53]="pmull armcrc"
  [linux-armhf:cortex-a7]="slice16 slice16"
  [linux-armhf:cortex-a15]="slice16 slice16"
  [linux-armhf:max]="pmull armcrc"
)
declare -A cpu_models=(
  [linux-aarch64]="max cortex-a72 cortex-a53"
  [linux-armhf]="cortex-a7 cortex-a15 max"
)
declare -A debian_arch=([linux-aarch64]=arm64 [linux-armhf]=armhf)
version=$(sed -n 's/^project(qx VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

for target in linux-aarch64 linux-armhf; do
  dir=build-$target
  log=$(mktemp)
  cmake --preset "$target" >"$log" 2>&1 || { cat "$log"; fail "$target: configure failed"; }
  cmake --build --preset "$target" >"$log" 2>&1 || { cat "$log"; fail "$target: build failed"; }
  echo "$target: built"
  emulator=$(sed -n 's/^QX_TEST_EMULATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
  [[ -n $emulator ]] || fail "$target: no qemu found for the tests"
  IFS=';' read -r -a run <<<"$emulator"
  qemu=${run[0]##*/}

  # The whole suite under qemu; the kernels of another processor (pclmul on
  # ARM) skip themselves, each with its reason.
  ctest --preset "$target" >"$log" 2>&1 || { cat "$log"; fail "$target: tests failed under $qemu"; }
  passed=$(grep -c 'Test *#[0-9]*: .* Passed' "$log" || true)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  echo "$target: $passed tests passed under $qemu ($skipped skipped: kernels for another processor)"

  # The checksum and recovery-code tests on each emulated processor, which
  # prints the checksum kernels it got.
  for cpu in ${cpu_models[$target]}; do
    QEMU_CPU=$cpu "${run[@]}" "$dir/qx_tests" --gtest_filter='*Crc*:*Gf16*:*Galois*:*Erasure*' >"$log" 2>&1 ||
      { cat "$log"; fail "$target: checksum or recovery-code tests failed under $qemu -cpu $cpu"; }
    line=$(grep '^crc kernels: ' "$log") || fail "$target: no kernel line under -cpu $cpu"
    read -r want16 want32 <<<"${expected_kernels[$target:$cpu]}"
    [[ $line == "crc kernels: CRC-16 $want16, CRC-32 $want32 "* ]] ||
      fail "$target -cpu $cpu: expected CRC-16 $want16, CRC-32 $want32, got: $line"
    count=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p' "$log")
    echo "$target: $count checksum and recovery-code tests passed under $qemu -cpu $cpu, ${line#crc kernels: }"
  done

  # The package, its control fields and files; the dependencies its toolchain
  # file names must cover the libraries and symbol versions the program uses.
  deb=qx_${version}_${debian_arch[$target]}.deb
  rm -f "$dir"/qx_*.deb
  (cd "$dir" && cpack -G DEB) >"$log" 2>&1 || { cat "$log"; fail "$target: cpack failed"; }
  [[ -f $dir/$deb ]] || { ls "$dir"/*.deb >&2 || true; fail "$target: $deb not built"; }
  dpkg-deb -I "$dir/$deb"
  contents=$(dpkg-deb -c "$dir/$deb")
  echo "$contents"
  arch=$(dpkg-deb -f "$dir/$deb" Architecture)
  [[ $arch == "${debian_arch[$target]}" ]] || fail "$deb: Architecture $arch"
  for f in ./usr/bin/qx ./usr/share/man/man1/qx.1.gz ./usr/share/man/de/man1/qx.1.gz \
           ./usr/share/bash-completion/completions/qx ./usr/share/doc/qx/README.md \
           ./usr/share/doc/qx/LICENSE ./usr/share/doc/qx/copyright \
           ./usr/share/doc/qx/changelog.gz; do
    grep -q " $f\$" <<<"$contents" || fail "$deb lacks $f"
  done
  program=$dir/qx
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  [[ $needed == "libc.so.6 libgcc_s.so.1 libstdc++.so.6 " ]] ||
    fail "$target: qx needs $needed; the Depends field names libc6, libgcc-s1, libstdc++6"
  depends=$(dpkg-deb -f "$dir/$deb" Depends)
  newest() { readelf -V "$program" | grep -oE "$1_[0-9.]+" | sed "s/^$1_//" | sort -V | tail -1; }
  dep_version() { sed -n "s/.*$1 (>= \([^)]*\)).*/\1/p" <<<"$depends"; }
  dpkg --compare-versions "$(newest GLIBC)" le "$(dep_version libc6)" ||
    fail "$target: qx uses GLIBC_$(newest GLIBC), Depends: $depends"
  dpkg --compare-versions "$(newest GCC)" le "$(dep_version libgcc-s1)" ||
    fail "$target: qx uses GCC_$(newest GCC), Depends: $depends"
  # GLIBCXX_3.4.30 is the libstdc++ of GCC 12.
  dpkg --compare-versions "$(newest GLIBCXX)" le 3.4.30 &&
    [[ $(dep_version 'libstdc++6') == 12 ]] ||
    fail "$target: qx uses GLIBCXX_$(newest GLIBCXX), Depends: $depends"
  lintian_status=0
  lintian --fail-on error,warning --display-info --pedantic "$dir/$deb" || lintian_status=$?
  ((lintian_status == 0)) || fail "lintian: errors or warnings in $deb (exit $lintian_status)"
  echo "$target: package $deb built (Architecture $arch, Depends: $depends), no lintian errors or warnings"
  rm -f "$log"
done
