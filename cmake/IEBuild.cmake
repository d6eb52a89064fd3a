# Shared build settings: warnings, sanitizers, ccache, and the helpers that
# turn a folder of sources into a library part or a test executable.

find_program(IE_CCACHE ccache)
if(IE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${IE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${IE_CCACHE})
endif()

set(IE_WARNINGS -Wall -Wextra)

# The optimised CI build turns every warning in our own code into an error.
option(IE_WERROR "Treat warnings in our own code as errors" OFF)
set(IE_WERROR_FLAGS)
set(IE_TEST_WARNING_EXCEPTIONS)
if(IE_WERROR)
  set(IE_WERROR_FLAGS -Werror)
endif()
if(IE_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12's optimised flow analysis reports the standard library's own code
  # in the small vectors and tables of test fixtures (memcpy/memset bounds,
  # vectors of aggregate tables "maybe uninitialized"): known false
  # positives, so in tests these stay warnings, each named here.
  # Clang knows none of these but the first.
  set(IE_TEST_WARNING_EXCEPTIONS -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=maybe-uninitialized)
endif()

if(IE_SANITIZE OR IE_FUZZ)
  # Every report stops the run: a sanitizer finding is a failure, never a warning.
  # Line tables are all a report's stack needs; full debug information
  # makes the sanitizer builds a third slower to compile.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(IE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# ie_glob_sources(<out-var> <dir>): the .cpp files of one folder, tests excluded.
function(ie_glob_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# ie_glob_tree_sources(<out-var> <dir>): the sources of one folder and of all
# its sub-folders, the tests folders excluded; for a layer whose files are
# grouped by kind in sub-folders and still build as one library.
function(ie_glob_tree_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _src EXCLUDE REGEX "/tests/")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# The suite's programs all land in one folder of the build, as they do in an
# installation: each finds the others beside itself when it hands over
# files, so the hand-over works from the build as it is.
set(IE_PROGRAM_DIR "${PROJECT_BINARY_DIR}/bin")

# ie_add_program(<name> <sources...>): one of the suite's executables, built
# into IE_PROGRAM_DIR with our warnings.
function(ie_add_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${IE_WARNINGS} ${IE_WERROR_FLAGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${IE_PROGRAM_DIR}")
endfunction()

# ie_add_test_folder(<name> <dir> LIBS ... [SHARDS n]): one test executable
# from every .cpp in <dir>/tests, run by CTest on Qt's offscreen platform.
# With SHARDS the executable runs as n CTest tests, each a share of its cases
# (GoogleTest's sharding), so that one long folder does not hold up a
# parallel run on its own.
function(ie_add_test_folder name dir)
  cmake_parse_arguments(T "" "SHARDS" "LIBS" ${ARGN})
  if(NOT IE_TESTS)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_compile_options(${name} PRIVATE ${IE_WARNINGS} ${IE_WERROR_FLAGS} ${IE_TEST_WARNING_EXCEPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE IE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
  set(_env "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600)
    return()
  endif()
  math(EXPR _last "${T_SHARDS} - 1")
  foreach(i RANGE ${_last})
    add_test(NAME ${name}_${i} COMMAND ${name})
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 600)
  endforeach()
endfunction()
