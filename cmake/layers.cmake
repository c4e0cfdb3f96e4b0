# The folders of src/ in layers, highest first; the folders of one layer
# stand side by side. A folder uses only the folders of the layers below
# its own: the driver hands split and combine what common holds (settings,
# part ranges, the reporter, the run's services); below them the formats,
# and at the bottom the arithmetic and the file services, which use no
# other folder. main.cpp stands above them all, as the tests do.
set(qx_layers "control" "split combine" "common" "format" "arith files")

# Run by ctest as qx_layers_include_downwards (cmake -Droot=<source dir> -P
# this file): fails naming every include of a source in src/ (its own tests
# left out) that reaches into its own layer or one above it.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(level 0)
  foreach(layer IN LISTS qx_layers)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(level_of_${folder} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()

  set(upwards)
  file(GLOB_RECURSE sources "${root}/src/*.h" "${root}/src/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${root}/src" "${source}")
    if(relative MATCHES "_test\\.cpp$" OR NOT relative MATCHES "^([a-z0-9_]+)/")
      continue()
    endif()
    set(from ${CMAKE_MATCH_1})
    if(NOT DEFINED level_of_${from})
      list(APPEND upwards "src/${relative}: the folder ${from} has no layer")
      continue()
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "^#include \"([a-z0-9_]+)/" _ "${line}")
      set(to ${CMAKE_MATCH_1})
      if(to STREQUAL from)
        continue()
      endif()
      if(NOT DEFINED level_of_${to} OR NOT level_of_${to} GREATER
                                           level_of_${from})
        list(APPEND upwards "src/${relative}: ${line}")
      endif()
    endforeach()
  endforeach()
  if(upwards)
    string(REPLACE ";" "\n  " upwards "${upwards}")
    string(REPLACE ";" " > " order "${qx_layers}")
    message(FATAL_ERROR "includes that do not go down the layers (${order}):\n"
                        "  ${upwards}")
  endif()
endif()
