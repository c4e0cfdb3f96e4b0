# The test suite, built when GoogleTest, GoogleMock and zlib are found (the
# tests check CRCs against zlib's). Without them qx itself still builds, and
# the test run fails with one line that names the packages to install.
find_package(GTest CONFIG QUIET)
if(NOT GTest_FOUND)
  # FindGTest, for a GoogleTest installed without its CMake files.
  find_package(GTest QUIET)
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
  # ctest runs this one test, which prints the line and fails.
  add_test(NAME qx_tests_not_built
           COMMAND sh -c "echo \"$1\"; exit 1" sh "${qx_tests_not_built}")
  set_tests_properties(qx_tests_not_built PROPERTIES LABELS threads)
  return()
endif()

file(GLOB_RECURSE qx_test_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*_test.cpp
     ${PROJECT_SOURCE_DIR}/tests/*.cpp)
add_executable(qx_tests ${qx_test_sources})
target_include_directories(qx_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qx_tests PRIVATE qx_core GTest::gtest_main GTest::gmock
                                       ZLIB::ZLIB)
# End-to-end tests run the real program in a scratch folder.
target_compile_definitions(qx_tests PRIVATE QX_BINARY="$<TARGET_FILE:qx>")
add_dependencies(qx_tests qx)
include(GoogleTest)
gtest_discover_tests(qx_tests DISCOVERY_TIMEOUT 60)
