#!/usr/bin/env bash
# Installs those of the Debian packages named as arguments that this
# machine lacks for its own architecture (or for all), and says which.
# PACKAGE:ARCH names a package of another architecture (zlib1g-dev:arm64),
# which is added to dpkg's architectures first.
set -euo pipefail
native_arch=$(dpkg --print-architecture)
# A machine that holds a package only for arm64 or armhf still needs its own.
installed() {
  local name=${1%%:*} arch=$native_arch
  [[ $1 == *:* ]] && arch=${1#*:}
  { dpkg-query -W -f='${Architecture} ${db:Status-Abbrev}\n' "$name:$arch" \
      "$name" 2>/dev/null || true; } | grep -Eq "^($arch|all) ii"
}
missing=()
foreign=()
for p in "$@"; do
  installed "$p" && continue
  missing+=("$p")
  [[ $p == *:* ]] && foreign+=("${p#*:}")
done
((${#missing[@]})) || exit 0
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A machine whose last package run was cut short refuses every install
# until dpkg has finished configuring what it unpacked.
dpkg --configure -a
for arch in "${foreign[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" ||
    dpkg --add-architecture "$arch"
done
apt-get update -qq
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"
