# The shipped program is built the way Debian builds its own programs:
# glibc's checked variants of memcpy, read and the like (_FORTIFY_SOURCE,
# which needs an optimized build), and relocations resolved at start and
# then made read-only (RELRO with BIND_NOW). The sanitizer builds keep
# their own checks of these functions instead.
# Windows has neither: qx.exe is built relocatable at any base address with
# a non-executable stack and heap (ASLR and DEP), as Windows' own programs.
if(WIN32)
  target_link_options(qx PRIVATE LINKER:--dynamicbase LINKER:--nxcompat
                      LINKER:--high-entropy-va)
elseif(NOT QX_SANITIZE AND NOT QX_SANITIZE_THREADS)
  # One $<CONFIG:...> per name: a list in one needs CMake 3.19.
  set(qx_optimized
      $<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>)
  foreach(qx_target IN ITEMS qx_core qx)
    target_compile_options(
      ${qx_target} PRIVATE $<${qx_optimized}:-U_FORTIFY_SOURCE>
                           $<${qx_optimized}:-D_FORTIFY_SOURCE=2>)
  endforeach()
  target_link_options(qx PRIVATE LINKER:-z,relro LINKER:-z,now)
endif()
