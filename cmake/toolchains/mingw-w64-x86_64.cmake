# Cross-builds qx.exe for 64-bit Windows with Debian's mingw-w64 compilers,
# the variant with POSIX threads (g++-mingw-w64-x86-64-posix), whose
# std::thread the split's writers need. The program and the test programs
# are linked statically (libgcc, libstdc++, winpthread), so that qx.exe
# runs on a Windows with nothing installed; wine64 (package wine64) runs
# the test programs, and qx.exe from inside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(qx_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qx_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qx_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${qx_mingw_triple}-windres)

# Libraries and headers (zlib from libz-mingw-w64-dev) come from the
# target's tree only; programs run at build time are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${qx_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The 64-bit Windows ABI keeps the stack aligned to 16 bytes only, and GCC
# does not realign it for the 32-byte AVX2 values it spills there (GCC bug
# 54412): the assembler turns the aligned vector moves into unaligned ones,
# which cost nothing on the processors that have AVX2.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# ctest, and the discovery of GoogleTest's tests, run the test programs
# through wine64 (the loader itself: the wine script only adds a hint
# about a missing 32-bit wine).
find_program(QX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QX_WINE64 NAMES wine64 wine)
# Quiet, and with a wine prefix of the build's own, made at the first run,
# so that a build never touches the user's ~/.wine.
if(QX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      ${QX_WINE64})
endif()
