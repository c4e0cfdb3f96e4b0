# The test suite, built when GoogleTest, GoogleMock and zlib are found (the
# tests check CRCs against zlib's). Without them qx itself still builds, and
# the test run fails with one line that names the packages to install.
# A cross build (Windows, ARM) cannot link the build machine's GoogleTest:
# it builds GoogleTest and GoogleMock from the sources that Debian's
# googletest package ships, with the target's compiler.
set(QX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources that a cross build compiles with its own compiler")
if(CMAKE_CROSSCOMPILING AND EXISTS ${QX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # Their sources are not ours: our warning flags stay out of them.
  set(qx_saved_compile_options "")
  get_directory_property(qx_saved_compile_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  # It names its targets GTest::gtest, GTest::gmock ... itself.
  add_subdirectory(${QX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS
                                      "${qx_saved_compile_options}")
else()
  find_package(GTest CONFIG QUIET)
  if(NOT GTest_FOUND)
    # FindGTest, for a GoogleTest installed without its CMake files.
    find_package(GTest QUIET)
  endif()
endif()
find_package(ZLIB QUIET)

set(qx_tests_missing)
if(NOT TARGET GTest::gtest_main)
  list(APPEND qx_tests_missing GoogleTest)
endif()
if(NOT TARGET GTest::gmock)
  list(APPEND qx_tests_missing GoogleMock)
endif()
if(NOT ZLIB_FOUND)
  list(APPEND qx_tests_missing zlib)
endif()

if(qx_tests_missing)
  string(REPLACE ";" ", " qx_tests_missing "${qx_tests_missing}")
  set(qx_tests_not_built
      "qx: tests not built: ${qx_tests_missing} not found (apt-get install libgtest-dev libgmock-dev zlib1g-dev)")
  message(STATUS "${qx_tests_not_built}")
  # ctest runs this one test, which prints the line and fails; with the
  # label threads, so that the threads preset shows the line too.
  add_test(NAME qx_tests_not_built
           COMMAND sh -c "echo \"$1\"; exit 1" sh "${qx_tests_not_built}")
  set_tests_properties(qx_tests_not_built PROPERTIES LABELS threads)
  return()
endif()

# Two test programs. qx_threaded_tests holds the tests that start threads,
# in process (a split on several threads, a thread of the test's own) or in
# the program (the kill trials' large splits): their sources are named
# *_threads_test.cpp, and their tests carry the label threads, by which the
# threads preset picks them to run under ThreadSanitizer. qx_tests holds
# all others. Both build on the helpers in tests/support/.
file(GLOB_RECURSE qx_threaded_test_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*_threads_test.cpp
     ${PROJECT_SOURCE_DIR}/tests/*_threads_test.cpp)
file(GLOB qx_test_support_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER qx_test_support_sources EXCLUDE REGEX "_test\\.cpp$")
# A program of its own, for Windows: what a program run in a console later
# finds of it (its code page, its screen).
set(qx_console_probe ${PROJECT_SOURCE_DIR}/tests/support/console_probe.cpp)
list(REMOVE_ITEM qx_test_support_sources ${qx_console_probe})
file(GLOB_RECURSE qx_test_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*_test.cpp
     ${PROJECT_SOURCE_DIR}/tests/*.cpp)
list(REMOVE_ITEM qx_test_sources ${qx_threaded_test_sources}
     ${qx_test_support_sources} ${qx_console_probe})
# The tests of one platform's file services run on that platform only.
list(FILTER qx_test_sources EXCLUDE REGEX "${qx_other_platform_sources}")
list(FILTER qx_threaded_test_sources EXCLUDE REGEX
     "${qx_other_platform_sources}")

# The in-process runner is built into each program on its own, told which
# program it is in; it refuses several threads in qx_tests.
set(qx_run_capture ${PROJECT_SOURCE_DIR}/tests/support/run_capture.cpp)
list(REMOVE_ITEM qx_test_support_sources ${qx_run_capture})
add_library(qx_test_support OBJECT ${qx_test_support_sources})
target_include_directories(qx_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qx_test_support PUBLIC qx_core GTest::gtest GTest::gmock
                                             ZLIB::ZLIB)
# The tests' own code (tables, fixtures, the independent part builders) is
# compiled for a short build, whatever the build type: most of a build's
# time went to optimizing it. What they test, qx_core and qx, is built as
# the build type says.
set(QX_TEST_CODE_OPTIONS -O1 CACHE STRING
    "Compiler options for the tests' own code, after the build type's")
target_compile_options(qx_test_support PUBLIC ${QX_TEST_CODE_OPTIONS})
# Every test source sees GoogleTest and GoogleMock first, read once into a
# precompiled header for each test program: reading them took as long as
# compiling many a test. On Windows it sees before them the POSIX calls the
# tests set up their files with, done there Windows' way or failing for the
# tests that are skipped there.
set(qx_test_prefix_headers <gtest/gtest.h> <gmock/gmock.h>)
if(WIN32)
  list(PREPEND qx_test_prefix_headers
       ${PROJECT_SOURCE_DIR}/tests/support/posix_on_windows.h)
endif()
target_precompile_headers(qx_test_support PUBLIC ${qx_test_prefix_headers})
# GCC 12 does not hold back the warnings of its library's headers when they
# come from a precompiled header, and its -Warray-bounds and -Wstringop-*
# report std::string operations there falsely (GCC bug 105329); the
# sanitizer builds check the tests' memory accesses.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION
                                            VERSION_LESS 13)
  target_compile_options(
    qx_test_support PUBLIC -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
endif()
# End-to-end tests run the real program in a scratch folder.
# A cross build for Linux runs qx through the same emulator as the test
# programs (the command line qemu-user gets, words separated by blanks).
set(qx_binary_runner "")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  string(REPLACE ";" " " qx_binary_runner "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
target_compile_definitions(
  qx_test_support PUBLIC QX_BINARY="$<TARGET_FILE:qx>"
                         QX_BINARY_RUNNER="${qx_binary_runner}")

# On Windows the tests run batch files with cmd as a user does, "qx" and
# console_probe found on PATH in the folder of the test programs, beside
# which the batch files are copied (tests/cmd/*.bat), with the CRLF line
# ends cmd reads.
if(WIN32)
  add_executable(console_probe ${qx_console_probe})
  file(GLOB qx_batch_files CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/cmd/*.bat)
  foreach(batch ${qx_batch_files})
    get_filename_component(batch_name ${batch} NAME)
    configure_file(${batch} ${CMAKE_BINARY_DIR}/cmd/${batch_name} @ONLY
                   NEWLINE_STYLE CRLF)
  endforeach()
endif()

include(GoogleTest)
function(qx_test_program name threaded)
  add_executable(${name} ${ARGN} ${qx_run_capture})
  target_link_libraries(${name} PRIVATE qx_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QX_THREADED_TESTS=${threaded})
  add_dependencies(${name} qx)
  if(WIN32)
    add_dependencies(${name} console_probe)
  endif()
endfunction()

qx_test_program(qx_tests 0 ${qx_test_sources})
gtest_discover_tests(qx_tests DISCOVERY_TIMEOUT 60)
qx_test_program(qx_threaded_tests 1 ${qx_threaded_test_sources})
gtest_discover_tests(qx_threaded_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS threads)

# A test of qx_tests that starts a thread would escape ThreadSanitizer: this
# test fails naming its source.
string(REPLACE ";" "|" qx_test_source_list "${qx_test_sources}")
add_test(NAME qx_tests_start_no_threads
         COMMAND ${CMAKE_COMMAND} "-Dsources=${qx_test_source_list}" -P
                 ${PROJECT_SOURCE_DIR}/cmake/no_threads_in.cmake)

# The folders of src/ use only those of the layers below their own: this
# test fails naming every include that goes sideways or up.
add_test(NAME qx_layers_include_downwards
         COMMAND ${CMAKE_COMMAND} -Droot=${PROJECT_SOURCE_DIR} -P
                 ${PROJECT_SOURCE_DIR}/cmake/layers.cmake)
