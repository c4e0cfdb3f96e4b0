# What `cmake --install` puts where, and the Debian package CPack makes of
# it: the program, its manual pages in English and German, its bash
# completion, and the README and licence beside each other.
include(GNUInstallDirs)

# Every install rule is in this file, and each one that names no component
# of its own belongs to qx, the component the package is made of.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME qx)

set(qx_man_page_en ${PROJECT_SOURCE_DIR}/man/qx.1)
set(qx_man_page_de ${PROJECT_SOURCE_DIR}/man/de/qx.1)
set(qx_bash_completion ${PROJECT_SOURCE_DIR}/completion/qx.bash)

# Manual pages are installed compressed, by a source install as well as in
# the package: man reads them either way, and so the two install the same
# files. gzip -9n leaves the name and time out of the header, so the same
# page always gives the same bytes.
find_program(QX_GZIP gzip REQUIRED)
set(qx_docs_dir ${PROJECT_BINARY_DIR}/docs)
set(qx_man_page_en_gz ${qx_docs_dir}/man1/qx.1.gz)
set(qx_man_page_de_gz ${qx_docs_dir}/de/man1/qx.1.gz)
function(qx_gzip source compressed)
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${QX_GZIP} -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
endfunction()
qx_gzip(${qx_man_page_en} ${qx_man_page_en_gz})
qx_gzip(${qx_man_page_de} ${qx_man_page_de_gz})
add_custom_target(qx_docs ALL DEPENDS ${qx_man_page_en_gz}
                                      ${qx_man_page_de_gz})

install(TARGETS qx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qx_man_page_en_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${qx_man_page_de_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${qx_bash_completion}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME qx)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The release tests check the very files that are installed (the manual
# pages before compression).
if(TARGET qx_tests)
  target_compile_definitions(
    qx_tests PRIVATE QX_MAN_PAGE_EN="${qx_man_page_en}"
                     QX_MAN_PAGE_DE="${qx_man_page_de}"
                     QX_BASH_COMPLETION="${qx_bash_completion}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qx developers <qx@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "qx developers <qx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split files into checked parts for packet-radio mailboxes")
set(CPACK_PACKAGE_DESCRIPTION
    "qx cuts a file into numbered part files (name.b01 to name.bff) that carry
their own headers and CRC checks, so that a large file can travel through
packet-radio mailboxes in pieces, optionally wrapped in AUTOBIN #BIN#
headers and gathered into upload files behind mailbox send commands. On the
receiving side it checks every part, rebuilds the original file with its
name and date, and lists the parts that are missing or damaged.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the program links, as dpkg-shlibdeps finds them with their
# versions (CPack picks the programs out with file); without these tools,
# the same three by hand.
find_program(QX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QX_FILE_TOOL file)
if(QX_DPKG_SHLIBDEPS AND QX_FILE_TOOL)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# CPack stages the package by running the install in build/, and an install
# of all components writes build/install_manifest.txt, the list that undoes
# a source install. CPack therefore installs the component qx by name,
# which writes its list to install_manifest_qx.txt instead and leaves the
# source install's list alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};qx;/")
include(CPack)
