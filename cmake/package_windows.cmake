# The Windows package, made by `cpack -G ZIP` in the build folder of a
# Windows build: qx-<version>-win64.zip, one folder of the same name that
# holds qx.exe, README.txt (README-de.txt in German) and LICENSE.txt, and
# the manual in English and German as plain text (qx.txt, qx-de.txt) and
# as HTML (qx.html, qx-de.html). The READMEs are the Windows user's own
# (package/windows), in cmd's terms; the manuals are the pages of man/
# without what only Linux has. The texts are made at build time by
# windows_text.cmake, the manuals with mandoc and col, programs of the
# build machine. A Windows install is this folder unpacked anywhere: there
# are no manual pages to compress, no completion and no doc folder of a
# system.
find_program(QX_MANDOC mandoc)
find_program(QX_COL col)
if(NOT QX_MANDOC OR NOT QX_COL)
  message(FATAL_ERROR "qx: the Windows package's manuals need mandoc and col "
                      "(apt-get install mandoc bsdextrautils)")
endif()

set(qx_windows_dir ${PROJECT_BINARY_DIR}/windows)
set(qx_windows_text_script ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake)
set(qx_windows_texts)
# output: the file in the package; mode and input: as windows_text.cmake
# takes them.
function(qx_windows_text output mode input)
  set(made ${qx_windows_dir}/${output})
  add_custom_command(
    OUTPUT ${made}
    COMMAND
      ${CMAKE_COMMAND} -DMODE=${mode} -DINPUT=${input} -DOUTPUT=${made}
      -DMANDOC=${QX_MANDOC} -DCOL=${QX_COL} -P ${qx_windows_text_script}
    DEPENDS ${input} ${qx_windows_text_script}
    VERBATIM)
  set(qx_windows_texts ${qx_windows_texts} ${made} PARENT_SCOPE)
endfunction()
set(qx_windows_readmes ${PROJECT_SOURCE_DIR}/package/windows)
qx_windows_text(README.txt text ${qx_windows_readmes}/README.txt)
qx_windows_text(README-de.txt text ${qx_windows_readmes}/README-de.txt)
qx_windows_text(LICENSE.txt text ${PROJECT_SOURCE_DIR}/LICENSE)
qx_windows_text(qx.txt manual ${qx_man_page_en})
qx_windows_text(qx.html html ${qx_man_page_en})
qx_windows_text(qx-de.txt manual ${qx_man_page_de})
qx_windows_text(qx-de.html html ${qx_man_page_de})
add_custom_target(qx_windows_docs ALL DEPENDS ${qx_windows_texts})

install(TARGETS qx RUNTIME DESTINATION .)
install(FILES ${qx_windows_texts} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(qx_windows_bits 64)
else()
  set(qx_windows_bits 32)
endif()
set(CPACK_PACKAGE_FILE_NAME qx-${PROJECT_VERSION}-win${qx_windows_bits})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
