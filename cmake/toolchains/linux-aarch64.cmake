# Cross-builds qx for 64-bit ARM Linux (Debian's arm64: Raspberry Pi 3, 4
# and 5 under a 64-bit system) with Debian's g++-aarch64-linux-gnu. qemu-aarch64
# (package qemu-user) runs the test programs, and build/qx from inside them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(qx_linux_triple aarch64-linux-gnu)
set(QX_DEBIAN_ARCHITECTURE arm64)
# What the program needs of Debian 12's libraries, as dpkg-shlibdeps names it
# for the symbol versions it uses (GLIBC_2.34, GCC_3.0, GLIBCXX_3.4.30).
set(QX_DEBIAN_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
set(QX_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
