# Run by ctest as qx_tests_start_no_threads: fails when a source of the
# sources (separated by |) starts a thread. Such a test belongs in a source
# named *_threads_test.cpp, which builds into qx_threaded_tests and runs
# under ThreadSanitizer.
string(REPLACE "|" ";" sources "${sources}")
set(starting)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" starts REGEX "std::(j?thread|async)[^A-Za-z0-9_]")
  if(starts)
    list(APPEND starting "${source}")
  endif()
endforeach()
if(starting)
  string(REPLACE ";" "\n  " starting "${starting}")
  message(FATAL_ERROR
          "these sources of qx_tests start threads; name them *_threads_test.cpp"
          " so that they build into qx_threaded_tests and run under"
          " ThreadSanitizer:\n  ${starting}")
endif()
