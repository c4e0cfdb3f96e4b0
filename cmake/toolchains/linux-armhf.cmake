# Cross-builds qx for 32-bit ARM Linux with hard float (Debian's armhf) with
# Debian's g++-arm-linux-gnueabihf. qemu-arm (package qemu-user) runs the
# test programs, and build/qx from inside them.
#
# The code is for ARMv7-A with VFPv3-D16 in Thumb-2, Debian's armhf
# baseline: it runs on every Raspberry Pi from the Pi 2 (Cortex-A7) on,
# also on the ARMv8 ones under a 32-bit system, whose CRC32 and PMULL
# instructions qx picks at run time. The Pi 1 and the Pi Zero (ARMv6, the
# ARM1176) cannot run ARMv7 code at all, nor Debian's armhf packages;
# Raspberry Pi OS there is built for ARMv6, and qx is built there natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(qx_linux_triple arm-linux-gnueabihf)
set(QX_DEBIAN_ARCHITECTURE armhf)
# What the program needs of Debian 12's libraries, as dpkg-shlibdeps names it
# for the symbol versions it uses (GLIBC_2.34, GCC_3.5, GLIBCXX_3.4.30).
set(QX_DEBIAN_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.5), libstdc++6 (>= 12)")
set(QX_QEMU qemu-arm)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
