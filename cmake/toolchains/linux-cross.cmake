# What the two ARM Linux toolchain files share; they set qx_linux_triple,
# QX_DEBIAN_ARCHITECTURE (the package's architecture) and QX_QEMU first.
set(CMAKE_C_COMPILER ${qx_linux_triple}-gcc)
set(CMAKE_CXX_COMPILER ${qx_linux_triple}-g++)

# The cross compiler's own tree holds libc and libstdc++; the target's zlib
# (zlib1g-dev:arm64 or :armhf) comes through Debian's multiarch folders,
# which the compiler searches as well. Programs run at build time are the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${qx_linux_triple})
set(CMAKE_LIBRARY_ARCHITECTURE ${qx_linux_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, the discovery of GoogleTest's tests and the tests that start qx
# run the programs through qemu-user, named here rather than left to a
# binfmt registration that a CI machine may lack. The programs are linked
# as they ship, against shared libraries. -L makes qemu look for files in
# the cross compiler's tree first, where it finds the dynamic loader; the
# loader must then take libc from the same tree (a libc6:arm64 installed
# beside it may be of another release, and the two together hang in the
# first pthread_create), hence /lib, which qemu maps into that tree, ahead
# of the multiarch folders, where the loader still finds zlib.
find_program(QX_QEMU_PROGRAM NAMES ${QX_QEMU})
if(QX_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_QEMU_PROGRAM} -L
                                    /usr/${qx_linux_triple} -E LD_LIBRARY_PATH=/lib)
  # In the cache too, for scripts that run a test program on a processor
  # of their choice (scripts/ci_arm.sh).
  set(QX_TEST_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}"
      CACHE INTERNAL "qemu-user and its options, which run the test programs")
endif()
