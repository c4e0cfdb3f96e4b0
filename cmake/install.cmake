# What `cmake --install` puts where, and the Debian package CPack makes of
# it: the program, its manual pages in English and German, its bash
# completion, and the README and licence beside each other. A Windows build
# makes a zip instead (cmake/package_windows.cmake).

# Every install rule is in this file or the Windows one, and each one that
# names no component of its own belongs to qx, the component the package is
# made of.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME qx)

set(qx_man_page_en ${PROJECT_SOURCE_DIR}/man/qx.1)
set(qx_man_page_de ${PROJECT_SOURCE_DIR}/man/de/qx.1)
set(qx_bash_completion ${PROJECT_SOURCE_DIR}/completion/qx.bash)

# The release tests check the very files that are installed (the manual
# pages before compression), and run the README's examples.
if(TARGET qx_tests)
  target_compile_definitions(
    qx_tests PRIVATE QX_MAN_PAGE_EN="${qx_man_page_en}"
                     QX_MAN_PAGE_DE="${qx_man_page_de}"
                     QX_BASH_COMPLETION="${qx_bash_completion}"
                     QX_README="${PROJECT_SOURCE_DIR}/README.md")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(${PROJECT_SOURCE_DIR}/cmake/package_windows.cmake)
  return()
endif()

include(GNUInstallDirs)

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

# What only the package carries, beside README.md and LICENSE: the Debian
# changelog (package/changelog, compressed) and the machine-readable
# copyright file, made from LICENSE so that the two never differ.
set(qx_changelog_gz ${qx_docs_dir}/changelog.gz)
qx_gzip(${PROJECT_SOURCE_DIR}/package/changelog ${qx_changelog_gz})
file(STRINGS ${PROJECT_SOURCE_DIR}/package/changelog qx_changelog_top
     LIMIT_COUNT 1)
if(NOT qx_changelog_top MATCHES "^qx \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog must begin with an entry for qx "
                      "${PROJECT_VERSION}, not: ${qx_changelog_top}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/package/changelog)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qx_licence)
if(NOT qx_licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line before the text")
endif()
set(qx_copyright ${CMAKE_MATCH_1})
# The licence text as a field's continuation lines: each line indented by a
# blank, an empty line written as " .".
string(REPLACE "\n\n" "\n.\n" qx_licence_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " qx_licence_text " ${qx_licence_text}")
set(qx_copyright_file ${qx_docs_dir}/copyright)
configure_file(${PROJECT_SOURCE_DIR}/package/copyright.in ${qx_copyright_file}
               @ONLY)

add_custom_target(qx_docs ALL DEPENDS ${qx_man_page_en_gz} ${qx_man_page_de_gz}
                                      ${qx_changelog_gz})

install(TARGETS qx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qx_man_page_en_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${qx_man_page_de_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${qx_bash_completion}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME qx)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${qx_changelog_gz} ${qx_copyright_file}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian_package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project has no mail address of its own yet; a domain reserved for
# examples stands in (a host without a domain, like localhost, is refused
# by lintian). The same address signs package/changelog.
set(qx_maintainer "qx developers <qx@example.org>")
set(CPACK_PACKAGE_CONTACT ${qx_maintainer})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${qx_maintainer})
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
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staged.cmake)
# What that script needs to know of the build.
set(CPACK_QX_STRIP ${CMAKE_STRIP})
set(CPACK_QX_PROGRAM ${CMAKE_INSTALL_BINDIR}/qx)
# The libraries the program links, as dpkg-shlibdeps finds them with their
# versions (CPack picks the programs out with file); without these tools,
# the same three by hand.
find_program(QX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QX_FILE_TOOL file)
if(CMAKE_CROSSCOMPILING AND QX_DEBIAN_ARCHITECTURE)
  # A cross build for Debian (cmake/toolchains/linux-*.cmake) names the
  # target's architecture and its dependencies: dpkg-shlibdeps would look
  # for the symbols of the target's libraries among this machine's packages,
  # where the cross compiler's libstdc++ belongs to no package of that
  # architecture. scripts/ci_arm.sh checks them against the program.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QX_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${QX_DEBIAN_DEPENDS})
elseif(QX_DPKG_SHLIBDEPS AND QX_FILE_TOOL)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# CPack stages the package by running the install in build/, and an install
# of all components writes build/install_manifest.txt, the list that undoes
# a source install. CPack therefore installs its two components by name,
# qx (everything a source install has) and debian_package, whose lists go
# to install_manifest_qx.txt and install_manifest_debian_package.txt; the
# source install's list stays.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};qx;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_package;/")
# The staging script (folder modes, the stripped sections) needs CMake
# 3.19; an older CMake builds and installs qx but makes no package, rather
# than one that lintian would refuse.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(STATUS "qx: no Debian package: CPack needs CMake 3.19 or newer here")
else()
  include(CPack)
endif()
